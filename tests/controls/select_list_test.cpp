#include "controls/select_list.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "accessibility.h"
#include "controls/choice_box.h"
#include "wheel.h"

namespace vb {
namespace {

using test::accessibleNamed;
using test::accessibleWidget;

// A wheel turned over a list while the pointer passes on its way down the page must not
// choose anything: the page scrolls. Only a list the user has focused takes the wheel.
TEST(SelectList, AnUnfocusedWheelScrollsThePageAndAFocusedOneChooses) {
    for (const bool choiceBox : {false, true}) {
        SCOPED_TRACE(choiceBox ? "ChoiceBox" : "SelectList");
        QScrollArea page;
        page.resize(300, 200);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        auto* field = new QLineEdit(content);
        SelectList* list = choiceBox ? new ChoiceBox(12, content) : new SelectList(content);
        list->addItems({"Eerste", "Tweede", "Derde"});
        column->addWidget(field);
        column->addWidget(list);
        column->addSpacing(2000);
        page.setWidget(content);
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        field->setFocus();
        QScrollBar* scroll = page.verticalScrollBar();
        QSignalSpy activated(list, &QComboBox::activated);

        test::turnWheelDown(list);
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(activated.count(), 0);
        EXPECT_FALSE(list->hasFocus());  // the wheel gives no focus
        EXPECT_GT(scroll->value(), 0);

        scroll->setValue(0);
        list->setFocus();
        test::turnWheelDown(list);
        EXPECT_EQ(list->currentIndex(), 1);
        EXPECT_EQ(activated.count(), 1);
        EXPECT_EQ(scroll->value(), 0);
    }
}

// On Linux a screen reader names a select list by the label whose buddy it is, a sibling;
// the list's accessible name there is its value.
TEST(SelectList, ItsSpokenNameIsAnUnseenLabelThatGoesWhereTheListGoes) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* first = new QWidget(&window);
    auto* second = new QWidget(&window);
    column->addWidget(first);
    column->addWidget(second);
    auto* list = new SelectList(first);
    list->addItems({"Anna", "Ben"});
    list->setSpokenName("A3 Span");
    window.show();
    EXPECT_EQ(accessibleWidget(&window, QAccessible::ComboBox, "A3 Span"), list);
    for (QLabel* label : window.findChildren<QLabel*>()) EXPECT_FALSE(label->isVisible());

    list->setSpokenName("A3 Team");
    EXPECT_EQ(accessibleWidget(&window, QAccessible::ComboBox, "A3 Team"), list);
    EXPECT_TRUE(accessibleNamed(&window, QAccessible::ComboBox, "A3 Span").empty());

    list->setParent(second);
    list->show();
    EXPECT_EQ(accessibleWidget(&window, QAccessible::ComboBox, "A3 Team"), list);
    delete list;
    EXPECT_TRUE(window.findChildren<QLabel*>().isEmpty());
}

}  // namespace
}  // namespace vb
