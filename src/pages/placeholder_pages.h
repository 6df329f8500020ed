#pragma once
// A stand-in for the rule-set library page, which is not built yet, so that every navigation
// of the frame leads somewhere: it shows its heading.

#include "frame/app_frame.h"
#include "frame/page_parts.h"

namespace vb {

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
