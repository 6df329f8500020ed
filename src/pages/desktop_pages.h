#pragma once
// The pages the frame shows, made on demand for each visit.

#include "frame/app_frame.h"

namespace vb {

class DesktopPages : public PageFactory {
  public:
    DesktopPages(AppServices& services, AppFrame& frame) : services_(services), frame_(frame) {}

    QWidget* loginPage(QWidget* parent) override;
    QWidget* accountBar(QWidget* parent) override;
    QWidget* page(const Page& page, QWidget* parent) override;

  private:
    AppServices& services_;
    AppFrame& frame_;
};

}  // namespace vb
