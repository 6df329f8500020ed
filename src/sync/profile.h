#pragma once
// A profile folder: where one user of the program keeps the settings file, the database
// (vangbord.db) and the namespace of the protected credentials. Two scorers on one computer,
// tests and demos each use their own.

#include <QSettings>
#include <QString>
#include <QThread>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>

namespace vb {

inline constexpr const char* kSettingsFileName = "settings.ini";

// The settings store: an INI file. Reading never locks the file; a change is kept in memory at
// once and written by a thread of its own, so a lock left on the file by a killed process (Qt
// waits 30 s before it takes such a lock as stale) never holds the window up.
class Settings {
  public:
    explicit Settings(const QString& file);
    // Writes every change made so far, then ends.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The value this run stored last, else the file's; `fallback` when there is none.
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

  private:
    void write(const QString& key, const std::optional<QVariant>& value);

    QSettings file_;  // read only: a QSettings that is never changed never takes the lock
    std::map<QString, std::optional<QVariant>> changed_;  // nullopt: removed
    QThread writerThread_;
    QObject* writer_;  // lives on writerThread_, with a QSettings of its own
};

// Where the platform's programs keep their per-user data: %LOCALAPPDATA%\Vangbord on Windows,
// else the configuration folder's za.vangbord.desktop. Each platform has its own
// (profile_folder_*.cpp).
QString defaultProfileFolder();

class Profile {
  public:
    // Uses `folder` (made absolute and created when missing).
    explicit Profile(const QString& folder);

    // The folder to use: `given` when not empty, else $VANGBORD_PROFILE, else
    // defaultProfileFolder().
    static QString resolveFolder(const QString& given);

    const QString& folder() const { return folder_; }
    // The settings store (INI file in the folder). Keys are the program's `vangbord.` names.
    Settings& settings() { return *settings_; }

  private:
    QString folder_;
    std::unique_ptr<Settings> settings_;
};

}  // namespace vb
