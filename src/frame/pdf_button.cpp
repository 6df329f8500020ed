#include "frame/pdf_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <exception>

#include "frame/language.h"
#include "frame/save_file.h"
#include "frame/theme.h"
#include "reports/safe_file_name.h"

namespace vb {

PdfButton::PdfButton(const Language& language, std::function<QString()> label, std::function<QString()> title,
                     std::function<std::string()> make, Style style, QWidget* parent)
    : QWidget(parent),
      language_(language),
      label_(std::move(label)),
      title_(std::move(title)),
      make_(std::move(make)),
      button_(new QPushButton(this)),
      showInFolder_(new QPushButton(this)),
      error_(new QLabel(this)) {
    if (style == Style::primary) setStyleRole(button_, "primary");
    setStyleRole(showInFolder_, "link");
    setStyleRole(showInFolder_, "small");
    showInFolder_->setCursor(Qt::PointingHandCursor);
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
    connect(showInFolder_, &QPushButton::clicked, this, [this] { revealFile(savedPath_); });
    connect(&language_, &Language::changed, this, &PdfButton::retranslate);
    retranslate();
}

void PdfButton::click() {
    busy_ = true;
    savedPath_.clear();
    error_->clear();
    retranslate();
    QString path;
    QString failure;
    // The page may go away while the save dialog is open.
    const QPointer<PdfButton> self(this);
    try {
        // Built before the dialog: a document that cannot be made opens no dialog.
        const std::string bytes = make_();
        path = saveFile(this, qtText(safeFileName(stdText(title_()), "pdf")), QByteArray::fromStdString(bytes),
                        FileFilter{QStringLiteral("PDF"), {QStringLiteral("pdf")}});
    } catch (const std::exception& e) {
        failure = qtText(e.what());
    }
    if (!self) return;
    savedPath_ = path;
    error_->setText(failure);
    busy_ = false;
    retranslate();
}

void PdfButton::retranslate() {
    button_->setEnabled(!busy_);
    button_->setText(busy_ ? language_.text("making") : QStringLiteral("PDF: ") + label_());
    showInFolder_->setText(language_.text("showInFolder"));
    showInFolder_->setVisible(!savedPath_.isEmpty());
    error_->setVisible(!error_->text().isEmpty());
}

}  // namespace vb
