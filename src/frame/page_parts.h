#pragma once
// The building blocks every page is laid out with, so that spacing, widths and the card
// look are the same everywhere.

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <exception>
#include <string>

class QLineEdit;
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
// A button drawn as a link, with this object name unless none is given.
QPushButton* makeLink(QWidget* parent, const QString& objectName = {});
// The message of a failure, for showing beside what failed.
QString failureText(std::exception_ptr failure);
// A label with a style role of theme.qss (heading, title, muted, error, badge, …) or none;
// wrapping labels are for sentences.
QLabel* makeLabel(QWidget* parent, const char* role = nullptr, bool wrap = false);

// Shows `shown`, the stored text `stored` as the field displays it. A field in which the user
// is typing what is stored is left alone; any other, focused or not, shows the record. A long
// text shows from its start.
void showText(QLineEdit* field, const std::string& stored, const QString& shown);
// The same for a field that shows the stored text as it is.
void showText(QLineEdit* field, const std::string& stored);

// Takes a widget off its page at once (out of the layout, the focus chain and findChild) and
// deletes it later, so it may be the button whose signal is being handled.
void discardWidget(QWidget* widget);

}  // namespace vb
