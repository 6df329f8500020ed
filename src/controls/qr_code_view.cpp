#include "controls/qr_code_view.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <stdexcept>

#include "frame/language.h"

namespace vb {
namespace {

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
        code_ = text.isEmpty() ? QrCode{} : qrCode(stdText(text));
    } catch (const std::invalid_argument&) {
        code_ = {};
    }
    update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int side = std::min(width(), height());
    const QRect square((width() - side) / 2, (height() - side) / 2, side, side);
    painter.fillRect(square, Qt::white);
    if (code_.size > 0) {
        // Whole pixels per module keep the edges sharp; what is left over widens the quiet zone.
        const int module = std::max(1, side / (code_.size + 2 * kQuietModules));
        const int offset = (side - module * code_.size) / 2;
        const QPoint origin = square.topLeft() + QPoint(offset, offset);
        for (int y = 0; y < code_.size; ++y)
            for (int x = 0; x < code_.size; ++x)
                if (code_.dark(x, y))
                    painter.fillRect(origin.x() + x * module, origin.y() + y * module, module, module,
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
