#pragma once
// Opening a web address in the user's browser: only mailto:, tel:, http:// and https://
// addresses are opened; anything else (file:, javascript:, …) is refused.

#include <QString>

namespace vb {

bool isOpenableAddress(const QString& address);
// Opens the address; false, with no effect, when it is refused or cannot be opened.
bool openAddress(const QString& address);

}  // namespace vb
