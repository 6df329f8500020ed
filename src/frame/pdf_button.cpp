/*
 * Implements the document button. A click runs the optional guard, then save() builds the bytes,
 * opens the save dialog and writes the file, and finish() records the outcome. busy_, savedPath_
 * and the error label's text are the state that retranslate() turns into the button's enabled
 * state and label and the visibility of the link and the error. Each step that changes that state
 * calls retranslate() afterwards.
 */
#include "frame/pdf_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <exception>

#include "frame/language.h"
#include "frame/page_parts.h"
#include "frame/save_file.h"
#include "frame/theme.h"
#include "reports/safe_file_name.h"
#include "util/chain.h"

namespace vb {

PdfButton::PdfButton(const Language& language, std::function<QString()> label, std::function<QString()> title,
                     std::function<std::string()> make, Style style, QWidget* parent)
    : QWidget(parent),
      language_(language),
      label_(std::move(label)),
      title_(std::move(title)),
      make_(std::move(make)),
      button_(new QPushButton(this)),
      showInFolder_(makeLink(this)),
      error_(new QLabel(this)) {
    // Only the primary style sets a role; a secondary button keeps the plain look.
    if (style == Style::primary) setStyleRole(button_, "primary");
    setStyleRole(showInFolder_, "small");
    setStyleRole(error_, "error");
    setStyleRole(error_, "small");
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(button_);
    row->addWidget(showInFolder_);
    row->addWidget(error_);

    connect(button_, &QPushButton::clicked, this, &PdfButton::click);
    // savedPath_ is read when the link is clicked, so it reveals the latest successful save.
    connect(showInFolder_, &QPushButton::clicked, this, [this] { revealFile(savedPath_); });
    connect(&language_, &Language::changed, this, &PdfButton::retranslate);
    retranslate();
}

void PdfButton::setFileType(const FileFilter& filter, const QString& labelPrefix) {
    filter_ = filter;
    labelPrefix_ = labelPrefix;
    retranslate();
}

// With a guard, save() runs only if the guard calls proceed; a guard that never does leaves every
// state as it was.
void PdfButton::click() {
    if (guard_)
        guard_([this] { save(); });
    else
        save();
}

void PdfButton::save() {
    // Clearing the last path and error hides the old link and message, and busy_ disables the
    // button, so no second click can start while the dialog is open.
    busy_ = true;
    savedPath_.clear();
    error_->clear();
    retranslate();
    std::string bytes;
    try {
        // Built before the dialog: a document that cannot be made opens no dialog.
        bytes = make_();
    } catch (const std::exception& e) {
        // A document that cannot be built ends the click here, which re-enables the button and
        // shows the message.
        return finish({}, qtText(e.what()));
    }
    // The title is asked for now, so the proposed name follows the current language; the filter's
    // first extension is passed along to name the file.
    on(this, saveFile(this, qtText(safeFileName(stdText(title_()), stdText(filter_.extensions.value(0)))),
                      QByteArray::fromStdString(bytes), filter_))
        .always([this](const QFuture<QString>& done) {
            try {
                rethrowFailure(done);
                // A cancelled dialog gives an empty path, so neither the link nor an error is
                // shown.
                finish(done.result(), {});
            } catch (const std::exception& e) {
                finish({}, qtText(e.what()));
            }
        });
}

void PdfButton::finish(const QString& path, const QString& failure) {
    savedPath_ = path;
    error_->setText(failure);
    busy_ = false;
    retranslate();
}

// The label is asked for on every call, so a changed label shows the next time anything calls
// this.
void PdfButton::retranslate() {
    button_->setEnabled(!busy_);
    button_->setText(busy_ ? language_.text("making") : labelPrefix_ + label_());
    showInFolder_->setText(language_.text("showInFolder"));
    showInFolder_->setVisible(!savedPath_.isEmpty());
    error_->setVisible(!error_->text().isEmpty());
}

}  // namespace vb
