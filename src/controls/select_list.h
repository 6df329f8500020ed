#pragma once
// The select list of every page. Pages scroll under the pointer: a wheel turned over a list
// scrolls the page unless the list has the keyboard focus, and turning it never gives the list
// the focus, so passing over a draw card cannot swap two pegs.

#include <QComboBox>
#include <QPointer>

class QLabel;

namespace vb {

class SelectList : public QComboBox {
    Q_OBJECT
  public:
    explicit SelectList(QWidget* parent = nullptr);
    ~SelectList() override;

    // Names a list that has no visible label. Qt on Linux reads a select list's name only
    // from a label beside it whose buddy it is (its accessible name is its value), so the list
    // gets an unseen one, which goes where the list goes; elsewhere the accessible name serves.
    void setSpokenName(const QString& name);

  protected:
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QPointer<QLabel> nameLabel_;
};

}  // namespace vb
