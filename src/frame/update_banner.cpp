/*
 * InstallButton runs one installation, keeps its progress and last error, and reports each change
 * through stateChanged. UpdateBanner listens to that signal and to language changes, and rebuilds
 * its texts and visibility in refresh(). The banner starts one update check when it is made. Only
 * that check's result hands the update to the button and can make the banner visible.
 */
#include "frame/update_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "frame/language.h"
#include "frame/theme.h"
#include "util/chain.h"

namespace vb {

InstallButton::InstallButton(Updater& updater, Language& language, QWidget* parent)
    : QPushButton(parent), updater_(updater), language_(language) {
    setObjectName("updateInstall");
    setStyleRole(this, "primary");
    connect(this, &QPushButton::clicked, this, &InstallButton::install);
    connect(&language_, &Language::changed, this, &InstallButton::retranslate);
    retranslate();
}

void InstallButton::install() {
    error_.clear();
    // An inner nullopt means installing with the fraction unknown, so the label ends in "…" until
    // the first report.
    progress_.emplace(std::nullopt);
    retranslate();
    Q_EMIT stateChanged();
    // On success the program restarts; nothing here needs to follow.
    on(this, updater_.installUpdate(update_, [this](std::optional<double> fraction) {
        progress_.emplace(fraction);
        retranslate();
        Q_EMIT stateChanged();
    })).finally([this](std::exception_ptr failure) {
        // Success ends in a restart, so only failures are handled here.
        if (!failure) return;
        progress_.reset();
        // The failure is rethrown only to read its message.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            error_ = QString::fromStdString(e.what());
        }
        retranslate();
        Q_EMIT stateChanged();
    });
}

QString InstallButton::label(const Language& language, const State& progress) {
    if (!progress) return language.text("updateInstall");
    const std::optional<double> fraction = *progress;
    // For example, a fraction of 0.254 rounds to 25 and gives the installing text followed by "
    // 25%".
    return language.text("updateInstalling") +
           (fraction ? QStringLiteral(" %1%").arg(std::lround(*fraction * 100)) : QStringLiteral("…"));
}

void InstallButton::retranslate() {
    // Disabled for as long as progress_ holds anything, known fraction or not.
    setEnabled(!installing());
    setText(label(language_, progress_));
}

UpdateBanner::UpdateBanner(Updater& updater, Language& language, QWidget* parent)
    : QWidget(parent), updater_(updater), language_(language) {
    setObjectName("updateBanner");
    // Lets the style sheet paint a background on this plain QWidget.
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(10);
    text_ = new QLabel(this);
    text_->setObjectName("updateText");
    notes_ = new QLabel(this);
    notes_->setObjectName("updateNotes");
    setStyleRole(notes_, "muted");
    setStyleRole(notes_, "small");
    failed_ = new QLabel(this);
    failed_->setObjectName("updateFailed");
    setStyleRole(failed_, "error");
    install_ = new InstallButton(updater_, language_, this);
    later_ = new QPushButton(this);
    later_->setObjectName("updateLater");
    row->addWidget(text_);
    // The notes take the spare width, which pushes the buttons to the right end.
    row->addWidget(notes_, 1);
    row->addWidget(failed_);
    row->addWidget(install_);
    row->addWidget(later_);

    connect(install_, &InstallButton::stateChanged, this, &UpdateBanner::refresh);
    connect(later_, &QPushButton::clicked, this, [this] {
        dismissed_ = true;
        refresh();
    });
    connect(&language_, &Language::changed, this, &UpdateBanner::refresh);
    refresh();

    on(this, updater_.checkForUpdate()).always([this](const QFuture<std::optional<UpdateInfo>>& done) {
        try {
            rethrowFailure(done);
            // An empty result means no newer version, and the banner stays hidden.
            update_ = done.result();
        } catch (const std::exception&) {
            // A check that fails at start counts as no update.
        }
        if (update_) install_->setUpdate(*update_);
        refresh();
    });
}

void UpdateBanner::refresh() {
    // Later hides the banner only for this banner's life; nothing is stored.
    setVisible(update_ && !dismissed_);
    if (!update_) return;
    text_->setText(language_.text("updateAvailable", {{"version", update_->version.toStdString()}}));
    notes_->setText(update_->notes.isEmpty() ? QString() : QStringLiteral("· ") + update_->notes);
    failed_->setText(language_.text("updateFailed"));
    // The label shows a short failure text, and the full message goes in its tooltip.
    failed_->setToolTip(install_->error());
    failed_->setVisible(!install_->error().isEmpty());
    // Without an install of its own, the banner only tells and offers no install button.
    install_->setVisible(updater_.canInstall());
    later_->setText(language_.text("updateLater"));
    // Later is hidden during installation so the banner cannot be dismissed midway.
    later_->setVisible(!install_->installing());
}

}  // namespace vb
