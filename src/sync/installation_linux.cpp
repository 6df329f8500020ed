/*
 * Installs a Linux update by unpacking a gzip or xz tar archive into versions/<version>.partial
 * under the root, renaming it to versions/<version>, and then pointing the `current` symlink at
 * it. rootOf recognises a program running from ROOT/versions/<version>/bin with a `current` link
 * beside `versions`. install returns the program and arguments to start through `current`, and
 * removeLeftovers, run by the new version, deletes the other version folders. Every failure
 * surfaces as UpdateError.
 */
#include <archive.h>
#include <archive_entry.h>

#include <QCoreApplication>
#include <QSysInfo>
#include <algorithm>
#include <fstream>
#include <memory>

#include "sync/installation.h"
#include "sync/updater.h"

namespace vb::installation {
namespace fs = std::filesystem;
namespace {

// Largest unpacked tree; an archive that inflates beyond it is refused.
constexpr la_int64_t kMaxUnpackedBytes = 2LL * 1024 * 1024 * 1024;
constexpr const char* kProgramInTree = "bin/vangbord";

[[noreturn]] void fail(const std::string& message) {
    throw UpdateError(message);
}

std::string text(const QString& value) {
    return value.toStdString();
}

// Only regular files and folders, at relative paths without "..": nothing can land outside
// `into`, which the caller has just made empty.
void unpack(const QByteArray& archiveBytes, const fs::path& into) {
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), archiveBytes.constData(),
                                 static_cast<size_t>(archiveBytes.size())) != ARCHIVE_OK)
        fail(std::string("the installer cannot be read: ") + archive_error_string(reader.get()));
    la_int64_t total = 0;
    archive_entry* entry = nullptr;
    int status;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char* rawName = archive_entry_pathname(entry);
        // Normalising first folds "./bin/x" to "bin/x" and "a/../../x" to "../x", so the ".." test
        // sees where the entry really lands.
        const fs::path name = fs::path(rawName ? rawName : "").lexically_normal();
        const bool outside =
            name.empty() || name.is_absolute() ||
            std::any_of(name.begin(), name.end(), [](const fs::path& p) { return p == ".."; });
        if (outside)
            fail(std::string("the installer holds a path outside its folder: ") + (rawName ? rawName : ""));
        const auto type = archive_entry_filetype(entry);
        // Symlinks, hard links, devices and fifos are all refused, so no entry can point outside
        // the tree or write through a link.
        if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry))
            fail("the installer holds a link or special file: " + name.string());
        const fs::path target = into / name;
        if (name == ".") continue;
        if (type == AE_IFDIR) {
            fs::create_directories(target);
            continue;
        }
        // Sizes come from the headers and are summed before writing; e.g. two 1.5 GiB files each
        // pass alone, but the second takes the total past 2 GiB and fails.
        total += archive_entry_size(entry);
        if (total > kMaxUnpackedBytes) fail("the installer unpacks to too much data");
        fs::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        char block[64 * 1024];
        la_ssize_t got;
        while ((got = archive_read_data(reader.get(), block, sizeof block)) > 0) out.write(block, got);
        if (got < 0) fail(std::string("the installer is damaged: ") + archive_error_string(reader.get()));
        out.close();
        if (!out) fail("cannot write " + target.string());
        // The archive's execute bits, nothing more (no set-user-id).
        const bool executable = archive_entry_perm(entry) & 0100;
        fs::permissions(target, executable ? fs::perms(0755) : fs::perms(0644));
    }
    // The loop ends on anything but ARCHIVE_OK; only ARCHIVE_EOF means the whole archive was read.
    if (status != ARCHIVE_EOF)
        fail(std::string("the installer is damaged: ") + archive_error_string(reader.get()));
    if (!fs::is_regular_file(into / kProgramInTree)) fail("the installer holds no program");
}

// rename(2) replaces the old link in one step: `current` always names a whole version.
void switchCurrent(const fs::path& root, const QString& version) {
    const fs::path next = root / "current.next";
    try {
        // A current.next left by an interrupted switch would make create_symlink fail, so it goes
        // first.
        fs::remove(next);
        // The link target is relative, resolved from the root folder that holds the link, so it
        // stays valid if the whole root is moved.
        fs::create_symlink(fs::path("versions") / text(version), next);
        fs::rename(next, root / "current");
    } catch (const fs::filesystem_error& e) {
        std::error_code ignored;
        fs::remove(next, ignored);
        fail(std::string("cannot switch to the new version: ") + e.what());
    }
}

}  // namespace

QString platform() {
    return QStringLiteral("linux-") + QSysInfo::buildCpuArchitecture();
}

QString rootOf(const QString& programPath, const QString& version) {
    const fs::path program = fs::path(programPath.toStdString()).lexically_normal();
    // E.g. /opt/vb/versions/0.1.3/bin/vangbord with version 0.1.3 gives root /opt/vb; a different
    // version number, or a folder not named bin or versions, gives empty.
    const fs::path versionFolder = program.parent_path().parent_path();
    const fs::path root = versionFolder.parent_path().parent_path();
    if (program.parent_path().filename() != "bin" || versionFolder.filename() != text(version) ||
        versionFolder.parent_path().filename() != "versions")
        return {};
    std::error_code error;
    // The `current` link must exist too, so a tree that is merely shaped alike is not taken as an
    // installation.
    return fs::is_symlink(root / "current", error) ? QString::fromStdString(root.string()) : QString();
}

// On failure nothing of the new version's folder is left.
Restart install(const QByteArray& installer, const QString& version, const fs::path& root) {
    const fs::path versions = root / "versions";
    const fs::path partial = versions / (text(version) + ".partial");
    try {
        // A .partial folder from a crashed attempt is cleared first, and the tree becomes
        // versions/<version> only once unpacking has fully succeeded.
        fs::remove_all(partial);
        fs::create_directories(partial);
        unpack(installer, partial);
        const fs::path folder = versions / text(version);
        fs::remove_all(folder);  // an earlier attempt that never became current
        fs::rename(partial, folder);
    } catch (const fs::filesystem_error& e) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        fail(std::string("cannot unpack the installer: ") + e.what());
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        throw;
    }
    // The switch comes after the rename, so `current` only names a complete tree. The restart path
    // goes through `current`, and the arguments drop the program path at index 0.
    switchCurrent(root, version);
    // The new version starts as this one was started.
    return {QString::fromStdString((root / "current" / kProgramInTree).string()),
            QCoreApplication::arguments().mid(1)};
}

// The version folders other than the running one and the one `current` names.
void removeLeftovers(const fs::path& root, const QString& running) {
    // Errors are collected, not thrown: an unreadable link or versions folder leaves an empty name
    // or an empty listing.
    std::error_code error;
    const fs::path current = fs::read_symlink(root / "current", error).filename();
    for (const auto& entry : fs::directory_iterator(root / "versions", error)) {
        const fs::path name = entry.path().filename();
        // Everything else under versions, including .partial folders, is removed; each removal
        // ignores its own failure.
        if (name == text(running) || name == current) continue;
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace vb::installation
