#pragma once
// The publish controls of the competition page's toolbar: publish or update the results on
// the website, and while published the time, Copy link, Open, Remove from website and the QR
// code of the page.
// Failures show beside the controls and change nothing.

#include <QWidget>
#include <exception>
#include <string>

class QLabel;
class QPushButton;

namespace vb {

struct AppServices;
class CompetitionSession;
class Language;
class QrCodeView;

// The text of a failed publish request: the message of its key, for publishServer followed
// by the detail in parentheses; other failures their own text.
QString publishFailureText(const Language& language, std::exception_ptr failure);

class PublishPanel : public QWidget {
    Q_OBJECT
  public:
    PublishPanel(AppServices& services, CompetitionSession& session, QWidget* parent = nullptr);

  private:
    void publish();
    void askUnpublish();
    void unpublish();
    void copyLink();
    void openPage();
    // The code large, to hold up at the weigh-in.
    void showCodeLarge();
    // The page address of the stored slug.
    QString address() const;
    void setNote(const QString& key, const QString& failure = {});
    void update();

    AppServices& services_;
    CompetitionSession& session_;
    bool busy_ = false;
    QString noteKey_;  // a message key, or empty with the failure text in failure_
    QString failure_;

    QPushButton* publish_;
    QLabel* publishedAt_;
    QPushButton* copyLink_;
    QPushButton* open_;
    QPushButton* unpublish_;
    QrCodeView* code_;
    QLabel* note_;
};

}  // namespace vb
