/*
 * Tests parseNumber and NumberField. NumberField is a line edit that parses each edit and reports
 * every valid value through a callback. It flags text it cannot read as invalid, and on losing
 * focus it rewrites its text from the last good value. FieldWindow puts the field beside a second
 * line edit in an active window, so that type() sends keys to the field and leave() moves the
 * focus away to trigger the rewrite. The options wholeOnly, negativeAllowed and showZero narrow
 * what counts as valid and how zero is shown.
 */
#include "controls/number_field.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <optional>
#include <vector>

namespace vb {
namespace {

TEST(ParseNumber, ReadsWhatUsersType) {
    struct Case {
        const char* text;
        bool negativeAllowed;
        std::optional<double> expected;
    };
    // A comma or a dot is read as the decimal mark, but only one may appear, and blank text reads
    // as zero. Exponents parse, while overflowing values, hex, Infinity and NaN are refused. A
    // minus is refused unless allowed, yet "-0" passes because it reads as zero.
    const Case cases[] = {
        {"12,5", false, 12.5}, {" 2.5 ", false, 2.5},  {"", false, 0.0},        {"   ", false, 0.0},
        {"12,5,0", false, {}}, {"1,5.2", false, {}},   {"-3", false, {}},       {"-3", true, -3.0},
        {"+4", false, 4.0},    {"1e3", false, 1000},   {"2.5E-1", false, 0.25}, {".5", false, 0.5},
        {"5.", false, 5.0},    {"1e999", false, {}},   {"abc", false, {}},      {"1 2", false, {}},
        {"0x10", false, {}},   {"Infinity", true, {}}, {"NaN", true, {}},       {"1e", false, {}},
        {"-0", false, 0.0},    {".", false, {}},       {"-", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseNumber(c.text, c.negativeAllowed), c.expected);
    }
}

// A field in a window of its own with a second field to move the focus to.
struct FieldWindow {
    explicit FieldWindow(double value, NumberField::Options options = {}) {
        // The lambda captures this; the QWidget member makes the struct uncopyable, so that
        // pointer stays valid for the window's life.
        field = new NumberField(
            value, [this](double v) { reported.push_back(v); }, options, &window);
        other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        window.activateWindow();
        // Focus changes, which drive the rewrite on leave, need the window to be active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void type(const char* text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void leave() { other->setFocus(); }

    QWidget window;
    NumberField* field;
    QLineEdit* other;
    std::vector<double> reported;
};

TEST(NumberField, ReportsEveryValidKeystrokeAndRevertsWhenLeftInvalid) {
    FieldWindow w(3);
    EXPECT_EQ(w.field->text(), "3");
    EXPECT_EQ(w.field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // selectAll in type() makes the first key replace the "3", so the reports start at 1 rather
    // than 31.
    w.type("12,5");
    EXPECT_EQ(w.reported, (std::vector<double>{1, 12, 12, 12.5}));  // "12," reads as 12.
    EXPECT_FALSE(w.field->isInvalid());

    QTest::keyClicks(w.field, ",0");
    EXPECT_TRUE(w.field->isInvalid());
    EXPECT_EQ(w.reported.back(), 12.5);  // "12,5," and "12,5,0" report nothing
    EXPECT_EQ(w.reported.size(), 4u);

    // Leaving while invalid drops the bad text and redisplays the last reported value, 12.5, with
    // a dot.
    w.leave();
    EXPECT_EQ(w.field->text(), "12.5");
    EXPECT_FALSE(w.field->isInvalid());
}

TEST(NumberField, ClearingReportsZeroAndShowsZeroOnlyWhenAsked) {
    for (bool showZero : {false, true}) {
        SCOPED_TRACE(showZero);
        // Both modes report 0 on clearing; only the text shown after leaving differs.
        FieldWindow w(7, {.showZero = showZero});
        w.field->setFocus();
        w.field->selectAll();
        QTest::keyClick(w.field, Qt::Key_Backspace);
        EXPECT_EQ(w.reported, std::vector<double>{0});
        w.leave();
        EXPECT_EQ(w.field->text(), showZero ? "0" : "");
    }
}

TEST(NumberField, RefusesWhatItsOptionsForbid) {
    struct Case {
        NumberField::Options options;
        const char* typed;
        bool invalid;
        std::optional<double> lastReported;
    };
    // With wholeOnly, "2" and "2." each report 2 before "2.5" turns invalid. Without
    // negativeAllowed, neither "-" nor "-3" reads, so nothing is reported.
    const Case cases[] = {
        {{.wholeOnly = true}, "2.5", true, 2},  // "2" and "2." were whole
        {{.wholeOnly = true}, "3.0", false, 3},
        {{}, "-3", true, {}},
        {{.negativeAllowed = true}, "-3", false, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FieldWindow w(1, c.options);
        w.type(c.typed);
        EXPECT_EQ(w.field->isInvalid(), c.invalid);
        EXPECT_EQ(w.reported.empty() ? std::nullopt : std::optional(w.reported.back()), c.lastReported);
        w.leave();
        EXPECT_FALSE(w.field->isInvalid());
    }
}

TEST(NumberField, KeepsTypedTextWhileFocusedAndSelectsAllOnFocus) {
    FieldWindow w(2.5);
    w.type("4");
    w.field->setValue(9);  // a change from elsewhere while the user types
    EXPECT_EQ(w.field->text(), "4");
    w.leave();
    // The value set during typing is held back and appears only once the field loses focus.
    EXPECT_EQ(w.field->text(), "9");
    w.field->setValue(0.125);
    EXPECT_EQ(w.field->text(), "0.125");

    w.field->setFocus();
    // QTRY_COMPARE polls, so a selection that arrives after further event processing still counts.
    QTRY_COMPARE(w.field->selectedText(), QString("0.125"));
}

TEST(NumberField, AsksForTheRightKeypad) {
    FieldWindow decimal(0);
    EXPECT_EQ(decimal.field->inputMethodHints(), Qt::ImhFormattedNumbersOnly);
    FieldWindow whole(0, {.wholeOnly = true});
    EXPECT_EQ(whole.field->inputMethodHints(), Qt::ImhDigitsOnly);
}

}  // namespace
}  // namespace vb
