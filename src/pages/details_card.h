#pragma once
// The competition details card of the Teams tab: venue, dates, time zone, organisers and
// officials in a card that opens from its summary line. It redraws itself from the open competition on every
// change and changes it only through the session's details edit.

#include <QFrame>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QGridLayout;

namespace vb {

struct AppServices;
struct Competition;
class CompetitionSession;
class SelectList;

class DetailsCard : public QFrame {
    Q_OBJECT
  public:
    DetailsCard(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);

    bool isOpen() const;
    void setOpen(bool open);
    // The last focusable control, after which the page's reading order goes on.
    QWidget* lastControl() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct OfficialRow {
        SelectList* role;
        QLineEdit* name;
        QPushButton* remove;
    };

    void refresh();
    void refreshSummary();
    void rebuildOfficials(std::size_t count);
    void retranslate();
    // The details with `change` made to them, as the edit of `field`.
    void changeDetails(const std::string& field, const std::function<void(Competition&)>& change);
    void storeOrganisers();

    AppServices& services_;
    CompetitionSession& session_;
    QPushButton* toggle_;
    QLabel* summary_;
    QWidget* form_;
    QLabel* venueLabel_;
    QLineEdit* venue_;
    QLabel* datesLabel_;
    QLineEdit* dates_;
    QLabel* timeZoneLabel_;
    SelectList* timeZone_;
    QLabel* organisersLabel_;
    QLineEdit* organisers_;
    QLabel* officialsLabel_;
    QWidget* officialsBox_;
    QGridLayout* officialsGrid_;
    std::vector<OfficialRow> officials_;
    QPushButton* addOfficial_;
    std::vector<std::string> shownOrganisers_;
};

}  // namespace vb
