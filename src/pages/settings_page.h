#pragma once
// The settings page: the website address and the optional upload token (stored on every
// edit, the token only in the credential storage), the connection test, the seconds per page
// of the big-screen board, and the updates card.

#include <optional>
#include <string>

#include "frame/page_parts.h"

class QLineEdit;
class QPushButton;

namespace vb {

struct AppServices;
class InstallButton;
class NumberField;

class SettingsPage : public ScrollPage {
    Q_OBJECT
  public:
    explicit SettingsPage(AppServices& services, QWidget* parent = nullptr);

  private:
    void store();
    void testConnection();
    // The note under the test button: nothing, success, or a failure's message key and detail.
    struct TestNote {
        bool ok = false;
        std::string key;     // a message key, or empty to show `detail` alone
        std::string detail;  // shown after the message for publishServer, alone without a key
    };
    void setNote(std::optional<TestNote> note);
    void checkForUpdate();
    void retranslate();

    AppServices& services_;
    bool testing_ = false;
    std::optional<TestNote> note_;

    QLabel* heading_;
    QLabel* websiteTitle_;
    QLabel* websiteHint_;
    QLabel* siteLabel_;
    QLineEdit* site_;
    QLabel* tokenLabel_;
    QLineEdit* token_;
    QPushButton* showToken_;
    QLabel* tokenHint_;
    QPushButton* test_;
    QLabel* testNote_;
    QLabel* boardLabel_;
    NumberField* boardSeconds_;
    QLabel* updatesTitle_;
    QLabel* updatesHint_;
    QLabel* systemPackage_;
    QPushButton* check_;
    InstallButton* install_;
    QLabel* updateNote_;
    QLabel* updateFailed_;

    // The updates card: idle, checking, or the outcome of the last check.
    enum class Check { idle, checking, found, none, offline };
    Check checkState_ = Check::idle;
    QString foundVersion_;
};

}  // namespace vb
