#pragma once
// The one control that offers a document to save, a PDF unless told otherwise: "PDF: " and the
// document's name. A click builds the document, asks where to save it and writes it; then
// "Show in folder" is offered beside it, or the error is shown when building or writing failed.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "frame/save_file.h"

class QLabel;
class QPushButton;

namespace vb {

class Language;

class PdfButton : public QWidget {
    Q_OBJECT
  public:
    enum class Style { secondary, primary };
    // Label and title are asked for when shown and when clicked, so both follow a language
    // switch; the title becomes the proposed file name. `make` returns the PDF bytes.
    PdfButton(const Language& language, std::function<QString()> label, std::function<QString()> title,
              std::function<std::string()> make, Style style = Style::secondary, QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }
    // Another kind of file than PDF: the filter of the save dialog (its first extension names the
    // file) and what the label starts with instead of "PDF: ".
    void setFileType(const FileFilter& filter, const QString& labelPrefix);
    // Asked before each click goes ahead: it calls `proceed` (at once or after a question) or not.
    using Guard = std::function<void(std::function<void()> proceed)>;
    void setGuard(Guard guard) { guard_ = std::move(guard); }
    // Asks for the label again: the language or what the label names changed.
    void retranslate();

  private:
    void click();
    void save();
    // Ends a click: the saved path (empty when cancelled or failed) or the failure's message.
    void finish(const QString& path, const QString& failure);

    const Language& language_;
    std::function<QString()> label_;
    std::function<QString()> title_;
    std::function<std::string()> make_;
    FileFilter filter_{QStringLiteral("PDF"), {QStringLiteral("pdf")}};
    QString labelPrefix_ = QStringLiteral("PDF: ");
    Guard guard_;
    bool busy_ = false;
    QString savedPath_;
    QPushButton* button_;
    QPushButton* showInFolder_;
    QLabel* error_;
};

}  // namespace vb
