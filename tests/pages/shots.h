#pragma once
// Test-only: saves widgets as PNG files named <theme>-<lang>-<name>.png in
// $VB_SCREENSHOTS_DIR, for vb_screenshots (scripts/screenshots). Each page's scenes are a
// TEST of their own in a screenshots_*.cpp file of that program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "frame/theme.h"

namespace vb::test {

class Shots {
  public:
    Shots(ThemeName theme, const char* lang)
        : prefix_(QString("%1-%2-").arg(theme == ThemeName::dark ? "dark" : "light", lang)) {
        QDir().mkpath(folder());
    }
    static QString folder() { return qEnvironmentVariable("VB_SCREENSHOTS_DIR", "screenshots"); }
    // After the events the last change posted (layouts, shows, deletions) are handled.
    void take(QWidget* widget, const char* name) {
        for (int round = 0; round < 3; ++round) QApplication::processEvents();
        takeNow(widget, name);
    }
    // Without turning the event loop, for a state that lasts only until it turns again.
    void takeNow(QWidget* widget, const char* name) {
        ASSERT_TRUE(widget->grab().save(QDir(folder()).filePath(prefix_ + name + ".png")));
    }

  private:
    QString prefix_;
};

}  // namespace vb::test
