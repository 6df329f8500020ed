#pragma once
// Stand-ins for the pages that are not built yet, so that every navigation of the frame
// leads somewhere: the competition page shows the competition's name (downloading it first
// when it is only on the website) and Back; the rule-set library shows its heading.

#include <optional>
#include <string>

#include "frame/app_frame.h"
#include "frame/page_parts.h"

class QPushButton;

namespace vb {

class CompetitionPlaceholderPage : public ScrollPage {
    Q_OBJECT
  public:
    CompetitionPlaceholderPage(AppServices& services, std::string id, std::function<void()> back,
                               QWidget* parent = nullptr);

  private:
    void load();
    void retranslate();

    AppServices& services_;
    std::string id_;
    std::optional<std::string> name_;
    const char* state_ = nullptr;  // downloading or downloadFailed while there is no name
    QPushButton* back_;
    QLabel* heading_;
    QLabel* note_;
};

class RuleSetsPlaceholderPage : public ScrollPage {
    Q_OBJECT
  public:
    explicit RuleSetsPlaceholderPage(AppServices& services, QWidget* parent = nullptr);

  private:
    void retranslate();

    AppServices& services_;
    QLabel* heading_;
    QLabel* hint_;
};

}  // namespace vb
