#pragma once
// The page of one competition: loads the record (downloading it when it is only on the
// website), shows the toolbar with the publish panel and the saving state, and one of the
// five tabs. The open competition itself — the record, its results, the change operations
// and the saving — is the CompetitionState every tab is given.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "frame/app_services.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vb {

class CompetitionState;
class PublishPanel;

enum class CompetitionTab { teams, draw, scoreCards, results, rules };

class CompetitionPage : public QWidget {
    Q_OBJECT
  public:
    CompetitionPage(AppServices& services, std::string id, std::function<void()> back,
                    QWidget* parent = nullptr);
    // Carries out a waiting save.
    ~CompetitionPage() override;

    CompetitionState& state() { return *state_; }
    CompetitionTab currentTab() const { return tab_; }
    QWidget* tabWidget() const { return tabWidget_; }
    void showTab(CompetitionTab tab);

  private:
    enum class Status { loading, downloading, downloadFailed, open };

    void load();
    void setStatus(Status status);
    void opened();
    void updateHeading();
    void updateSaving();
    void retranslate();

    AppServices& services_;
    std::function<void()> back_;
    std::unique_ptr<CompetitionState> state_;
    Status status_ = Status::loading;
    CompetitionTab tab_ = CompetitionTab::teams;

    QWidget* content_;  // everything shown; goes before the state it refers to
    QPushButton* backButton_;
    QLabel* heading_;
    QLabel* section_;
    QLabel* statusNote_;
    PublishPanel* publish_ = nullptr;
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
