/*
 * Tests ChoiceBox, a combo box whose size hint comes from the character count given to its
 * constructor and whose marked state paints an amber border. showsColour scans a grabbed image
 * pixel by pixel for one exact colour, so the border check is an exact match rather than a near
 * one.
 */
#include "controls/choice_box.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QTest>

namespace vb {
namespace {

bool showsColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

TEST(ChoiceBox, IsSizedByCharactersWithoutMakingItsListUntilOpened) {
    ChoiceBox few(12);
    few.addItems({"A", "B"});
    ChoiceBox many(12);
    for (int i = 0; i < 300; ++i)
        many.addItem(QStringLiteral("A team with a very long name number %1").arg(i));
    // The hint depends only on the character count: two short entries and 300 long ones give the
    // same size, and 4 characters give a narrower one.
    EXPECT_EQ(few.sizeHint(), many.sizeHint());
    EXPECT_LT(ChoiceBox(4).sizeHint().width(), few.sizeHint().width());
    // Measuring entries or setting a size policy builds the popup list of every selector.
    EXPECT_TRUE(many.findChildren<QAbstractItemView*>().isEmpty());

    // Still a combo box to the keyboard: arrows move the choice.
    many.show();
    many.setFocus();
    QTest::keyClick(&many, Qt::Key_Down);
    EXPECT_EQ(many.currentIndex(), 1);
}

TEST(ChoiceBox, MarkedShowsTheAmberBorder) {
    ChoiceBox box(12);
    box.addItems({"Anna", "Reserve Ben"});
    // Grabbing at the hint size gives every grab the same area, and the first check proves amber
    // is absent before setMarked, so the later match comes from marking.
    box.resize(box.sizeHint());
    const QColor amber(0xd9, 0xa4, 0x00);
    EXPECT_FALSE(showsColour(box.grab().toImage(), amber));
    box.setMarked(true);
    EXPECT_TRUE(box.marked());
    EXPECT_TRUE(showsColour(box.grab().toImage(), amber));
    box.setMarked(false);
    EXPECT_FALSE(showsColour(box.grab().toImage(), amber));
}

}  // namespace
}  // namespace vb
