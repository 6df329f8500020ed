#pragma once
// The Draw tab: making, redoing and adjusting the peg draw. It shows one day at a time,
// zone by zone; every action is a named edit of the open competition. The undo of the last
// new draw lives as long as the tab.

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "draw/draw_engine.h"
#include "session/edits.h"
#include "session/competition_session.h"
#include "reports/report_document.h"

class QLabel;
class QPushButton;
class QStringListModel;
class QVBoxLayout;

namespace vb {

struct AppServices;
class CardFlow;
class ConfirmDialog;
class DrawZoneCard;
class PdfButton;
class SegmentedControl;

class DrawTab : public QWidget {
    Q_OBJECT
  public:
    DrawTab(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);
    ~DrawTab() override;

    int selectedDay() const { return day_; }

  private:
    Translate translator() const;
    void refresh();
    void refreshTeams();
    // What the cards' rows were last shown with beyond their own team and slot: while it
    // stays the same, only rows whose team or slot changed are updated.
    struct CardsContext {
        std::vector<Team> teams;
        std::vector<Angler> anglers;
        RuleSet rules;
        int day = 0;
        std::optional<OrderedMap<std::string>> substitutes;
        std::string lang;

        bool operator==(const CardsContext&) const = default;
    };

    void refreshCards();
    void orderFocus();
    void chooseDay(int index);
    void pressDraw();
    void draw();
    void undo();
    void closeConfirmation();
    void hand(const Edit& edit);

    AppServices& services_;
    CompetitionSession& session_;
    int day_ = 1;
    std::vector<int> days_;               // the day numbers the selector shows
    std::optional<DrawOrder> undoOrder_;  // what "Undo draw" goes back to

    QPushButton* drawButton_;
    QPushButton* undoButton_;
    SegmentedControl* daySelector_;
    QWidget* pdfs_;
    PdfButton* dayPdf_;
    int labelledDay_ = 0;  // the day the day document's label names
    PdfButton* allDaysPdf_;
    QLabel* hint_;
    QVBoxLayout* warnings_;
    std::vector<QLabel*> problems_;
    QLabel* notDrawn_;
    QLabel* noDraw_;
    QWidget* cardArea_;
    CardFlow* cardFlow_;
    std::vector<DrawZoneCard*> cards_;
    std::optional<CardsContext> cardsShownWith_;
    QStringListModel* teamNames_;
    QPointer<ConfirmDialog> confirmation_;
};

}  // namespace vb
