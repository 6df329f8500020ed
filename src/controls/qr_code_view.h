#pragma once
// A QR code drawn as large as the widget allows, dark on white with its quiet zone whatever
// the theme, so that a phone can read it off the screen. A button: it takes the keyboard
// focus and reports clicks.

#include <QAbstractButton>
#include <QString>

#include "reports/qr_code.h"

namespace vb {

class QrCodeView : public QAbstractButton {
    Q_OBJECT
  public:
    explicit QrCodeView(QWidget* parent = nullptr);

    // The text the code holds; an empty text (or one too long for a code) draws nothing.
    void setCode(const QString& text);
    const QString& code() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QrCode code_;
};

}  // namespace vb
