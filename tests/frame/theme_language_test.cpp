/*
 * Tests the settings-backed parts of the frame: Settings under a stale lock file, Theme following
 * the system until the user picks and applying its palette and style sheet to the whole
 * application, Language with its default, stored choice, message texts and dates, and the address
 * check made before opening links. SettingsFile keeps each test's settings.ini in its own
 * temporary folder, and reopen() drops the Settings object and reads the file anew, so a value
 * seen afterwards came from the file. Theme and Language objects are made, used and dropped in
 * turn over one Settings, so what one writes the next must read back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QPalette>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "frame/language.h"
#include "frame/opener.h"
#include "frame/theme.h"

namespace vb {
namespace {

struct SettingsFile {
    QTemporaryDir folder;
    // folder is declared first, so it exists when open() runs in this initialiser.
    std::unique_ptr<Settings> settings = open();
    std::unique_ptr<Settings> open() { return std::make_unique<Settings>(folder.filePath("settings.ini")); }
    // A new start: the settings read back from the file.
    void reopen() {
        // The old object is destroyed before the new one opens the same file, so the two never
        // hold it at once.
        settings.reset();
        settings = open();
    }
};

// A killed process can leave the settings file's lock behind, which Qt takes as stale only
// after 30 s: the choices are there at once and reach the file once the lock is gone.
TEST(Settings, AStaleLockHoldsNoChoiceUp) {
    SettingsFile s;
    const QString lockPath = s.folder.filePath("settings.ini.lock");
    QFile lock(lockPath);
    // An empty lock file, as a killed process leaves behind; it is removed below before the
    // reopen.
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    QElapsedTimer clock;
    clock.start();
    Language(*s.settings).setLang("en");
    Theme(*s.settings, false).set(ThemeName::dark);
    // Both writes together take well under a second, so neither waited for the lock to go stale.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(Language(*s.settings).lang(), "en");
    EXPECT_EQ(Theme(*s.settings, false).current(), ThemeName::dark);

    // With the lock gone, the reopen shows that both choices reached the file.
    ASSERT_TRUE(QFile::remove(lockPath));
    s.reopen();
    EXPECT_EQ(Language(*s.settings).lang(), "en");
    EXPECT_EQ(Theme(*s.settings, false).current(), ThemeName::dark);
}

TEST(Theme, FollowsTheSystemUntilTheUserPicks) {
    SettingsFile s;
    // With nothing stored, the second argument decides: true gives dark here.
    EXPECT_EQ(Theme(*s.settings, true).current(), ThemeName::dark);
    EXPECT_FALSE(s.settings->contains(kThemeKey));  // following the system stores nothing

    Theme(*s.settings, true).set(ThemeName::light);
    s.reopen();
    EXPECT_EQ(Theme(*s.settings, true).current(), ThemeName::light);
    EXPECT_EQ(s.settings->value(kThemeKey).toString(), "light");

    // A stored value other than an exact lowercase name, a capitalised one or an empty one
    // included, counts as no choice, so the second argument decides again.
    for (const char* stored : {"Dark", "blue", ""}) {
        SCOPED_TRACE(stored);
        s.settings->setValue(kThemeKey, stored);
        EXPECT_EQ(Theme(*s.settings, false).current(), ThemeName::light);
        EXPECT_EQ(Theme(*s.settings, true).current(), ThemeName::dark);
    }
}

TEST(Theme, AppliesItsColoursToTheWholeProgram) {
    SettingsFile s;
    Theme theme(*s.settings, false);
    theme.apply();
    // apply() sets both the application palette and its style sheet; with false and nothing stored
    // the theme is light, and these are its colours.
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#f4f6f5"));
    EXPECT_TRUE(qApp->styleSheet().contains("#1f6f4a"));
    EXPECT_FALSE(qApp->styleSheet().contains('@'));  // every colour name was filled in

    // set() applies the new theme at once and emits changed once.
    QSignalSpy changed(&theme, &Theme::changed);
    theme.set(ThemeName::dark);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#141917"));
    EXPECT_TRUE(qApp->styleSheet().contains("#4fb784"));
    EXPECT_EQ(QApplication::font().pixelSize(), 15);
}

TEST(Language, StartsInAfrikaansAndKeepsTheSwitch) {
    SettingsFile s;
    {
        Language language(*s.settings);
        // With no stored choice the language is Afrikaans.
        EXPECT_EQ(language.lang(), "af");
        EXPECT_EQ(language.text("competitions"), "Kompetisies");
        QSignalSpy changed(&language, &Language::changed);
        language.setLang("en");
        // Setting the same language twice emits changed only once.
        language.setLang("en");
        EXPECT_EQ(changed.count(), 1);
        // text() fills named placeholders from the pairs given: here "peg" becomes A7.
        EXPECT_EQ(language.text("filler", {{"peg", "A7"}}), "Filler (repeats peg A7)");
    }
    s.reopen();
    EXPECT_EQ(Language(*s.settings).lang(), "en");
    // An unknown language code falls back to Afrikaans instead of being used.
    s.settings->setValue(kLangKey, "de");
    EXPECT_EQ(Language(*s.settings).lang(), "af");
}

TEST(Language, WritesTimesInTheLanguagesLocale) {
    SettingsFile s;
    Language language(*s.settings);
    // A local time turned into an ISO UTC string with milliseconds; the texts must show it back in
    // local time whatever the machine's zone.
    const QDateTime local(QDate(2025, 3, 1), QTime(9, 5, 7));
    const std::string iso = local.toUTC().toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(language.dateTimeText(iso), "2025-03-01 09:05:07");
    EXPECT_EQ(language.timeOfDayText(iso), "09:05");
    language.setLang("en");
    // English writes the date with slashes, Afrikaans with dashes; the time part is the same in
    // both.
    EXPECT_EQ(language.dateTimeText(iso), "2025/03/01 09:05:07");
    // Text that is no time comes back unchanged.
    EXPECT_EQ(language.dateTimeText("not a time"), "not a time");
}

TEST(Opener, OpensOnlyWebMailAndPhoneAddresses) {
    for (const char* allowed :
         {"https://example.org/c/x", "http://127.0.0.1:8787", "mailto:a@b.c", "tel:+27123"})
        EXPECT_TRUE(isOpenableAddress(allowed)) << allowed;
    // Refused: other schemes, an empty string, a scheme that only starts with http, and an address
    // with a leading space, so the scheme must match exactly from the first character.
    for (const char* refused :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "", "httpx://a", " https://a"})
        EXPECT_FALSE(isOpenableAddress(refused)) << refused;
    // openAddress refuses such an address too and reports it with false.
    EXPECT_FALSE(openAddress("file:///etc/passwd"));
}

}  // namespace
}  // namespace vb
