#include "sync/updater.h"

#include <archive.h>
#include <archive_entry.h>

#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStringList>
#include <QSysInfo>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "util/chain.h"
#include "sync/http_json.h"
#include "sync/minisign.h"

namespace vb {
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

std::optional<std::vector<long long>> versionParts(const QString& version) {
    std::vector<long long> parts;
    for (const QString& part : version.split(u'.')) {
        bool ok = false;
        const long long number = part.toLongLong(&ok);
        if (!ok || number < 0 || part.isEmpty() || !part.front().isDigit()) return std::nullopt;
        parts.push_back(number);
    }
    return parts;
}

std::optional<UpdateInfo> readManifest(const HttpReply& reply, const QString& running) {
    if (reply.status != 200) fail("the update service answered with status " + std::to_string(reply.status));
    const Json& body = reply.body;
    const auto member = [](const Json& in, const char* name) -> std::optional<QString> {
        auto found = in.find(name);
        if (found == in.end() || !found->is_string()) return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    };
    const std::optional<QString> version = member(body, "version");
    if (!version || !compareVersions(*version, running)) fail("the update manifest names no version");
    if (*compareVersions(*version, running) <= 0) return std::nullopt;

    auto platforms = body.find("platforms");
    if (platforms == body.end() || !platforms->is_object()) fail("the update manifest lists no platforms");
    auto ours = platforms->find(text(Updater::platform()));
    // A release without an installer for this platform is no update here.
    if (ours == platforms->end()) return std::nullopt;
    const std::optional<QString> url = ours->is_object() ? member(*ours, "url") : std::nullopt;
    const std::optional<QString> signature = ours->is_object() ? member(*ours, "signature") : std::nullopt;
    if (!url || !signature) fail("the update manifest has no installer address or signature");
    UpdateInfo info;
    info.version = *version;
    info.notes = member(body, "notes").value_or(QString());
    info.date = member(body, "pub_date").value_or(QString());
    info.current = running;
    info.url = QUrl(*url);
    info.signature = signature->toLatin1();
    return info;
}

// Verifies the installer against the built-in key. The signed trusted comment names the
// version, so a validly signed older installer cannot be passed off as a newer one.
void verifyInstaller(const QByteArray& installer, const UpdateInfo& update, const QByteArray& publicKey) {
    try {
        if (publicKey.isEmpty()) fail("this program has no update key built in");
        const MinisignKey key = parseMinisignKey(decodeBase64(publicKey.toStdString()));
        const std::string comment =
            verifyMinisign(key, decodeBase64(update.signature.toStdString()),
                           std::string_view(installer.constData(), static_cast<size_t>(installer.size())));
        const QStringList fields = QString::fromStdString(comment).split(u' ', Qt::SkipEmptyParts);
        if (!fields.contains("version:" + update.version))
            fail("the signed installer is not version " + text(update.version));
    } catch (const MinisignError& e) {
        fail(std::string("the installer's signature is not valid: ") + e.what());
    }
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
        const fs::path name = fs::path(rawName ? rawName : "").lexically_normal();
        const bool outside =
            name.empty() || name.is_absolute() ||
            std::any_of(name.begin(), name.end(), [](const fs::path& p) { return p == ".."; });
        if (outside)
            fail(std::string("the installer holds a path outside its folder: ") + (rawName ? rawName : ""));
        const auto type = archive_entry_filetype(entry);
        if ((type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry))
            fail("the installer holds a link or special file: " + name.string());
        const fs::path target = into / name;
        if (name == ".") continue;
        if (type == AE_IFDIR) {
            fs::create_directories(target);
            continue;
        }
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
    if (status != ARCHIVE_EOF)
        fail(std::string("the installer is damaged: ") + archive_error_string(reader.get()));
    if (!fs::is_regular_file(into / kProgramInTree)) fail("the installer holds no program");
}

// The installation's work on the disk, off the UI thread: on failure nothing of the new
// version's folder is left.
void verifyAndUnpack(const QByteArray& installer, const UpdateInfo& update, const QByteArray& publicKey,
                     const fs::path& root) {
    verifyInstaller(installer, update, publicKey);
    const fs::path versions = root / "versions";
    const fs::path partial = versions / (text(update.version) + ".partial");
    try {
        fs::remove_all(partial);
        fs::create_directories(partial);
        unpack(installer, partial);
        const fs::path folder = versions / text(update.version);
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
}

// rename(2) replaces the old link in one step: `current` always names a whole version.
void switchCurrent(const fs::path& root, const QString& version) {
    const fs::path next = root / "current.next";
    try {
        fs::remove(next);
        fs::create_symlink(fs::path("versions") / text(version), next);
        fs::rename(next, root / "current");
    } catch (const fs::filesystem_error& e) {
        std::error_code ignored;
        fs::remove(next, ignored);
        fail(std::string("cannot switch to the new version: ") + e.what());
    }
}

}  // namespace

std::optional<int> compareVersions(const QString& a, const QString& b) {
    auto left = versionParts(a);
    auto right = versionParts(b);
    if (!left || !right) return std::nullopt;
    const size_t length = std::max(left->size(), right->size());
    left->resize(length, 0);
    right->resize(length, 0);
    return *left < *right ? -1 : *left == *right ? 0 : 1;
}

UpdaterSettings UpdaterSettings::builtIn() {
    return {QUrl(QStringLiteral(VB_UPDATE_URL)),
            QByteArrayLiteral(VB_UPDATE_PUBLIC_KEY),
            QStringLiteral(VB_VERSION),
            {},
            {}};
}

QString Updater::platform() {
    return QSysInfo::kernelType() + u'-' + QSysInfo::buildCpuArchitecture();
}

QString Updater::installRootOf(const QString& programPath, const QString& version) {
    const fs::path program = fs::path(programPath.toStdString()).lexically_normal();
    const fs::path versionFolder = program.parent_path().parent_path();
    const fs::path root = versionFolder.parent_path().parent_path();
    if (program.parent_path().filename() != "bin" || versionFolder.filename() != text(version) ||
        versionFolder.parent_path().filename() != "versions")
        return {};
    std::error_code error;
    return fs::is_symlink(root / "current", error) ? QString::fromStdString(root.string()) : QString();
}

Updater::Updater(HttpJsonClient& http, UpdaterSettings settings, QObject* parent)
    : QObject(parent), http_(http), settings_(std::move(settings)) {}

QFuture<std::optional<UpdateInfo>> Updater::checkForUpdate() {
    auto promise = std::make_shared<QPromise<std::optional<UpdateInfo>>>();
    promise->start();
    auto settled = std::make_shared<bool>(false);
    const auto settle = [promise, settled](std::exception_ptr failure, std::optional<UpdateInfo> found) {
        if (*settled) return;
        *settled = true;
        if (failure)
            promise->setException(failure);
        else
            promise->addResult(std::move(found));
        promise->finish();
    };
    QTimer::singleShot(kCheckTimeoutMs, this, [settle] {
        settle(std::make_exception_ptr(UpdateError("the update service did not answer in time")),
               std::nullopt);
    });
    on(this, http_.send("GET", settings_.endpoint, {}))
        .always([this, settle](const QFuture<HttpReply>& done) {
            try {
                rethrowFailure(done);
                settle(nullptr, readManifest(done.result(), settings_.version));
            } catch (...) {
                settle(std::current_exception(), std::nullopt);
            }
        });
    return promise->future();
}

QFuture<void> Updater::installUpdate(const UpdateInfo& update, Progress progress) {
    const auto refuse = [](const std::string& message) {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(UpdateError(message)));
    };
    if (!canInstall()) return refuse("this installation is updated by the system's package manager");
    const std::optional<int> order = compareVersions(update.version, settings_.version);
    if (!order || *order <= 0)
        return refuse("version " + text(update.version) + " is not newer than " + text(settings_.version));

