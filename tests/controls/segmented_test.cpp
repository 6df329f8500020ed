#include "controls/segmented.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "accessibility.h"

namespace vb {
namespace {

using test::accessibleWidget;
using test::doAccessibleAction;

std::vector<bool> checks(const SegmentedControl& control) {
    std::vector<bool> checked;
    for (int i = 0; i < control.count(); ++i) checked.push_back(control.button(i)->isChecked());
    return checked;
}

// A screen reader's Toggle checks a segment without clicking it; it chooses as a click does.
// Nothing unchooses the chosen segment, and a choice made in code is not reported.
TEST(SegmentedControl, ToggleChoosesLikeAClickAndTheChosenSegmentStaysChosen) {
    QWidget window;
    auto* control = new SegmentedControl(&window);
    control->setLabels({"Dag 1", "Dag 2", "Dag 3"});
    window.show();
    QSignalSpy chosen(control, &SegmentedControl::chosen);
    const auto toggle = [&](const char* name) {
        QWidget* segment = accessibleWidget(&window, QAccessible::CheckBox, name);
        EXPECT_TRUE(doAccessibleAction(segment, QAccessibleActionInterface::toggleAction())) << name;
    };

    toggle("Dag 2");
    EXPECT_EQ(control->current(), 1);
    EXPECT_EQ(checks(*control), (std::vector{false, true, false}));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 1);

    toggle("Dag 2");
    QTest::mouseClick(control->button(1), Qt::LeftButton);
    EXPECT_EQ(control->current(), 1);
    EXPECT_EQ(checks(*control), (std::vector{false, true, false}));
    EXPECT_EQ(chosen.count(), 1);

    QTest::mouseClick(control->button(2), Qt::LeftButton);
    EXPECT_EQ(control->current(), 2);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toInt(), 2);

    control->setCurrent(0);
    EXPECT_EQ(checks(*control), (std::vector{true, false, false}));
    control->setLabels({"Day 1", "Day 2", "Day 3"});  // a language switch keeps the choice
    EXPECT_EQ(checks(*control), (std::vector{true, false, false}));
    EXPECT_EQ(chosen.count(), 2);
}

}  // namespace
}  // namespace vb
