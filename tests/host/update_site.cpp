/*
 * Builds a throw-away update service for tests inside one temporary folder: two minisign key pairs
 * made by the real minisign binary, an installation root holding the build's version with a
 * relative current link, and a TestServer that serves the updates folder. publish writes an
 * installer there, signs it, spoils the signature or the file when Signing asks for it, and
 * rewrites latest.json with the installer's address and the base64 of the .minisig text. settings
 * hands an updater the manifest address, the public key and a restart hook that only records its
 * program. versions and current read back what an install changed, and tarGz and programTree build
 * installers with libarchive.
 */
#include "host/update_site.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/process.h"

namespace vb::test {
namespace fs = std::filesystem;
namespace {

// Runs minisign with these arguments and turns a non-zero exit status into a runtime_error
// carrying the arguments and minisign's error output, so a failed key or signature step stops the
// test at once.
void run(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& a : arguments) args.push_back(a.toStdString());
    const ProcessResult done = runProcess("/usr/bin/minisign", args);
    if (done.status != 0)
        throw std::runtime_error("minisign " + arguments.join(' ').toStdString() + " failed: " + done.err);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

QByteArray tarGz(const std::vector<TarEntry>& entries) {
    // archive_write_open_memory cannot grow the buffer, so it is sized up front: 1 MiB of slack
    // plus each entry's bytes and 1024 for its header; the five-entry tree with 2,000,000 bytes of
    // padding gets 1,048,576 + about 2,000,050 + 5,120 bytes.
    size_t size = 1 << 20;
    for (const TarEntry& entry : entries) size += entry.content.size() + 1024;
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    // libarchive keeps the count of bytes written in used, which the final truncate keeps.
    archive_write_open_memory(writer, buffer.data(), size, &used);
    for (const TarEntry& entry : entries) {
        archive_entry* header = archive_entry_new();
        archive_entry_set_pathname(header, entry.name.c_str());
        // The mode goes in unchanged, set-user-id bits included, so a tree's 04755 reaches the
        // archive as is.
        archive_entry_set_perm(header, static_cast<mode_t>(entry.mode));
        switch (entry.kind) {
            case TarEntry::Kind::file:
                archive_entry_set_filetype(header, AE_IFREG);
                archive_entry_set_size(header, static_cast<la_int64_t>(entry.content.size()));
                break;
            case TarEntry::Kind::folder:
                archive_entry_set_filetype(header, AE_IFDIR);
                break;
            case TarEntry::Kind::symlink:
                archive_entry_set_filetype(header, AE_IFLNK);
                // For a link, content is the target and no data follows the header.
                archive_entry_set_symlink(header, entry.content.c_str());
                break;
        }
        archive_write_header(writer, header);
        // Only regular files have a data section; the header already holds its size.
        if (entry.kind == TarEntry::Kind::file)
            archive_write_data(writer, entry.content.data(), entry.content.size());
        archive_entry_free(header);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.truncate(static_cast<qsizetype>(used));
    return buffer;
}

std::vector<TarEntry> programTree(const std::string& version, size_t padding) {
    std::vector<TarEntry> tree{
        {"bin", "", TarEntry::Kind::folder, 0755},
        {"bin/vangbord", "#!/bin/sh\necho vangbord " + version + "\n", TarEntry::Kind::file, 0755},
        {"bin/vangbord-cli", "#!/bin/sh\n", TarEntry::Kind::file, 04755},
        {"share/applications/za.vangbord.desktop", "[Desktop Entry]\n"},
    };
    if (padding > 0) {
        // A fixed seed gives the same padding on every run; each byte is the low 8 bits of a
        // 32-bit draw, and random bytes barely compress, so the archive grows by about the
        // padding.
        std::mt19937 random(7);
        std::string bytes(padding, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random());
        tree.push_back({"share/vangbord/padding", bytes});
    }
    return tree;
}

UpdateSite::UpdateSite() {
    // dir_ is constructed before this body runs, so every path here lives in its temporary folder,
    // which is removed with the site.
    const fs::path base = dir_.path().toStdString();
    updates_ = (base / "updates").string();
    fs::create_directories(updates_);
    // keyPair returns only the public key's path; the secret key's path is rebuilt from the same
    // name. The other pair's public key is never handed out, so its signatures are foreign to the
    // program.
    publicKey_ = keyPair("program");
    secretKey_ = (base / "program.sec").string();
    keyPair("other");
    otherSecretKey_ = (base / "other.sec").string();

    const fs::path root = base / "install";
    fs::create_directories(root / "versions" / VB_VERSION / "bin");
    writeFile(root / "versions" / VB_VERSION / "bin" / "vangbord", "#!/bin/sh\n");
    // The Linux installation; Wine makes no links, and the Windows one is the installer's folder.
    std::error_code noLinks;
    // The link is relative, so current() reads back versions/VERSION rather than an absolute path;
    // the error_code overload keeps a failure from throwing.
    fs::create_symlink(fs::path("versions") / VB_VERSION, root / "current", noLinks);
    root_ = QString::fromStdString(root.string());
    // The server is made last, once the updates folder exists, and serves that folder under
    // /updates/.
    server_ = std::make_unique<TestServer>(std::vector<std::string>{"--updates", updates_});
}

std::string UpdateSite::keyPair(const std::string& name) {
    const fs::path base = dir_.path().toStdString();
    const std::string pub = (base / (name + ".pub")).string();
    // -W leaves the secret key without a password, so signing later needs no input.
    run({"-G", "-W", "-p", QString::fromStdString(pub), "-s",
         QString::fromStdString((base / (name + ".sec")).string())});
    return pub;
}

void UpdateSite::publish(const std::string& version, const QByteArray& installer, Signing signing) {
    const std::string name = "vangbord-" + version + "-" + Updater::platform().toStdString() + ".tar.gz";
    const fs::path file = fs::path(updates_) / name;
    writeFile(file, installer.toStdString());
    const std::string comment =
        "version:" + (signing == Signing::olderVersion ? std::string("0.0.1") : version);
    QStringList arguments{"-S",
                          "-s",
                          QString::fromStdString(signing == Signing::otherKey ? otherSecretKey_ : secretKey_),
                          "-m",
                          QString::fromStdString(file.string()),
                          "-t",
                          QString::fromStdString(comment)};
    if (signing == Signing::legacy) arguments << "-l";
    run(arguments);
    // minisign writes the signature beside the file with .minisig appended.
    std::string signature = readFile(file.string() + ".minisig");
    if (signing == Signing::alteredComment) {
        // at is the start of the trusted-comment line and 17 is the length of "trusted comment: ",
        // so "trusted comment: version:9.0.0" becomes "trusted comment: xversion:9.0.0"; only the
        // copy put into the manifest changes, not the file on disk.
        const size_t at = signature.find("\ntrusted comment: ") + 1;
        signature.insert(at + 17, "x");
    }
    // The file is cut by 100 bytes after signing, so the signature covers bytes the download no
    // longer has.
    if (signing == Signing::truncated) writeFile(file, installer.left(installer.size() - 100).toStdString());

    // The manifest carries the whole .minisig text in base64, both comment lines included.
    const std::string base64 = QByteArray::fromStdString(signature).toBase64().toStdString();
    // installerBase_ moves only the installer's address; latest.json itself stays on the server.
    writeManifest(R"({"version":")" + version +
                  R"(","notes":"Vinniger trekking.","pub_date":"2026-12-01T08:00:00.000Z",)" +
                  R"("platforms":{")" + Updater::platform().toStdString() + R"(":{"url":")" +
                  (installerBase_.empty() ? url() : installerBase_) + "/updates/" + name +
                  R"(","signature":")" + base64 + R"("}}})");
}

void UpdateSite::writeManifest(const std::string& text) {
    // Replaces latest.json whole; the next check reads this text, valid or not.
    writeFile(fs::path(updates_) / "latest.json", text);
}

UpdaterSettings UpdateSite::settings() {
    UpdaterSettings settings;
    settings.endpoint = QUrl(QString::fromStdString(url() + "/updates/latest.json"));
    // The key is the .pub file's whole text in base64.
    settings.publicKey = QByteArray::fromStdString(readFile(publicKey_)).toBase64();
    settings.version = VB_VERSION;
    settings.installRoot = root_;
    // The hook captures this, so the settings and any updater made from them must not outlive the
    // site.
    settings.restart = [this](const QString& program, const QStringList&) { restartedInto = program; };
    return settings;
}

std::vector<std::string> UpdateSite::versions() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(root_.toStdString()) / "versions"))
        names.push_back(entry.path().filename().string());
    // The sort makes the folder names comparable with literal vectors in the tests.
    std::sort(names.begin(), names.end());
    return names;
}

std::string UpdateSite::current() const {
    // Returns the link text as stored, relative, such as versions/9.0.0 after an install.
    return fs::read_symlink(fs::path(root_.toStdString()) / "current").string();
}

}  // namespace vb::test
