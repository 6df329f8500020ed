/*
 * Paints the closed face of a ChoiceBox from two caches. One is a shared pixmap of the frame and
 * arrow, kept in QPixmapCache per size and colour. The other is a QStaticText of the elided
 * current text, kept per widget and laid out again only when its inputs change. The size hint
 * comes from a character count and is cached until a font or style change clears it.
 */
#include "controls/choice_box.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace vb {
namespace {

// The theme's select list, as the style sheet draws the others.
constexpr int kRadius = 6;
constexpr int kTextInset = 9;    // border and padding
constexpr int kArrowWidth = 24;  // the drop-down part
const QColor kMarkColour(0xd9, 0xa4, 0x00);

// The border, background and arrow of a list of this size and these colours, drawn once.
QPixmap face(QSize size, qreal ratio, const QColor& border, qreal borderWidth, const QColor& background,
             const QColor& arrow) {
    // The key holds every input to the drawing: size, pixel ratio, colours and border width. Lists
    // that look the same share one pixmap, and any change gives a different one.
    const QString key = QStringLiteral("vb-choice:%1x%2@%3:%4/%5:%6:%7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(ratio)
                            .arg(border.rgba())
                            .arg(borderWidth)
                            .arg(background.rgba())
                            .arg(arrow.rgba());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    // The pixmap is allocated in device pixels, and the ratio lets the painter below work in
    // logical units.
    pixmap = QPixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(border, borderWidth));
    painter.setBrush(background);
    const qreal half = borderWidth / 2;
    // A pen stroke is centred on the path, so insetting by half the border width keeps the whole
    // stroke inside the pixmap.
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(half, half, -half, -half), kRadius,
                            kRadius);
    // A small chevron, as the down-arrow image of the other lists.
    const QPointF centre(size.width() - kArrowWidth / 2.0 - 1, size.height() / 2.0);
    // The chevron is 8 wide and 4 tall around the centre of the arrow part, pointing down.
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4, -2));
    chevron.lineTo(centre + QPointF(0, 2));
    chevron.lineTo(centre + QPointF(4, -2));
    painter.setPen(QPen(arrow, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
    painter.end();
    // The cache may evict the pixmap later, in which case the next call draws it again.
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

}  // namespace

ChoiceBox::ChoiceBox(int characters, QWidget* parent) : SelectList(parent), characters_(characters) {}

void ChoiceBox::setMarked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    update();
}

QSize ChoiceBox::sizeHint() const {
    // An invalid size means no hint has been computed yet; changeEvent() resets it.
    if (!sizeHint_.isValid()) {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QFontMetrics metrics = fontMetrics();
        // Example: 12 characters with an 8 px 'X' gives 96 px of contents. The style then adds
        // room for the frame and the drop-down part.
        const QSize contents(characters_ * metrics.horizontalAdvance(QLatin1Char('X')), metrics.height());
        sizeHint_ = style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, this);
    }
    return sizeHint_;
}

QSize ChoiceBox::minimumSizeHint() const {
    // The minimum equals the hint, so layouts never shrink the list below its character width.
    return sizeHint();
}

void ChoiceBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        sizeHint_ = QSize();
        // Clearing the source makes the next paint lay out a non-empty text again in the new font.
        faceSource_.clear();
        updateGeometry();
    }
    SelectList::changeEvent(event);
}

void ChoiceBox::paintEvent(QPaintEvent*) {
    const QPalette& colours = palette();
    const bool focused = hasFocus();
    // Marked takes precedence over focus, and focus over the plain Mid border.
    const QColor border = marked_   ? kMarkColour
                          : focused ? colours.color(QPalette::Highlight)
                                    : colours.color(QPalette::Mid);
    QPainter painter(this);
    // The border is 2 px wide only when the list is both marked and focused.
    painter.drawPixmap(0, 0,
                       face(size(), devicePixelRatioF(), border, marked_ && focused ? 2.0 : 1.0,
                            colours.color(QPalette::Base), colours.color(QPalette::PlaceholderText)));

    // Index -1 means nothing is chosen, so the placeholder text is shown in the placeholder
    // colour.
    const bool placeholder = currentIndex() < 0;
    const QString text = placeholder ? placeholderText() : currentText();
    // The text gets only what is left after the left inset and the arrow part.
    const int width = this->width() - kTextInset - kArrowWidth;
    // A font made per paint is looked up in the font database each time: only marked lists
    // need their own.
    QFont bold;
    if (marked_) {
        bold = this->font();
        bold.setBold(true);
    }
    const QFont& font = marked_ ? bold : this->font();
    // The text is laid out again only when it, its available width or its boldness differs from
    // the last layout.
    if (text != faceSource_ || width != faceWidth_ || marked_ != faceBold_) {
        faceSource_ = text;
        faceWidth_ = width;
        faceBold_ = marked_;
        face_.setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
        face_.setTextFormat(Qt::PlainText);
        face_.prepare(QTransform(), font);
    }
    painter.setFont(font);
    painter.setPen(colours.color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                 placeholder ? QPalette::PlaceholderText : QPalette::Text));
    const QSizeF textSize = face_.size();
    // Centred vertically: for a height of 28 and text 16 tall, it is drawn at y = 6.
    painter.drawStaticText(QPointF(kTextInset, (height() - textSize.height()) / 2), face_);
}

}  // namespace vb
