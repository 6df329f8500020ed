#pragma once
// The main window: the app bar (brand, account bar and navigation while logged in, theme
// and language switches) over the main area, which holds exactly one page. Without a
// session the main area shows only the log-in page.

#include <QMainWindow>
#include <functional>
#include <string>

#include "frame/app_services.h"

class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace vb {

// The page of the main area. It lives only in memory; every start begins at home.
struct Page {
    enum class Kind { home, competition, ruleSets, settings };
    Kind kind = Kind::home;
    std::string competitionId;  // kind competition only

    bool operator==(const Page&) const = default;
};

// Makes the widgets the frame shows, inside `parent`; the frame owns what it gets. A widget
// made in place takes the style sheet once; moved in later, all its children take it again.
class PageFactory {
  public:
    virtual ~PageFactory() = default;
    virtual QWidget* loginPage(QWidget* parent) = 0;
    virtual QWidget* accountBar(QWidget* parent) = 0;
    virtual QWidget* page(const Page& page, QWidget* parent) = 0;
};

// A page that has to finish something before it goes, such as edits not yet saved. The frame
// asks it before another page replaces it and before the window closes.
class LeavingPage {
  public:
    virtual ~LeavingPage() = default;
    // Calls `leave` once the page may go; not at all when the user chose to stay.
    virtual void askToLeave(std::function<void()> leave) = 0;
};

class AppFrame : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr QSize kStartSize{1280, 800};
    static constexpr QSize kMinimumSize{1024, 700};

    explicit AppFrame(AppServices& services, QWidget* parent = nullptr);

    // Reads the stored session and then shows the first page. Before that the main area
    // stays empty, so a stored session never flashes the log-in page.
    void start(PageFactory& pages);

    // Replaces the page (there is no history). Shown at once while logged in, else after
    // the next log-in.
    void navigate(const Page& page);
    const Page& page() const { return page_; }
    // The widget in the main area (the log-in page while logged out), or nullptr before start.
    QWidget* mainWidget() const { return main_; }
    QWidget* accountBar() const { return accountBar_; }
    // Ends the page at once (the program is ending): what a page does on leaving, such as a
    // waiting save, it does as it is destroyed.
    void closePage();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void onSessionChanged();
    void showForSession();
    void showMainWidget(QWidget* widget);
    void setAccountBar(QWidget* bar);
    // Texts in the current language, and the switches showing the current choices.
    void retranslate();
    void updateLinks();

    AppServices& services_;
    PageFactory* pages_ = nullptr;
    Page page_;
    bool started_ = false;   // the stored session has been read
    bool loggedIn_ = false;  // what the main area shows: pages or the log-in page
    bool mayClose_ = false;  // the page agreed to the window closing

    QHBoxLayout* barLayout_;
    QPushButton* brand_;
    QPushButton* ruleSetsLink_;
    QPushButton* settingsLink_;
    QPushButton* lightButton_;
    QPushButton* darkButton_;
    QPushButton* af_;
    QPushButton* en_;
    QVBoxLayout* mainLayout_;
    QWidget* accountBar_ = nullptr;
    QWidget* main_ = nullptr;
};

}  // namespace vb
