/*
 * Builds the settings page from two cards on a scroll page: one for the publish address, upload
 * token, connection test and board seconds, one for updates. Address and token edits are written
 * back on each keystroke through store, which also clears the last test note. The connection test
 * and the update check run asynchronously and only change state (testing_, note_, checkState_,
 * foundVersion_). retranslate is the one place that turns that state and the language into texts,
 * enabled flags and visibility, so every state change ends by calling it.
 */
#include "pages/settings_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/number_field.h"
#include "frame/app_services.h"
#include "frame/language.h"
#include "frame/theme.h"
#include "frame/update_banner.h"
#include "model/text.h"
#include "pages/results_board.h"
#include "sync/profile.h"
#include "sync/accounts.h"
#include "util/chain.h"
#include "sync/publish_client.h"

namespace vb {

SettingsPage::SettingsPage(AppServices& services, QWidget* parent)
    : ScrollPage(parent, 720), services_(services) {
    // The widget that holds the body layout is the parent for the heading and both cards.
    QWidget* column = body()->parentWidget();
    heading_ = makeLabel(column, "heading");
    body()->addWidget(heading_);

    QFrame* website = makeCard(column);
    // The cast takes the card's layout to be a QVBoxLayout; with any other layout type the cast
    // would be invalid.
    auto* card = static_cast<QVBoxLayout*>(website->layout());
    websiteTitle_ = makeLabel(website, "title");
    websiteHint_ = makeLabel(website, "muted", true);
    siteLabel_ = makeLabel(website, "strong");
    site_ = new QLineEdit(website);
    site_->setObjectName("siteUrl");
    // The placeholder shows the default site, which is also what store writes when the field is
    // left empty.
    site_->setPlaceholderText(services_.accounts.defaultSite());
    tokenLabel_ = makeLabel(website, "strong");
    token_ = new QLineEdit(website);
    token_->setObjectName("uploadToken");
    token_->setEchoMode(QLineEdit::Password);
    // The hints keep the hidden token out of predictive text and automatic capitals.
    token_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                Qt::ImhSensitiveData);
    showToken_ = new QPushButton(website);
    showToken_->setObjectName("showToken");
    // Checkable, so its toggled state decides both the echo mode and whether retranslate labels it
    // "show" or "hide".
    showToken_->setCheckable(true);
    tokenHint_ = makeLabel(website, "muted", true);
    test_ = new QPushButton(website);
    test_->setObjectName("testConnection");
    testNote_ = makeLabel(website, nullptr, true);
    testNote_->setObjectName("testNote");

    // Buddies name the fields for assistive technology.
    siteLabel_->setBuddy(site_);
    tokenLabel_->setBuddy(token_);

    // Read once here; after this the fields are the source and store writes them back.
    const PublishSettings settings = services_.accounts.readPublishSettings();
    site_->setText(qtText(settings.siteUrl));
    token_->setText(qtText(settings.token));

    card->addWidget(websiteTitle_);
    card->addWidget(websiteHint_);
    card->addSpacing(4);
    card->addWidget(siteLabel_);
    card->addWidget(site_);
    card->addWidget(tokenLabel_);
    auto* tokenRow = new QHBoxLayout;
    tokenRow->addWidget(token_, 1);
    tokenRow->addWidget(showToken_);
    card->addLayout(tokenRow);
    card->addWidget(tokenHint_);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(test_);
    testRow->addWidget(testNote_, 1);
    card->addLayout(testRow);
    // How long the big-screen board shows each page; the board keeps it within its limits.
    boardLabel_ = makeLabel(website, "strong");
    Settings& stored = services_.profile.settings();
    const int seconds = boardSeconds(stored.value(kBoardSecondsKey).toString().toStdString());
    // The lambda keeps a reference to the profile's settings object, so that object must outlive
    // the field; values are stored as whole ints.
    boardSeconds_ = new NumberField(
        seconds, [&stored](double value) { stored.setValue(kBoardSecondsKey, static_cast<int>(value)); },
        NumberField::Options{.wholeOnly = true}, website);
    boardSeconds_->setObjectName("boardSeconds");
    boardLabel_->setBuddy(boardSeconds_);
    auto* boardRow = new QHBoxLayout;
    boardRow->addWidget(boardLabel_);
    boardRow->addWidget(boardSeconds_);
    boardRow->addStretch(1);
    card->addLayout(boardRow);
    body()->addWidget(website);

