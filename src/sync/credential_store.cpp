/*
 * Turns each QtKeychain job into a QFuture. An operation creates a job owned by the store, keys it
 * with keyFor, connects its finished signal to a handler holding a shared promise, and only then
 * starts it. The promise is started before the job, and only the handler fulfils and finishes it,
 * mapping the job's error code to a result or a CredentialError.
 */
#include "sync/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QPromise>
#include <memory>

namespace vb {
namespace {

// The message carries QtKeychain's error text behind a fixed prefix, so callers can show it as is.
CredentialError failure(const QKeychain::Job& job) {
    return CredentialError("credential storage: " + job.errorString().toStdString());
}

}  // namespace

CredentialStore::CredentialStore(const QString& profileFolder, QObject* parent)
    : QObject(parent), profileFolder_(profileFolder) {}

QFuture<std::optional<QString>> CredentialStore::read(const QString& name) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* job = new QKeychain::ReadPasswordJob(kCredentialService, this);
    job->setKey(keyFor(name));
    // The shared_ptr keeps the promise alive until the handler runs, long after read has returned
    // the future.
    connect(job, &QKeychain::Job::finished, this, [promise](QKeychain::Job* done) {
        auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
        // EntryNotFound is not a failure here: it yields an empty optional, which stays distinct
        // from a stored empty secret.
        if (done->error() == QKeychain::NoError)
            promise->addResult(std::optional<QString>(read->textData()));
        else if (done->error() == QKeychain::EntryNotFound)
            promise->addResult(std::optional<QString>());
        else
            promise->setException(std::make_exception_ptr(failure(*done)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> CredentialStore::write(const QString& name, const QString& secret) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = new QKeychain::WritePasswordJob(kCredentialService, this);
    job->setKey(keyFor(name));
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [promise](QKeychain::Job* done) {
        if (done->error() != QKeychain::NoError)
            promise->setException(std::make_exception_ptr(failure(*done)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

QFuture<void> CredentialStore::remove(const QString& name) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto* job = new QKeychain::DeletePasswordJob(kCredentialService, this);
    job->setKey(keyFor(name));
    connect(job, &QKeychain::Job::finished, this, [promise](QKeychain::Job* done) {
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
            promise->setException(std::make_exception_ptr(failure(*done)));
        promise->finish();
    });
    job->start();
    return promise->future();
}

}  // namespace vb
