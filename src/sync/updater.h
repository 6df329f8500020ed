#pragma once
// The updater: asks the update service whether a newer version exists, and installs it for
// the user without administrator rights. Installing downloads this platform's installer,
// verifies its minisign signature against the public key built into the program before
// anything of it is used, installs it (sync/installation.h: how each platform does) and
// restarts into the new version. A program that does not run from an installation of its own
// (a system package, the build tree) cannot install.

#include <QByteArray>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vb {

class HttpJsonClient;

// A failed check or installation; what() says why.
struct UpdateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A newer version the update service announces.
struct UpdateInfo {
    QString version;
    QString notes;  // may be empty
    QString date;
    QString current;       // the running version
    QUrl url;              // this platform's installer
    QByteArray signature;  // Base64 of the minisign signature file
};

struct UpdaterSettings {
    QUrl endpoint;
    QByteArray publicKey;  // Base64 of the minisign public-key file
    QString version;       // the running version
    // Empty: this program cannot install updates itself.
    QString installRoot;
    // Ends the program and starts `program` with `arguments` in its place (the new version, or
    // the installer that puts it in place and starts it).
    std::function<void(const QString& program, const QStringList& arguments)> restart;

    // The build's endpoint, key and version; no install root, no restart.
    static UpdaterSettings builtIn();
};

// -1, 0 or 1 as dotted version `a` is older, the same or newer than `b`; nullopt when either
// is not a version of numbers and dots.
std::optional<int> compareVersions(const QString& a, const QString& b);

class Updater : public QObject {
    Q_OBJECT
  public:
    static constexpr int kCheckTimeoutMs = 15000;
    static constexpr qint64 kMaxInstallerBytes = 512 * 1024 * 1024;
    // The installer's platform in the manifest.
    static QString platform();

    // The install root of `programPath` (the running program file) when it runs from an
    // installation that updates itself: ROOT/versions/`version`/bin/ with the link
    // ROOT/current on Linux, the installer's folder on Windows; else empty.
    static QString installRootOf(const QString& programPath, const QString& version);

    Updater(HttpJsonClient& http, UpdaterSettings settings, QObject* parent = nullptr);

    const QString& version() const { return settings_.version; }
    bool canInstall() const { return !settings_.installRoot.isEmpty(); }

    // Null when there is no newer version for this platform. Fails on no answer within
    // kCheckTimeoutMs or a manifest that cannot be read.
    QFuture<std::optional<UpdateInfo>> checkForUpdate();

    // The fraction of the installer received so far, or nullopt when its length is unknown.
    using Progress = std::function<void(std::optional<double>)>;
    // Downloads, verifies, installs and restarts. On failure nothing the running program uses
    // has changed.
    QFuture<void> installUpdate(const UpdateInfo& update, Progress progress);

    // Once the running version has started: removes what earlier versions and failed
    // installations left.
    void removeOldVersions() const;

  private:
    QFuture<QByteArray> download(const QUrl& url, Progress progress);

    HttpJsonClient& http_;
    UpdaterSettings settings_;
    QNetworkAccessManager network_;
};

}  // namespace vb
