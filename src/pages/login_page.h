#pragma once
// The log-in page: the only page while nobody is logged in. User name, password and, folded
// away, the website address; a failed log-in shows one line under the fields.

#include <QWidget>
#include <string>

#include "frame/app_services.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vb {

class LoginPage : public QWidget {
    Q_OBJECT
  public:
    explicit LoginPage(AppServices& services, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void logIn();
    // `key` of the message to show, or nullptr to show the failure's own message.
    void showFailure(const char* key, const std::string& message);
    void updateButton();
    void retranslate();

    AppServices& services_;
    bool busy_ = false;
    const char* failureKey_ = nullptr;
    QString failureMessage_;
    QLabel* title_;
    QLabel* hint_;
    QLabel* usernameLabel_;
    QLineEdit* username_;
    QLabel* passwordLabel_;
    QLineEdit* password_;
    QPushButton* siteFold_;
    QLineEdit* site_;
    QPushButton* button_;
    QLabel* error_;
};

}  // namespace vb
