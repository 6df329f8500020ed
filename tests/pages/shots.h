#pragma once
// Test-only: saves widgets as PNG files named <theme>-<lang>-<name>.png in
// $VB_SCREENSHOTS_DIR, for vb_screenshots (scripts/screenshots). Each page's scenes are a
// TEST of their own in a screenshots_*.cpp file of that program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>

#include "frame/language.h"
#include "frame/theme.h"
#include "program_fixture.h"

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

// Runs `scenes(theme, lang, shots)` for both themes in both languages.
template <class Scenes>
void eachLook(Scenes scenes) {
    for (ThemeName theme : {ThemeName::light, ThemeName::dark})
        for (const char* lang : {"af", "en"}) {
            SCOPED_TRACE(lang);
            Shots shots(theme, lang);
            scenes(theme, lang, shots);
        }
}

// Gives a scene's program its look and logs it in.
inline void logInWithLook(ProgramFixture& app, ThemeName theme, const char* lang, const std::string& user,
                          const std::string& password, const std::string& site) {
    app.services().theme.set(theme);
    app.services().language.setLang(lang);
    app.logIn(user, password, site);
}

}  // namespace vb::test
