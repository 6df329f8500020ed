#pragma once
// New identities and time stamps for records.

#include <string>

namespace vb {

// A random version 4 UUID in its 36-character lower-case form.
std::string newUuid();
// The current time as ISO 8601 UTC with milliseconds, e.g. 2025-03-01T08:15:00.000Z.
std::string nowIso();

}  // namespace vb
