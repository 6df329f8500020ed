/*
 * Splits settings reads and writes across threads. Reads go to a QSettings on the caller's thread,
 * overlaid by an in-memory map of this run's changes. Each write is queued to a SettingsWriter
 * living on writerThread_, which applies it and syncs it to the file. Profile makes its folder and
 * opens the settings file inside it.
 */
#include "sync/profile.h"

#include <QDir>

namespace vb {
namespace {

// Owns the QSettings that writes: made, used and deleted on the writer thread.
class SettingsWriter : public QObject {
  public:
    explicit SettingsWriter(QString file) : file_(std::move(file)) {}
    void write(const QString& key, const std::optional<QVariant>& value) {
        // Created lazily at the first write, so this QSettings is made on the writer thread after
        // moveToThread, not on the constructing thread.
        if (!settings_) settings_ = std::make_unique<QSettings>(file_, QSettings::IniFormat);
        if (value)
            settings_->setValue(key, *value);
        else
            settings_->remove(key);
        settings_->sync();
    }

  private:
    QString file_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace

Settings::Settings(const QString& file)
    : file_(file, QSettings::IniFormat), writer_(new SettingsWriter(file)) {
    // The writer is made without a parent, as moveToThread requires, and the destructor deletes it
    // by hand.
    writer_->moveToThread(&writerThread_);
    writerThread_.start();
}

Settings::~Settings() {
    // Queued behind the writes: the thread ends once they are in the file.
    QThread* thread = &writerThread_;
    // The quit is queued on the writer's thread behind every queued write; wait then blocks until
    // all of them have run.
    QMetaObject::invokeMethod(
        writer_, [thread] { thread->quit(); }, Qt::QueuedConnection);
    writerThread_.wait();
    delete writer_;
}

QVariant Settings::value(const QString& key, const QVariant& fallback) const {
    // A nullopt entry means removed in this run, so fallback is returned even if the file still
    // has the key.
    if (auto it = changed_.find(key); it != changed_.end()) return it->second.value_or(fallback);
    return file_.value(key, fallback);
}

bool Settings::contains(const QString& key) const {
    if (auto it = changed_.find(key); it != changed_.end()) return it->second.has_value();
    return file_.contains(key);
}

void Settings::setValue(const QString& key, const QVariant& value) {
    write(key, value);
}

void Settings::remove(const QString& key) {
    write(key, std::nullopt);
}

void Settings::write(const QString& key, const std::optional<QVariant>& value) {
    // The map is updated before the write is queued, so a value() right after sees the change
    // although the file does not have it yet.
    changed_[key] = value;
    auto* writer = static_cast<SettingsWriter*>(writer_);
    QMetaObject::invokeMethod(
        writer, [writer, key, value] { writer->write(key, value); }, Qt::QueuedConnection);
}

Profile::Profile(const QString& folder) : folder_(QDir(folder).absolutePath()) {
    QDir().mkpath(folder_);
    settings_ = std::make_unique<Settings>(QDir(folder_).filePath(kSettingsFileName));
}

QString Profile::resolveFolder(const QString& given) {
    if (!given.isEmpty()) return given;
    const QString fromEnvironment = qEnvironmentVariable("VANGBORD_PROFILE");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    return defaultProfileFolder();
}

}  // namespace vb
