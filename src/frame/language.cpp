/*
 * Holds the current language, always "af" or "en", persists it in the settings and formats
 * messages, a locale and date/time texts in it. setLang() stores the language and emits changed()
 * only on a real change. The time formatters share localTime(), which yields an invalid QDateTime
 * for text that does not parse.
 */
#include "frame/language.h"

#include <QDateTime>

#include "text/messages.h"

namespace vb {
namespace {

QDateTime localTime(const std::string& iso) {
    // Converts to the local time zone, so the shown date can differ from the ISO text's date.
    return QDateTime::fromString(qtText(iso), Qt::ISODateWithMs).toLocalTime();
}

}  // namespace

Language::Language(Settings& settings, QObject* parent)
    : QObject(parent),
      settings_(settings),
      lang_(settings.value(kLangKey).toString() == "en" ? "en" : "af") {}

void Language::setLang(std::string_view lang) {
    // Anything other than exactly "en" (e.g. "EN" or "") becomes "af", as in the constructor.
    const std::string next = lang == "en" ? "en" : "af";
    if (next == lang_) return;
    lang_ = next;
    settings_.setValue(kLangKey, qtText(lang_));
    Q_EMIT changed();
}

QString Language::text(std::string_view key, const Json& values) const {
    return qtText(translate(key, values, lang_));
}

QLocale Language::locale() const {
    return QLocale(lang_ == "en" ? QStringLiteral("en_ZA") : QStringLiteral("af_ZA"));
}

QString Language::dateTimeText(const std::string& iso) const {
    const QDateTime time = localTime(iso);
    if (!time.isValid()) return qtText(iso);
    const QLocale here = locale();
    // The date follows the locale's short format; the time pattern is fixed whatever the locale.
    return here.toString(time.date(), QLocale::ShortFormat) + ' ' + here.toString(time.time(), "HH:mm:ss");
}

QString Language::shortDateTimeText(const std::string& iso) const {
    const QDateTime time = localTime(iso);
    if (!time.isValid()) return qtText(iso);
    const QLocale here = locale();
    return here.toString(time.date(), QLocale::ShortFormat) + ' ' +
           here.toString(time.time(), QLocale::ShortFormat);
}

QString Language::timeOfDayText(const std::string& iso) const {
    const QDateTime time = localTime(iso);
    // Unlike the other formatters, invalid input gives an empty string rather than the input.
    return time.isValid() ? locale().toString(time.time(), "HH:mm") : QString();
}

}  // namespace vb
