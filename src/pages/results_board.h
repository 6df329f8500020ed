#pragma once
// The big-screen board: the results in type readable across a hall, one page at a time, in a
// full-screen window of its own. It lays out the same pages as the website's board and follows
// every change of the open competition; Esc (or F11 again) leaves it.

#include <QTimer>
#include <QWidget>
#include <vector>

#include "publish/board.h"

namespace vb {

struct AppServices;
class CompetitionSession;

inline constexpr const char* kBoardSecondsKey = "vangbord.boardSeconds";

class ResultsBoard : public QWidget {
    Q_OBJECT
  public:
    // A window of its own; deleted with `parent`.
    ResultsBoard(AppServices& services, CompetitionSession& session, QWidget* parent);

    // The pages as last shown; empty until the board is first shown.
    const std::vector<BoardPage>& pages() const { return pages_; }
    int currentPage() const { return current_; }
    // The body text's height in pixels: 1/30 of the window's height, less on a narrow window.
    int bodyPixels() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void rebuild();
    void next();

    AppServices& services_;
    CompetitionSession& session_;
    std::vector<BoardPage> pages_;
    int current_ = 0;
    QTimer timer_;
};

}  // namespace vb
