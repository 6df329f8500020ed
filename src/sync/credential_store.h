#pragma once
// The operating system's protected per-user credential storage (Secret Service, Credential
// Manager, Keychain) through QtKeychain, service "vangbord". Each profile has its own
// secrets: the key is the setting's name, "@" and the profile folder. There is no clear-text
// fallback: when no credential storage is available the operations fail.
//
// Async pattern as in store/database_service.h; QtKeychain runs the jobs in the order asked.

#include <QFuture>
#include <QObject>
#include <QString>
#include <optional>
#include <stdexcept>

namespace vb {

inline constexpr const char* kCredentialService = "vangbord";

// The credential storage refused or is not available; what() says why.
struct CredentialError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class CredentialStore : public QObject {
    Q_OBJECT
  public:
    explicit CredentialStore(const QString& profileFolder, QObject* parent = nullptr);

    QString keyFor(const QString& name) const { return name + "@" + profileFolder_; }

    // The secret, or nothing when none is stored.
    QFuture<std::optional<QString>> read(const QString& name);
    QFuture<void> write(const QString& name, const QString& secret);
    // Removing a secret that is not stored succeeds.
    QFuture<void> remove(const QString& name);

  private:
    QString profileFolder_;
};

}  // namespace vb
