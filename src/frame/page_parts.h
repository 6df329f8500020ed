#pragma once
// The building blocks every page is laid out with, so that spacing, widths and the card
// look are the same everywhere.

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <exception>

class QPushButton;
class QVBoxLayout;

namespace vb {

// A page whose body scrolls. The content column is at most `maxWidth` wide and centred.
class ScrollPage : public QScrollArea {
  public:
    explicit ScrollPage(QWidget* parent = nullptr, int maxWidth = 960);
    QVBoxLayout* body() const { return body_; }

  private:
    QVBoxLayout* body_;
};

// A card with a vertical layout (QFrame::layout()).
QFrame* makeCard(QWidget* parent);
// A button with the pointing hand and a style role of theme.qss (primary, danger, link, …)
// or none.
QPushButton* makeButton(QWidget* parent, const char* role = nullptr);
// The message of a failure, for showing beside what failed.
QString failureText(std::exception_ptr failure);
// A label with a style role of theme.qss (heading, title, muted, error, badge, …) or none;
// wrapping labels are for sentences.
QLabel* makeLabel(QWidget* parent, const char* role = nullptr, bool wrap = false);

// Takes a widget off its page at once (out of the layout, the focus chain and findChild) and
// deletes it later, so it may be the button whose signal is being handled.
void discardWidget(QWidget* widget);

}  // namespace vb
