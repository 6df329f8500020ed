/*
 * Builds the centred log-in card, enables its button only while the form can be sent, and runs the
 * log-in through the accounts service. busy_, failureKey_ and failureMessage_ are the state that
 * updateButton and retranslate read. logIn sets busy_; showFailure clears it and records the
 * failure. retranslate renders every text from that state, so a language change redraws the error
 * line too. On success nothing here resets busy_.
 */
#include "pages/login_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/text.h"
#include "sync/accounts.h"
#include "util/chain.h"
#include "sync/http_json.h"

namespace vb {
namespace {

// Picks the language key for an ApiError kind. The key is kept in failureKey_ and looked up again
// on every retranslate, so the message follows later language changes.
const char* failureKey(ApiErrorKind kind) {
    switch (kind) {
        case ApiErrorKind::auth:
            return "loginFailed";
        case ApiErrorKind::offline:
            return "loginOffline";
        case ApiErrorKind::tooMany:
            return "loginTooMany";
        default:
            return nullptr;  // the failure's own message
    }
}

}  // namespace

LoginPage::LoginPage(AppServices& services, QWidget* parent) : QWidget(parent), services_(services) {
    auto* card = makeCard(this);
    card->setFixedWidth(420);
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->setContentsMargins(28, 24, 28, 24);

    title_ = makeLabel(card, "title");
    hint_ = makeLabel(card, "muted", true);
    usernameLabel_ = makeLabel(card);
    username_ = new QLineEdit(card);
    username_->setObjectName("username");
    passwordLabel_ = makeLabel(card);
    password_ = new QLineEdit(card);
    password_->setObjectName("password");
    password_->setEchoMode(QLineEdit::Password);
    siteFold_ = new QPushButton(card);
    siteFold_->setObjectName("fold");
    siteFold_->setCheckable(true);
    siteFold_->setCursor(Qt::PointingHandCursor);
    site_ = new QLineEdit(card);
    site_->setObjectName("siteUrl");
    site_->setVisible(false);
    // A site address saved in the publish settings is filled in; a blank one falls back to the
    // accounts service's default site.
    const std::string stored = services_.accounts.readPublishSettings().siteUrl;
    site_->setText(isBlank(stored) ? services_.accounts.defaultSite() : qtText(stored));
    // Buddies name the fields for assistive technology, in the label's current language.
    usernameLabel_->setBuddy(username_);
    passwordLabel_->setBuddy(password_);
    button_ = new QPushButton(card);
    button_->setObjectName("logIn");
    setStyleRole(button_, "primary");
    error_ = makeLabel(card, "error", true);
    error_->setObjectName("loginError");
    error_->setVisible(false);

    column->addWidget(title_);
    column->addWidget(hint_);
    column->addSpacing(4);
    column->addWidget(usernameLabel_);
    column->addWidget(username_);
    column->addWidget(passwordLabel_);
    column->addWidget(password_);
    column->addWidget(siteFold_);
    column->addWidget(site_);
    column->addSpacing(4);
    column->addWidget(button_);
    column->addWidget(error_);

    // Stretches on both sides centre the card horizontally. Vertically it sits above the middle,
    // because the stretch below weighs 2 against 1 above.
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(card);
    row->addStretch();
    auto* centre = new QVBoxLayout(this);
    centre->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(2);

    connect(username_, &QLineEdit::textChanged, this, &LoginPage::updateButton);
    connect(password_, &QLineEdit::textChanged, this, &LoginPage::updateButton);
    // Enter in any of the three fields logs in only when the button is enabled, so the same
    // conditions guard both ways of sending.
    for (QLineEdit* field : {username_, password_, site_})
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (button_->isEnabled()) logIn();
        });
    connect(button_, &QPushButton::clicked, this, &LoginPage::logIn);
    // retranslate swaps the fold's arrow to match the new checked state.
    connect(siteFold_, &QPushButton::toggled, this, [this](bool open) {
        site_->setVisible(open);
        retranslate();
    });
    connect(&services_.language, &Language::changed, this, &LoginPage::retranslate);
    retranslate();
    updateButton();
}

void LoginPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The cursor goes to the user name field each time the page is shown.
    username_->setFocus();
}

void LoginPage::logIn() {
    // Setting busy_ before updateButton disables the button and shows the in-progress text while
    // the request runs.
    busy_ = true;
    error_->setVisible(false);
    updateButton();
    // The typed site is passed through siteBase. The finally callback receives a null pointer when
    // the log-in succeeded.
    on(this, services_.accounts.login(siteBase(site_->text()), username_->text(), password_->text()))
        .finally([this](std::exception_ptr failure) {
            if (!failure) return;  // the frame replaces this page with the competition list
            // Rethrowing sorts the failure by type: an ApiError keeps its kind for a translated
            // line, and any other std::exception shows its own text.
            try {
                std::rethrow_exception(failure);
            } catch (const ApiError& e) {
                showFailure(failureKey(e.kind), e.what());
            } catch (const std::exception& e) {
                showFailure(nullptr, e.what());
            }
        });
}

// Keeps the key or raw message rather than finished text, so retranslate can render it again in
// another language. Its call to updateButton re-enables the button now that busy_ is false.
void LoginPage::showFailure(const char* key, const std::string& message) {
    busy_ = false;
    failureKey_ = key;
    failureMessage_ = qtText(message);
    error_->setVisible(true);
    retranslate();
}

void LoginPage::updateButton() {
    // The user name must be non-blank, but the password only non-empty. For example, user "ann"
    // with password " " enables the button.
    button_->setEnabled(!busy_ && !isBlank(stdText(username_->text())) && !password_->text().isEmpty());
    button_->setText(services_.language.text(busy_ ? "loggingIn" : "loginTitle"));
}

void LoginPage::retranslate() {
    const Language& language = services_.language;
    title_->setText(language.text("loginTitle"));
    hint_->setText(language.text("loginHint"));
    usernameLabel_->setText(language.text("username"));
    passwordLabel_->setText(language.text("password"));
    siteFold_->setText((siteFold_->isChecked() ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) +
                       language.text("siteUrl"));
    // The fold names the field below it; read without its arrow, which the checked state tells.
    siteFold_->setAccessibleName(language.text("siteUrl"));
    site_->setAccessibleName(language.text("siteUrl"));
    // A key takes precedence; without one, the message taken from the exception is shown.
    error_->setText(failureKey_ ? language.text(failureKey_) : failureMessage_);
    updateButton();
}

}  // namespace vb
