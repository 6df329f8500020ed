#pragma once
// The language service: the current language ("af" or "en", kept under vangbord.lang) and
// the message lookup in it. Every page connects to changed() and redraws its texts, so a
// switch shows at once without losing what the user typed.

#include <QLocale>
#include <QObject>
#include <QString>
#include <string>
#include <string_view>

#include "model/json.h"

#include "sync/profile.h"

namespace vb {

inline constexpr const char* kLangKey = "vangbord.lang";

// The one conversion between the core's UTF-8 texts and Qt's.
inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string stdText(const QString& text) {
    return text.toStdString();
}

class Language : public QObject {
    Q_OBJECT
  public:
    // Reads the stored language; anything but "en" is Afrikaans (the default).
    explicit Language(Settings& settings, QObject* parent = nullptr);

    const std::string& lang() const { return lang_; }
    // Stores the language and tells every listener; nothing happens when it is current.
    void setLang(std::string_view lang);

    // The message of `key` in the current language, placeholders filled from `values`.
    QString text(std::string_view key, const Json& values = Json::object()) const;

    // af-ZA or en-ZA.
    QLocale locale() const;
    // An ISO 8601 time as local date and time with seconds ("2025-03-01 10:15:07");
    // the text itself when it is not a time.
    QString dateTimeText(const std::string& iso) const;
    // An ISO 8601 time as local date and time in the short styles of af-ZA / en-ZA; the text
    // itself when it is not a time.
    QString shortDateTimeText(const std::string& iso) const;
    // An ISO 8601 time as the local hour and minute, two digits each ("09:05").
    QString timeOfDayText(const std::string& iso) const;

  Q_SIGNALS:
    void changed();

  private:
    Settings& settings_;
    std::string lang_;
};

}  // namespace vb
