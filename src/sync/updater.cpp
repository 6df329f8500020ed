/*
 * Checks the update service's manifest for a newer version for this platform, then installs it by
 * downloading the installer, verifying its minisign signature and trusted comment, and handing it
 * to the installation module. The version check, the download and the final restart run on this
 * object's thread. Verification and installation run together on a worker thread. Every failure
 * reaches the caller as UpdateError inside the returned future: a check fails on timeout, a bad
 * status or a malformed manifest, and an install fails on refusal, download, signature or
 * installation errors.
 */
#include "sync/updater.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QStringList>
#include <QTimer>
#include <QtConcurrent>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "util/chain.h"
#include "sync/http_json.h"
#include "sync/installation.h"
#include "sync/minisign.h"

namespace vb {
namespace fs = std::filesystem;
namespace {

// Every error this file reports goes through here, so callers only ever see UpdateError.
[[noreturn]] void fail(const std::string& message) {
    throw UpdateError(message);
}

std::string text(const QString& value) {
    return value.toStdString();
}

// Splits on dots into non-negative numbers: "1.10.2" gives {1, 10, 2}, while "", "1..2", "1.-2",
// "1.+2" and "v1" give nullopt.
std::optional<std::vector<long long>> versionParts(const QString& version) {
    std::vector<long long> parts;
    for (const QString& part : version.split(u'.')) {
        bool ok = false;
        const long long number = part.toLongLong(&ok);
        // The leading-digit test rejects signs and spaces, which toLongLong would otherwise
        // accept.
        if (!ok || number < 0 || part.isEmpty() || !part.front().isDigit()) return std::nullopt;
        parts.push_back(number);
    }
    return parts;
}

// Gives nullopt when the announced version is not newer than `running`, or when this platform has
// no entry. It throws on a non-200 status or on a manifest missing a usable version, platforms,
// url or signature.
std::optional<UpdateInfo> readManifest(const HttpReply& reply, const QString& running) {
    if (reply.status != 200) fail("the update service answered with status " + std::to_string(reply.status));
    const Json& body = reply.body;
    const auto member = [](const Json& in, const char* name) -> std::optional<QString> {
        auto found = in.find(name);
        if (found == in.end() || !found->is_string()) return std::nullopt;
        return QString::fromStdString(found->get<std::string>());
    };
    const std::optional<QString> version = member(body, "version");
    // Also fails when `running` itself is not a numeric version, since the comparison then has no
    // result.
    if (!version || !compareVersions(*version, running)) fail("the update manifest names no version");
    if (*compareVersions(*version, running) <= 0) return std::nullopt;

    auto platforms = body.find("platforms");
    if (platforms == body.end() || !platforms->is_object()) fail("the update manifest lists no platforms");
    auto ours = platforms->find(text(Updater::platform()));
    // A release without an installer for this platform is no update here.
    if (ours == platforms->end()) return std::nullopt;
    // The platform entry must be an object with string url and signature; anything else counts as
    // missing.
    const std::optional<QString> url = ours->is_object() ? member(*ours, "url") : std::nullopt;
    const std::optional<QString> signature = ours->is_object() ? member(*ours, "signature") : std::nullopt;
    if (!url || !signature) fail("the update manifest has no installer address or signature");
    UpdateInfo info;
    info.version = *version;
    info.notes = member(body, "notes").value_or(QString());
    info.date = member(body, "pub_date").value_or(QString());
    info.current = running;
    info.url = QUrl(*url);
    // Kept as the Base64 text's bytes and decoded only when the installer is verified.
    info.signature = signature->toLatin1();
    return info;
}

// Verifies the installer against the built-in key. The signed trusted comment names the
// version, so a validly signed older installer cannot be passed off as a newer one.
void verifyInstaller(const QByteArray& installer, const UpdateInfo& update, const QByteArray& publicKey) {
    try {
        // An empty key refuses every installation instead of skipping verification.
        if (publicKey.isEmpty()) fail("this program has no update key built in");
        const MinisignKey key = parseMinisignKey(decodeBase64(publicKey.toStdString()));
        const std::string comment =
            verifyMinisign(key, decodeBase64(update.signature.toStdString()),
                           std::string_view(installer.constData(), static_cast<size_t>(installer.size())));
        // Whole fields are compared, so a comment with "version:2.4.10" does not match an update
        // named 2.4.1.
        const QStringList fields = QString::fromStdString(comment).split(u' ', Qt::SkipEmptyParts);
        if (!fields.contains("version:" + update.version))
            fail("the signed installer is not version " + text(update.version));
    } catch (const MinisignError& e) {
        fail(std::string("the installer's signature is not valid: ") + e.what());
    }
}

}  // namespace

// Pads the shorter list with zeros, then compares lists element by element: "1.2" against "1.2.0"
// gives 0, and "1.10" against "1.9" gives 1.
std::optional<int> compareVersions(const QString& a, const QString& b) {
    auto left = versionParts(a);
    auto right = versionParts(b);
    if (!left || !right) return std::nullopt;
    const size_t length = std::max(left->size(), right->size());
    left->resize(length, 0);
    right->resize(length, 0);
    return *left < *right ? -1 : *left == *right ? 0 : 1;
}

// The URL, key and version come from build definitions; the empty install root makes canInstall
// false.
UpdaterSettings UpdaterSettings::builtIn() {
    return {QUrl(QStringLiteral(VB_UPDATE_URL)),
            QByteArrayLiteral(VB_UPDATE_PUBLIC_KEY),
            QStringLiteral(VB_VERSION),
            {},
            {}};
}

QString Updater::platform() {
    return installation::platform();
}

QString Updater::installRootOf(const QString& programPath, const QString& version) {
    return installation::rootOf(programPath, version);
}

Updater::Updater(HttpJsonClient& http, UpdaterSettings settings, QObject* parent)
    : QObject(parent), http_(http), settings_(std::move(settings)) {}

QFuture<std::optional<UpdateInfo>> Updater::checkForUpdate() {
    auto promise = std::make_shared<QPromise<std::optional<UpdateInfo>>>();
    promise->start();
    // The timer and the reply race. The first to call settle completes the promise, and the later
    // call returns at once.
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
                // readManifest throws on a bad manifest, and the catch turns that into a failed
                // check.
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
    // Both refusals return at once, before anything is downloaded.
    if (!canInstall()) return refuse("this installation is updated by the system's package manager");
    const std::optional<int> order = compareVersions(update.version, settings_.version);
    if (!order || *order <= 0)
        return refuse("version " + text(update.version) + " is not newer than " + text(settings_.version));

    // Converted here so the worker thread gets its own copy of the path.
    const fs::path root = settings_.installRoot.toStdString();
    return on(this, download(update.url, std::move(progress)))
        .then([this, update, root](const QByteArray& installer) {
            // QtConcurrent hides the type and message of what it did not know; the message
            // comes back beside the result instead.
            return QtConcurrent::run([installer, update, key = settings_.publicKey,
                                      root]() -> std::pair<installation::Restart, std::string> {
                try {
                    verifyInstaller(installer, update, key);
                    return {installation::install(installer, update.version, root), {}};
                } catch (const std::exception& e) {
                    // A default Restart paired with the message marks failure; an empty message
                    // means success.
                    return {{}, e.what()};
                }
            });
        })
        .then([this](const std::pair<installation::Restart, std::string>& done) {
            // Back on this object's thread the worker's message becomes UpdateError again. Without
            // a restart function, a successful install just finishes.
            if (!done.second.empty()) fail(done.second);
            if (settings_.restart) settings_.restart(done.first.program, done.first.arguments);
        });
}

QFuture<QByteArray> Updater::download(const QUrl& url, Progress progress) {
    const QString scheme = url.scheme().toLower();
    // Only absolute http or https addresses with a host are fetched.
    if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https"))
        return QtFuture::makeExceptionalFuture<QByteArray>(
            std::make_exception_ptr(UpdateError("not an installer address: " + text(url.toDisplayString()))));
    QNetworkRequest request(url);
    // A stalled transfer is aborted after HttpJsonClient's timeout and ends as a network error.
    request.setTransferTimeout(HttpJsonClient::kTimeoutMs);
    QNetworkReply* reply = network_.get(request);

    // Shared by the readyRead and finished handlers, which both outlive this call.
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
            // Content-Length is read once, at the first chunk; a missing or zero length leaves
            // total empty, and progress then reports nullopt.
            if (length.isValid() && length.toLongLong() > 0) state->total = length.toLongLong();
        }
        const QByteArray chunk = reply->readAll();
        // Aborting makes the reply finish, and the finished handler reports the size problem.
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
        // Checked first because the abort also sets a network error, which would hide the real
        // cause.
        if (state->tooLarge)
            problem = "the installer is too large";
        else if (reply->error() != QNetworkReply::NoError)
            problem = "the installer could not be downloaded: " + text(reply->errorString());
        else if (status != 200)
            problem = "the installer could not be downloaded: status " + std::to_string(status);
        if (problem.empty()) {
            // Picks up any bytes readyRead had not yet consumed.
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
    // A program that cannot install itself has no installation root to tidy.
    if (canInstall()) installation::removeLeftovers(settings_.installRoot.toStdString(), settings_.version);
}

}  // namespace vb