    const fs::path root = settings_.installRoot.toStdString();
    return on(this, download(update.url, std::move(progress)))
        .then([this, update, root](const QByteArray& installer) {
            // QtConcurrent hides the type and message of what it did not know; the message
            // comes back as the result instead.
            return QtConcurrent::run([installer, update, key = settings_.publicKey, root]() -> std::string {
                try {
                    verifyAndUnpack(installer, update, key, root);
                    return {};
                } catch (const std::exception& e) {
                    return e.what();
                }
            });
        })
        .then([this, update, root](const std::string& problem) {
            if (!problem.empty()) fail(problem);
            switchCurrent(root, update.version);
            if (settings_.restart)
                settings_.restart(QString::fromStdString((root / "current" / kProgramInTree).string()));
        });
}

QFuture<QByteArray> Updater::download(const QUrl& url, Progress progress) {
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return QtFuture::makeExceptionalFuture<QByteArray>(
            std::make_exception_ptr(UpdateError("not an installer address: " + text(url.toDisplayString()))));
    QNetworkRequest request(url);
    request.setTransferTimeout(HttpJsonClient::kTimeoutMs);
    QNetworkReply* reply = network_.get(request);

    struct State {
        QByteArray data;
        std::optional<qint64> total;
        bool started = false;
        bool tooLarge = false;
    };
    auto state = std::make_shared<State>();
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    connect(reply, &QNetworkReply::readyRead, this, [reply, state, progress] {
        if (state->tooLarge) return;
        if (!state->started) {
            state->started = true;
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > 0) state->total = length.toLongLong();
        }
        const QByteArray chunk = reply->readAll();
        if (state->data.size() + chunk.size() > kMaxInstallerBytes) {
            state->tooLarge = true;
            reply->abort();
            return;
        }
        state->data.append(chunk);
        if (!progress) return;
        if (state->total)
            progress(
                std::min(1.0, static_cast<double>(state->data.size()) / static_cast<double>(*state->total)));
        else
            progress(std::nullopt);
    });
    connect(reply, &QNetworkReply::finished, this, [reply, state, promise] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        std::string problem;
        if (state->tooLarge)
            problem = "the installer is too large";
        else if (reply->error() != QNetworkReply::NoError)
            problem = "the installer could not be downloaded: " + text(reply->errorString());
        else if (status != 200)
            problem = "the installer could not be downloaded: status " + std::to_string(status);
        if (problem.empty()) {
            state->data.append(reply->readAll());
            promise->addResult(state->data);
        } else {
            promise->setException(std::make_exception_ptr(UpdateError(problem)));
        }
        promise->finish();
    });
    return promise->future();
}

void Updater::removeOldVersions() const {
    if (!canInstall()) return;
    const fs::path root = settings_.installRoot.toStdString();
    std::error_code error;
    const fs::path current = fs::read_symlink(root / "current", error).filename();
    for (const auto& entry : fs::directory_iterator(root / "versions", error)) {
        const fs::path name = entry.path().filename();
        if (name == text(settings_.version) || name == current) continue;
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace vb
