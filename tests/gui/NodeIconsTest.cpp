/*
 * Tests NodeIcons, a list of pictures addressed by image index. Indexes outside the list give null
 * images, and Append adds a picture at the next index scaled to IconSizePx. NodeIcon builds an
 * icon from a normal and a selected image, with an optional overlay. A bitmap's magenta background
 * is made transparent.
 */
#include "gui/NodeIcons.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace kvelo;

TEST(NodeIcons, EveryNodeKindImageHasAPicture) {
    NodeIcons icons;
    // Indexes 5 and 10 are skipped, so the test does not require a picture for them.
    for (int image :
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})
        EXPECT_FALSE(icons.Image(image).isNull()) << "image " << image;
    EXPECT_TRUE(icons.Image(-1).isNull());
    // Count() is one past the last index, so it behaves like -1.
    EXPECT_TRUE(icons.Image(icons.Count()).isNull());
}

TEST(NodeIcons, AppendedPicturesGetTheNextIndexAtIconSize) {
    NodeIcons icons;
    const int before = icons.Count();
    // A 40×40 picture is scaled down to IconSizePx wide. An empty pixmap is refused with -1 and
    // takes no index.
    QPixmap big(40, 40);
    big.fill(Qt::red);
    EXPECT_EQ(icons.Append(big), before);
    EXPECT_EQ(icons.Image(before).deviceIndependentSize().width(), NodeIcons::IconSizePx);
    EXPECT_EQ(icons.Append(QPixmap()), -1);
}

TEST(NodeIcons, AnOverlayChangesTheIcon) {
    NodeIcons icons;
    QPixmap own(16, 16);
    own.fill(Qt::white);
    const int index = icons.Append(own);
    const QImage plain = icons.NodeIcon(index, index, -1).pixmap(16).toImage();
    // Passing -1 as the third argument means no overlay; overlay 19 must visibly change the
    // 16-pixel rendering.
    const QImage marked = icons.NodeIcon(index, index, 19).pixmap(16).toImage();
    EXPECT_NE(plain, marked);
    // An unknown image gives an empty icon rather than failing.
    EXPECT_TRUE(icons.NodeIcon(99, 99, -1).isNull());
}

TEST(NodeIcons, ABitmapsBackgroundColourBecomesTransparent) {
    // A base's icon as bitmaps carry it: magenta background, no alpha channel.
    QImage bitmap(32, 32, QImage::Format_RGB32);
    // The background is pure magenta (255, 0, 255), with a blue square covering pixels 8 to 23 on
    // both axes.
    bitmap.fill(QColor(255, 0, 255));
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            bitmap.setPixelColor(x, y, Qt::blue);
    NodeIcons icons;
    const QImage shown = icons.Image(icons.Append(QPixmap::fromImage(bitmap))).toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::blue));
    // After scaling, no pixel may stay visible while its red and blue are both above 128, which
    // also rules out blended magenta along the square's edge.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            EXPECT_FALSE(c.alpha() > 0 && c.red() > 128 && c.blue() > 128)
                << "magenta rim at " << x << "," << y;
        }
}
