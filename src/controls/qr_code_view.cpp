/*
 * setCode() encodes the text into code_ once. paintEvent() then draws its modules in a white
 * square centred in the widget, with a quiet zone and a focus frame when focused.
 */
#include "controls/qr_code_view.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "frame/language.h"

namespace vb {
namespace {

// The quiet zone is four modules wide on each side and is counted when sizing a module.
constexpr int kQuietModules = 4;

}  // namespace

QrCodeView::QrCodeView(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void QrCodeView::setCode(const QString& text) {
    if (text == text_) return;
    text_ = text;
    try {
        // If qrCode() throws invalid_argument, the code is left empty and only the white square is
        // drawn.
        code_ = text.isEmpty() ? QrCode{} : qrCode(stdText(text));
    } catch (const std::invalid_argument&) {
        code_ = {};
    }
    update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The largest square that fits, centred along the longer side.
    const int side = std::min(width(), height());
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    painter.fillRect(square, Qt::white);
    if (code_.size > 0) {
        // Whole pixels per module keep the edges sharp, what is left over widens the quiet zone; a
        // glimpse with less than a pixel a module is only scaled down to fit.
        const int modules = code_.size + 2 * kQuietModules;
        // Example: side 200 and a 25-module code give 33 modules, so floor(6.06) = 6 px each. The
        // code takes 150 px, leaving a 25 px margin instead of 24.
        const double module = side >= modules ? std::floor(double(side) / modules) : double(side) / modules;
        // The code is centred in the square, so any spare pixels widen the quiet zone evenly.
        const double offset = (side - module * code_.size) / 2;
        const QPointF origin = QPointF(square.topLeft()) + QPointF(offset, offset);
        for (int y = 0; y < code_.size; ++y)
            for (int x = 0; x < code_.size; ++x)
                if (code_.dark(x, y))
                    painter.fillRect(QRectF(origin.x() + x * module, origin.y() + y * module, module, module),
                                     Qt::black);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = square;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

}  // namespace vb
