#pragma once
// The update controls: the install button the banner and the settings page's card share, and
// the banner under the top bar that offers a newer version once per start.

#include <QPushButton>
#include <QWidget>
#include <optional>

#include "sync/updater.h"

class QLabel;

namespace vb {

class Language;

// Installs one update and shows how far it has come: "Install and restart", or while
// installing "Installing…" (length unknown) or "Installing 25%". Disabled while installing.
class InstallButton : public QPushButton {
    Q_OBJECT
  public:
    InstallButton(Updater& updater, Language& language, QWidget* parent = nullptr);

    // Absent: not installing; nullopt inside: installing, the fraction unknown.
    using State = std::optional<std::optional<double>>;
    static QString label(const Language& language, const State& progress);

    void setUpdate(const UpdateInfo& update) { update_ = update; }
    bool installing() const { return progress_.has_value(); }
    // The message of the last failed installation, empty when there was none.
    const QString& error() const { return error_; }

  Q_SIGNALS:
    // Installing began or ended, or the fraction moved.
    void stateChanged();

  private:
    void install();
    void retranslate();

    Updater& updater_;
    Language& language_;
    UpdateInfo update_;
    State progress_;
    QString error_;
};

// Hidden unless the check at start found a newer version and Later has not been pressed.
// Without an install of its own (a system package) it only tells, with no install button.
class UpdateBanner : public QWidget {
    Q_OBJECT
  public:
    UpdateBanner(Updater& updater, Language& language, QWidget* parent = nullptr);

  private:
    void refresh();

    Updater& updater_;
    Language& language_;
    std::optional<UpdateInfo> update_;
    bool dismissed_ = false;

    QLabel* text_;
    QLabel* notes_;
    QLabel* failed_;
    InstallButton* install_;
    QPushButton* later_;
};

}  // namespace vb
