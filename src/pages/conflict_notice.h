#pragma once
// What the page says of a value of this computer that another scorer's replaced.

#include <QString>
#include <string>

#include "model/json.h"
#include "store/competition_store.h"

namespace vb {

class Language;

// An entry's value as its field shows it: a catch as "6 / 1.1" (fish / weight), a penalty as
// its number, a bonus as yes or no.
QString conflictValueText(const std::string& key, const Json& value, const Language& language);

// "Replaced by Ann's 6 / 1.1 at 10:42 — you typed 5 / 2.2", without the name or the time
// when the website did not say them.
QString conflictNotice(const Conflict& conflict, const Language& language);

}  // namespace vb
