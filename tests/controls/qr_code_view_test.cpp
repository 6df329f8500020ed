#include "controls/qr_code_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/qr_reader.h"

namespace vb {
namespace {

// What zbarimg reads off the picture, as a phone's camera would off the screen.
std::string readOff(const QImage& image) {
    QTemporaryDir folder;
    const QString png = folder.filePath("code.png");
    EXPECT_TRUE(image.save(png));
    return test::qrCodesIn(png.toStdString());
}

bool white(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == Qt::white;
}

// A long slug makes a code of many modules: at every size it stays inside the widget with white
// around it, and from a few pixels a module on it reads back whole.
TEST(QrCodeView, FitsAnySizeAndReadsBackOnceLargeEnough) {
    const QString address = "https://uitslae.example.org/c/" + QString(60, 'k') + "-1a2b3c4d";
    const struct {
        int width, height;
        bool readable;
    } sizes[] = {{34, 34, false}, {60, 40, false}, {200, 200, true}, {480, 300, true}, {560, 560, true}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        QrCodeView view;
        view.setCode(address);
        view.resize(size.width, size.height);
        const QImage image = view.grab().toImage();
        const int side = std::min(size.width, size.height);
        const int left = (size.width - side) / 2, top = (size.height - side) / 2;
        // The code is a white square as large as fits, centred; its dark modules lie inside it,
        // centred, with white all around them.
        int minX = size.width, minY = size.height, maxX = -1, maxY = -1;
        for (int y = top; y < top + side; ++y)
            for (int x = left; x < left + side; ++x)
                if (!white(image, x, y)) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0) << "nothing drawn";
        EXPECT_GT(minX, left);
        EXPECT_GT(minY, top);
        EXPECT_LT(maxX, left + side - 1);
        EXPECT_LT(maxY, top + side - 1);
        EXPECT_LE(std::abs((minX - left) - (left + side - 1 - maxX)), 1);
        EXPECT_LE(std::abs((minY - top) - (top + side - 1 - maxY)), 1);
        if (size.readable) {
            EXPECT_EQ(readOff(image), address.toStdString() + "\n");
        }
    }
}

TEST(QrCodeView, AnEmptyOrImpossibleTextDrawsABlankSquare) {
    for (const QString& text : {QString(), QString(4000, 'a')}) {
        QrCodeView view;
        view.setCode("http://127.0.0.1:8787/c/x");
        view.setCode(text);
        EXPECT_EQ(view.code(), text);
        view.resize(100, 100);
        const QImage image = view.grab().toImage();
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 100; x += 7) ASSERT_TRUE(white(image, x, y)) << x << "," << y;
    }
}

}  // namespace
}  // namespace vb
