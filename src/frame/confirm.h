#pragma once
// The two confirmations of the program. ConfirmBox is the platform's standard OK/Cancel
// message box that guards deleting, replacing and logging out; ConfirmDialog is the
// program's own dialog over the dimmed window, for questions that need a title and a
// confirm label of their own. Neither waits: both return at once and call back.

#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace vb {

class Language;

// Shows `message` in a window-modal OK/Cancel box over `parent`'s window; `onOk` runs only
// when OK is pressed. The box deletes itself when answered.
void ConfirmBox(QWidget* parent, const Language& language, const QString& message,
                std::function<void()> onOk);

class ConfirmDialog : public QWidget {
    Q_OBJECT
  public:
    // Covers `over`'s whole window and dims it; the confirm button has the focus. Cancel and
    // Escape call `onCancel`, the confirm button `onConfirm`; the dialog stays until the
    // caller deletes it.
    ConfirmDialog(QWidget* over, const Language& language, const QString& title, const QString& message,
                  const QString& confirmLabel, std::function<void()> onConfirm,
                  std::function<void()> onCancel);

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    QPushButton* confirm_;
    QPushButton* cancel_;
    std::function<void()> onCancel_;
};

}  // namespace vb
