#pragma once
// The page of one competition: loads the record (downloading it when it is only on the
// website), shows the toolbar with the publish panel, undo and redo and the saving state, and
// one of the five tabs. The open competition itself — the record, its results, the edits and
// the saving — is the CompetitionSession every tab is given.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "frame/app_frame.h"
#include "frame/app_services.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vb {

class CompetitionSession;
class PublishPanel;

enum class CompetitionTab { teams, draw, scoreCards, results, rules };

class CompetitionPage : public QWidget, public LeavingPage {
    Q_OBJECT
  public:
    CompetitionPage(AppServices& services, std::string id, std::function<void()> back,
                    QWidget* parent = nullptr);
    // Hands waiting edits to the sync engine.
    ~CompetitionPage() override;

    CompetitionSession& session() { return *session_; }
    // After a failed save, tries once more and asks before the edits that could not be saved
    // are dropped.
    void askToLeave(std::function<void()> leave) override;
    CompetitionTab currentTab() const { return tab_; }
    QWidget* tabWidget() const { return tabWidget_; }
    void showTab(CompetitionTab tab);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Status { loading, downloading, downloadFailed, open };

    void load();
    void setStatus(Status status);
    void opened();
    void updateHeading();
    void updateSaving();
    void updateUndo();
    // Undo or redo, after asking when it would replace what another scorer entered.
    void takeBack(bool undoing);
    void retranslate();

    AppServices& services_;
    std::function<void()> back_;
    std::unique_ptr<CompetitionSession> session_;
    Status status_ = Status::loading;
    CompetitionTab tab_ = CompetitionTab::teams;

    QWidget* content_;  // everything shown; goes before the session it refers to
    QPushButton* backButton_;
    QLabel* heading_;
    QLabel* section_;
    QLabel* statusNote_;
    PublishPanel* publish_ = nullptr;
    QPushButton* undo_;
    QPushButton* redo_;
    QLabel* saving_;
    QLabel* readOnlyNote_;
    QWidget* tabBar_;
    std::array<QPushButton*, 5> tabButtons_{};
    QStackedWidget* tabStack_;
    // One scrolling area per tab made so far (each keeps its place); the Draw tab's goes when
    // another tab is chosen.
    std::array<QScrollArea*, 5> tabAreas_{};
    QWidget* tabWidget_ = nullptr;
};

}  // namespace vb
