/*
 * Offers the publish controls for the open competition: a publish button; while published, the
 * publish time, link buttons and a small QR code of the page address; and a note line. publish and
 * unpublish send requests through the publish client. When a request succeeds, the outcome is
 * recorded in the session with an edit. busy_ blocks new requests until the completion callback
 * clears it. The note holds a language key or a failure text, so update can render it again after
 * a language change.
 */
#include "pages/publish_panel.h"

#include <QClipboard>
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/qr_code_view.h"
#include "frame/app_services.h"
#include "frame/confirm.h"
#include "frame/language.h"
#include "frame/opener.h"
#include "frame/page_parts.h"
#include "frame/theme.h"
#include "model/ids.h"
#include "pages/open_checks.h"
#include "publish/results_document.h"
#include "session/competition_session.h"
#include "sync/publish_client.h"
#include "util/chain.h"

namespace vb {

// Looks up a PublishError's key in the current language. Only for the publishServer key is the
// error's detail appended in parentheses, for example "(502)" for a detail of 502. Any other
// exception goes to failureText.
QString publishFailureText(const Language& language, std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PublishError& e) {
        QString text = language.text(e.key);
        if (e.key == "publishServer") text += QStringLiteral(" (") + qtText(e.detail()) + ')';
        return text;
    } catch (...) {
        return failureText(std::current_exception());
    }
}

PublishPanel::PublishPanel(AppServices& services, CompetitionSession& session, QWidget* parent)
    : QWidget(parent), services_(services), session_(session) {
    publish_ = new QPushButton(this);
    publish_->setObjectName("publish");
    setStyleRole(publish_, "primary");
    publishedAt_ = makeLabel(this, "muted");
    publishedAt_->setObjectName("publishedAt");
    setStyleRole(publishedAt_, "small");
    copyLink_ = new QPushButton(this);
    copyLink_->setObjectName("copyLink");
    open_ = new QPushButton(this);
    open_->setObjectName("openSite");
    unpublish_ = new QPushButton(this);
    unpublish_->setObjectName("unpublish");
    for (QPushButton* link : {copyLink_, open_, unpublish_}) {
        setStyleRole(link, "link");
        setStyleRole(link, "small");
    }
    setStyleRole(unpublish_, "danger");
    note_ = makeLabel(this, "muted", true);
    note_->setObjectName("publishNote");
    setStyleRole(note_, "small");
    note_->setMaximumWidth(320);
    code_ = new QrCodeView(this);
    code_->setObjectName("phonePageCode");
    code_->setFixedSize(34, 34);  // a glimpse to click; the dialog shows it to be scanned

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* links = new QVBoxLayout;
    links->setSpacing(0);
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(0);
    linkRow->addWidget(copyLink_);
    linkRow->addWidget(open_);
    linkRow->addWidget(unpublish_);
    links->addWidget(publishedAt_);
    links->addLayout(linkRow);
    row->addWidget(note_);
    row->addWidget(publish_);
    row->addLayout(links);
    row->addWidget(code_);

    // Publishing first passes the open-checks question, so publish runs only when no check is open
    // or the scorer agrees.
    connect(publish_, &QPushButton::clicked, this, [this] {
        askAboutOpenChecks(this, services_.language, session_, ResultsLeave::publish, [this] { publish(); });
    });
    connect(copyLink_, &QPushButton::clicked, this, &PublishPanel::copyLink);
    connect(open_, &QPushButton::clicked, this, &PublishPanel::openPage);
    connect(unpublish_, &QPushButton::clicked, this, &PublishPanel::askUnpublish);
    connect(code_, &QAbstractButton::clicked, this, &PublishPanel::showCodeLarge);
    // update reads everything from the session and the language, so it is rerun whenever either
    // changes.
    connect(&session_, &CompetitionSession::changed, this, &PublishPanel::update);
    connect(&services_.language, &Language::changed, this, &PublishPanel::update);
    update();
}

void PublishPanel::publish() {
    if (busy_ || !session_.isOpen()) return;
    busy_ = true;
    setNote({});
    // The slug is captured at the time of the click, so the recorded publication names the page
    // that was actually sent even if the record changes before the reply.
    const std::string slug = publishSlug(session_.record());
    const Json document = buildResultsDocument(session_.record(), session_.results());
    on(this, services_.publish.publish(document)).finally([this, slug](std::exception_ptr failure) {
        busy_ = false;
        if (failure) return setNote({}, publishFailureText(services_.language, failure));
        // Keeps the other fields of an existing publication and replaces only slug and time. With
        // no publication yet, it starts from a default PublishInfo.
        PublishInfo info = session_.competition().publish.value_or(PublishInfo{});
        info.slug = slug;
        info.publishedAt = nowIso();
        session_.apply(edit::SetPublication{std::move(info)});
        setNote("publishedOk");
    });
    // Called right after the request starts, so the button reads "making" and is disabled until
    // setNote calls update again in the reply.
    update();
}

