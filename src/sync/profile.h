#pragma once
// A profile folder: where one user of the program keeps the settings file, the database
// (vangbord.db) and the namespace of the protected credentials. Two scorers on one computer,
// tests and demos each use their own.

#include <QSettings>
#include <QString>
#include <memory>

namespace vb {

inline constexpr const char* kSettingsFileName = "settings.ini";

class Profile {
  public:
    // Uses `folder` (made absolute and created when missing).
    explicit Profile(const QString& folder);

    // The folder to use: `given` when not empty, else $VANGBORD_PROFILE, else the per-user
    // configuration folder named za.vangbord.desktop.
    static QString resolveFolder(const QString& given);

    const QString& folder() const { return folder_; }
    // The settings store (INI file in the folder). Keys are the program's `vangbord.` names.
    QSettings& settings() { return *settings_; }

  private:
    QString folder_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace vb