    QFrame* updates = makeCard(column);
    updatesTitle_ = makeLabel(updates, "title");
    updatesHint_ = makeLabel(updates, "muted", true);
    systemPackage_ = makeLabel(updates, "muted", true);
    systemPackage_->setObjectName("updateSystemPackage");
    // The note about a system package shows only when the updater cannot install; the same
    // condition hides the install button in retranslate.
    systemPackage_->setVisible(!services_.updater.canInstall());
    check_ = new QPushButton(updates);
    check_->setObjectName("updateCheck");
    install_ = new InstallButton(services_.updater, services_.language, updates);
    updateNote_ = makeLabel(updates, nullptr, true);
    updateNote_->setObjectName("updateNote");
    updateFailed_ = makeLabel(updates, "error", true);
    updateFailed_->setObjectName("updateFailed");
    auto* updatesCard = static_cast<QVBoxLayout*>(updates->layout());
    updatesCard->addWidget(updatesTitle_);
    updatesCard->addWidget(updatesHint_);
    updatesCard->addWidget(systemPackage_);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(check_);
    checkRow->addWidget(install_);
    checkRow->addWidget(updateNote_, 1);
    updatesCard->addLayout(checkRow);
    updatesCard->addWidget(updateFailed_);
    body()->addWidget(updates);

    // textEdited fires only for user edits, not for the setText calls above, so filling the fields
    // stores nothing.
    connect(site_, &QLineEdit::textEdited, this, &SettingsPage::store);
    connect(token_, &QLineEdit::textEdited, this, &SettingsPage::store);
    // Besides unmasking the token, the toggle swaps the button label through retranslate.
    connect(showToken_, &QPushButton::toggled, this, [this](bool shown) {
        token_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        retranslate();
    });
    connect(test_, &QPushButton::clicked, this, &SettingsPage::testConnection);
    connect(check_, &QPushButton::clicked, this, &SettingsPage::checkForUpdate);
    // A change in the install button's state can enable the check button again and show or hide
    // the failure label.
    connect(install_, &InstallButton::stateChanged, this, &SettingsPage::retranslate);
    connect(&services_.language, &Language::changed, this, &SettingsPage::retranslate);
    retranslate();
}

// An empty address stores the default, so publishing always has one.
void SettingsPage::store() {
    // Both address and token are trimmed before storing.
    const std::string site(trimText(stdText(site_->text())));
    services_.accounts.writePublishSettings({site.empty() ? stdText(services_.accounts.defaultSite()) : site,
                                             std::string(trimText(stdText(token_->text())))});
    // The old test result no longer applies once the settings change; a null note leaves testing_
    // untouched.
    setNote(std::nullopt);
}

void SettingsPage::testConnection() {
    // The setNote call below runs retranslate, which disables the test button while testing_ is
    // set.
    testing_ = true;
    setNote(std::nullopt);
    // The continuation gets an exception pointer that is null when the test succeeded.
    on(this, services_.publish.test()).finally([this](std::exception_ptr failure) {
        if (!failure) return setNote(TestNote{true, "connectionOk", {}});
        try {
            std::rethrow_exception(failure);
        } catch (const PublishError& e) {
            // A publish error's key becomes the message key; its detail is kept only for the
            // publishServer key, otherwise the key's message shows alone.
            setNote(TestNote{false, e.key, e.key == "publishServer" ? e.detail() : ""});
        } catch (const std::exception& e) {
            // Any other failure has no key, so retranslate shows its what() text by itself.
            setNote(TestNote{false, {}, e.what()});
        }
    });
}