void PublishPanel::askUnpublish() {
    if (busy_) return;
    ConfirmBox(this, services_.language, services_.language.text("confirmUnpublish"),
               [this] { unpublish(); });
}

void PublishPanel::unpublish() {
    // An existing publication is required, because its slug names the page to take down.
    if (busy_ || !session_.isOpen() || !session_.competition().publish) return;
    busy_ = true;
    setNote({});
    on(this, services_.publish.unpublish(session_.competition().publish->slug))
        .finally([this](std::exception_ptr failure) {
            busy_ = false;
            if (failure) return setNote({}, publishFailureText(services_.language, failure));
            // With the publication cleared, the next update hides the publish time, the link
            // buttons and the code.
            session_.apply(edit::SetPublication{std::nullopt});
            setNote("unpublishedOk");
        });
    update();
}

void PublishPanel::copyLink() {
    // Reachable only while published, because the copy and open buttons are hidden otherwise.
    QGuiApplication::clipboard()->setText(address());
    setNote("linkCopied");
}

void PublishPanel::openPage() {
    openAddress(address());
}

// The dialog deletes itself when closed, and clicking the large code accepts it, which closes it.
void PublishPanel::showCodeLarge() {
    const Language& language = services_.language;
    auto* dialog = new QDialog(this);
    dialog->setObjectName("phonePageDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(language.text("phonePageScan"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* heading = makeLabel(dialog, "title");
    heading->setText(language.text("phonePageScan"));
    heading->setAlignment(Qt::AlignCenter);
    auto* large = new QrCodeView(dialog);
    large->setObjectName("phonePageCodeLarge");
    large->setCode(address());
    large->setAccessibleName(language.text("phonePageCode"));
    large->setAccessibleDescription(address());
    // Big enough to read from a few steps away, yet inside a laptop's screen.
    const int side = std::min(560, screen() ? screen()->availableGeometry().height() * 6 / 10 : 560);
    large->setFixedSize(side, side);
    auto* link = makeLabel(dialog, "muted");
    link->setText(address());
    link->setAlignment(Qt::AlignCenter);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(heading);
    column->addWidget(large, 0, Qt::AlignCenter);
    column->addWidget(link);
    connect(large, &QAbstractButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    large->setFocus();
}

// Returns an empty string when nothing is open or published.
QString PublishPanel::address() const {
    if (!session_.isOpen() || !session_.competition().publish) return {};
    return qtText(services_.publish.pageAddress(session_.competition().publish->slug));
}

// An empty key with a non-empty failure marks a failure. setNote({}) with both empty clears the
// note.
void PublishPanel::setNote(const QString& key, const QString& failure) {
    noteKey_ = key;
    failure_ = failure;
    update();
}

void PublishPanel::update() {
    const Language& language = services_.language;
    const bool published = session_.isOpen() && session_.competition().publish.has_value();
    publish_->setText(language.text(busy_ ? "making" : published ? "republish" : "publish"));
    publish_->setToolTip(language.text("publishHint"));
    publish_->setEnabled(!busy_);
    publishedAt_->setVisible(published);
    copyLink_->setVisible(published);
    open_->setVisible(published);
    unpublish_->setVisible(published);
    unpublish_->setEnabled(!busy_);
    if (published)
        publishedAt_->setText(language.text(
            "publishedAt",
            {{"when", stdText(language.shortDateTimeText(session_.competition().publish->publishedAt))}}));
    code_->setVisible(published);
    code_->setCode(published ? address() : QString());
    code_->setAccessibleName(language.text("phonePageCode"));
    code_->setAccessibleDescription(code_->code());
    code_->setToolTip(language.text("phonePageCodeHint"));
    copyLink_->setText(language.text("copyLink"));
    open_->setText(language.text("openSite"));
    unpublish_->setText(language.text("unpublish"));
    // A failure counts only when no key is set; a key always shows its translated text instead.
    const bool failed = noteKey_.isEmpty() && !failure_.isEmpty();
    note_->setText(failed ? failure_ : noteKey_.isEmpty() ? QString() : language.text(stdText(noteKey_)));
    // An empty note is hidden, so it takes no room in the row.
    note_->setVisible(!note_->text().isEmpty());
    // The two style roles are switched in opposite directions, so the note is styled as either an
    // error or muted, never both.
    setStyleRole(note_, "error", failed);
    setStyleRole(note_, "muted", !failed);
}

}  // namespace vb
