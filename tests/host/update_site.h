#pragma once
// Test-only: an update service as the maker runs it. A throw-away minisign key pair made with
// the real minisign, installers (tar archives of a program tree) signed with it, latest.json
// served by a real vangbord-server under /updates/, and a per-user installation running the
// build's version under ROOT/versions/VERSION with ROOT/current naming it.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/test_server.h"
#include "sync/updater.h"

namespace vb::test {

// One member of a test archive.
struct TarEntry {
    enum class Kind { file, folder, symlink };
    std::string name;
    std::string content;  // a file's bytes, or a link's target
    Kind kind = Kind::file;
    int mode = 0644;
};

// A gzip-compressed tar archive of the entries.
QByteArray tarGz(const std::vector<TarEntry>& entries);
// A program tree as releases hold it; `padding` random bytes make it that much larger.
std::vector<TarEntry> programTree(const std::string& version, size_t padding = 0);

class UpdateSite {
  public:
    enum class Signing {
        prehashed,       // minisign's default: the file's hash is signed
        legacy,          // minisign -l: the file itself is signed
        otherKey,        // with a key pair the program does not know
        olderVersion,    // the trusted comment names version 0.0.1
        alteredComment,  // the trusted comment changed after signing
        truncated,       // the served file loses its last bytes after signing
    };

    UpdateSite();

    // Serves `installer` as the release `version` and announces it in latest.json.
    void publish(const std::string& version, const QByteArray& installer,
                 Signing signing = Signing::prehashed);
    // Serves this text as latest.json.
    void writeManifest(const std::string& text);

    // The settings of a program installed under the root and running the build's version;
    // restart() records its argument in `restartedInto`.
    UpdaterSettings settings();
    std::string url() const { return server_->url(); }
    TestServer& server() { return *server_; }
    // Announces installers at this address instead of the server's own /updates/.
    void announceInstallersAt(const std::string& base) { installerBase_ = base; }
    void stopServer() { server_->stop(); }

    // What the installation holds: the version folders (sorted) and what `current` names.
    std::vector<std::string> versions() const;
    std::string current() const;
    const QString& root() const { return root_; }

    QString restartedInto;

  private:
    std::string keyPair(const std::string& name);

    QTemporaryDir dir_;
    std::string updates_;
    QString root_;
    std::string publicKey_;  // path of the program's key
    std::string secretKey_;
    std::string otherSecretKey_;
    std::unique_ptr<TestServer> server_;
    std::string installerBase_;
};

}  // namespace vb::test