void SettingsPage::checkForUpdate() {
    // Checking disables the check button and shows the checking text.
    checkState_ = Check::checking;
    retranslate();
    on(this, services_.updater.checkForUpdate())
        .always([this](const QFuture<std::optional<UpdateInfo>>& done) {
            // Any exception, from rethrowFailure or from reading the result, ends in the offline
            // state.
            try {
                rethrowFailure(done);
                const std::optional<UpdateInfo> update = done.result();
                // An empty result means no update; a found one keeps its version for the note and
                // hands the update to the install button.
                checkState_ = update ? Check::found : Check::none;
                if (update) {
                    foundVersion_ = update->version;
                    install_->setUpdate(*update);
                }
            } catch (const std::exception&) {
                checkState_ = Check::offline;
            }
            retranslate();
        });
}

void SettingsPage::setNote(std::optional<TestNote> note) {
    // Only a real note ends testing; a null note keeps testing_, so testConnection can clear the
    // old note while the button stays disabled.
    if (note) testing_ = false;
    note_ = std::move(note);
    retranslate();
}

void SettingsPage::retranslate() {
    const Language& language = services_.language;
    heading_->setText(language.text("settings"));
    websiteTitle_->setText(language.text("website"));
    websiteHint_->setText(language.text("websiteHint"));
    siteLabel_->setText(language.text("siteUrl"));
    tokenLabel_->setText(language.text("uploadToken"));
    showToken_->setText(language.text(showToken_->isChecked() ? "hide" : "show"));
    tokenHint_->setText(language.text("uploadTokenHint"));
    boardLabel_->setText(language.text("boardSeconds"));
    boardSeconds_->setAccessibleName(language.text("boardSeconds"));
    test_->setText(language.text(testing_ ? "making" : "testConnection"));
    test_->setEnabled(!testing_);
    QString note;
    if (note_) {
        // With no key the detail shows alone; with key and detail the message is followed by a
        // space and the detail, e.g. key publishServer with detail D gives "<message> D".
        note = note_->key.empty() ? qtText(note_->detail) : language.text(note_->key);
        if (!note_->key.empty() && !note_->detail.empty()) note += ' ' + qtText(note_->detail);
    }
    testNote_->setText(note);
    // Only a failed note gets the error style; success and no note stay plain.
    setStyleRole(testNote_, "error", note_ && !note_->ok);
    updatesTitle_->setText(language.text("updates"));
    updatesHint_->setText(
        language.text("updateHint", {{"version", services_.updater.version().toStdString()}}));
    systemPackage_->setText(language.text("updateSystemPackage"));
    const bool checking = checkState_ == Check::checking;
    check_->setText(language.text(checking ? "updateChecking" : "updateCheck"));
    // Checking is blocked while a check runs or the install button is installing.
    check_->setEnabled(!checking && !install_->installing());
    // Idle and checking have no outcome, so the note stays empty.
    const char* outcome = checkState_ == Check::found     ? "updateAvailable"
                          : checkState_ == Check::none    ? "updateNone"
                          : checkState_ == Check::offline ? "updateOffline"
                                                          : nullptr;
    updateNote_->setText(outcome ? language.text(outcome, {{"version", foundVersion_.toStdString()}})
                                 : QString());
    setStyleRole(updateNote_, "error", checkState_ == Check::offline);
    // A system package is updated by the package manager, never from here.
    install_->setVisible(checkState_ == Check::found && services_.updater.canInstall());
    updateFailed_->setText(language.text("updateFailed"));
    updateFailed_->setToolTip(install_->error());
    // The failure label shows only when the install button reports an error, whose text is its
    // tooltip.
    updateFailed_->setVisible(!install_->error().isEmpty());
}

}  // namespace vb
