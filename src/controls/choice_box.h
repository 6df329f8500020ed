#pragma once
// A select list for pages that hold hundreds of them (the draw cards). It is sized from a
// number of characters, never by measuring its entries: measuring builds the popup list and
// lays out every entry, for each list. It paints its closed face itself, from a frame drawn
// once per size and colour and a text laid out once per change: the style sheet strokes the
// rounded border and lays the text out on every paint. Keyboard, popup and accessibility
// are the combo box's own; the wheel is a select list's.

#include <QStaticText>

#include "controls/select_list.h"

namespace vb {

class ChoiceBox : public SelectList {
    Q_OBJECT
  public:
    // Wide enough for `characters` characters; longer entries are shortened with an ellipsis.
    explicit ChoiceBox(int characters, QWidget* parent = nullptr);

    // A marked list has an amber border and bold text (on the draw: a reserve fishes the peg).
    void setMarked(bool marked);
    bool marked() const { return marked_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int characters_;
    bool marked_ = false;
    mutable QSize sizeHint_;
    // The laid-out face text and what it was laid out from.
    QStaticText face_;
    QString faceSource_;
    int faceWidth_ = -1;
    bool faceBold_ = false;
};

}  // namespace vb
