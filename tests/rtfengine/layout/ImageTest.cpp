// Pictures: decoding, display sizes, placeholders and their effect on lines.
#include "LayoutTestSupport.h"
#include "MetafileBuilder.h"

#include "rtfengine/layout/ImageStore.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kvelo::layout {
namespace {

using namespace testing;

// Encodes with Qt into a buffer and copies the bytes into the shared, immutable vector that a
// picture holds.
TPictureBytes encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

// Solid qRgb(0, 128, 255), the colour that the pixel checks below look for.
QImage sample(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(0, 128, 255));
    return image;
}

TImageObj picture(TPictureKind kind, TPictureBytes bytes) {
    TImageObj image;
    image.Kind = kind;
    image.Bytes = std::move(bytes);
    return image;
}

TEST(Images, PngAndJpegShowAtTheirOwnSizeUnlessTheReaderGaveOne) {
    ImageStore store;
    TImageObj png = picture(TPictureKind::Png, encoded(sample(40, 30), "PNG"));
    // With no display size set, displaySize falls back on the decoded size.
    EXPECT_EQ(store.displaySize(png), QSize(40, 30));
    // An explicit display size overrides the 40 x 30, and imageFor returns the picture scaled to
    // it.
    png.DisplayWidthPx = 80;
    png.DisplayHeightPx = 20;
    EXPECT_EQ(store.displaySize(png), QSize(80, 20));
    const QImage* shown = store.imageFor(&png);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size(), QSize(80, 20));

    TImageObj jpeg = picture(TPictureKind::Jpeg, encoded(sample(16, 8), "JPEG"));
    // ScaleXPercent 50 halves only the width: 16 becomes 8, while the height stays 8.
    jpeg.ScaleXPercent = 50;
    EXPECT_EQ(store.displaySize(jpeg), QSize(8, 8));
}

TEST(Images, ADibWithTheReadersZeroBitsOffsetDecodes) {
    TPictureBytes bmp = encoded(sample(7, 5), "BMP");
    auto bytes = std::make_shared<std::vector<uint8_t>>(*bmp);
    // Bytes 10 to 13 of a BMP file header hold the offset of the pixel data; zeroing them gives
    // the zero offset that the test name describes, and decoding must still find the pixels.
    for (int i = 10; i < 14; ++i)
        (*bytes)[i] = 0;
    const QImage image = decodePicture(picture(TPictureKind::Dib, bytes));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(7, 5));
    EXPECT_EQ(image.pixel(3, 2), qRgb(0, 128, 255));
}

TEST(Images, AMonochromeDdbDecodesFromRawRows) {
    // Raw rows of a 1-bit image, where a set bit shows white and a clear bit black: the high bit
    // of 0xF0 makes (0,0) white, and row 1 starts with a clear bit.
    auto bits = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{0xF0, 0, 0x0F, 0});
    TImageObj ddb = picture(TPictureKind::Ddb, bits);
    ddb.PicW = 8;
    ddb.PicH = 2;
    const QImage image = decodePicture(ddb);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 0));
    // With 100 rows the four bytes run out, and decodePicture returns a null image.
    ddb.PicH = 100; // more rows than bytes
    EXPECT_TRUE(decodePicture(ddb).isNull());
}

TEST(Images, MetafilesAndBadDataGetABoxOfTheirSize) {
    ImageStore store;
    auto junk = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3});
    TImageObj emf = picture(TPictureKind::Emf, junk);
    emf.PicW = 2540; // 0.01 mm: one inch
    emf.PicH = 1270;
    // 2540 and 1270 hundredths of a millimetre are one inch and half an inch, which gives 96 and
    // 48 px; a metafile gets no raster from imageFor.
    EXPECT_EQ(store.displaySize(emf), QSize(96, 48));
    EXPECT_EQ(store.imageFor(&emf), nullptr);

    TImageObj broken = picture(TPictureKind::Png, junk);
    // Bytes that do not decode as PNG give a square with kUnknownSidePx on each side.
    EXPECT_EQ(store.displaySize(broken),
              QSize(ImageStore::kUnknownSidePx, ImageStore::kUnknownSidePx));
    EXPECT_EQ(store.imageFor(&broken), nullptr);

    TImageObj huge = picture(TPictureKind::Wmf, junk);
    huge.DisplayWidthPx = 1000000;
    huge.DisplayHeightPx = 1000000;
    // A requested million pixels is cut down to kMaxSidePx.
    EXPECT_EQ(store.displaySize(huge).width(), ImageStore::kMaxSidePx);
}

// Wraps the bytes in the shared const vector that pictures hold.
TPictureBytes shared(std::vector<uint8_t> bytes) {
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// A metafile whose left half is red: a rectangle over a 100 x 100 window.
std::vector<uint8_t> halfRedWmf() {
    using metafile::testing::WmfBuilder;
    return WmfBuilder()
        .record(0x020B, {0, 0})
        .record(0x020C, {100, 100})
        .record(0x02FC, {0, 0x00FF, 0, 0}) // red solid brush
        .record(0x02FA, {5, 0, 0, 0, 0})   // null pen
        .record(0x012D, {0})
        .record(0x012D, {1})
        .record(0x041B, {100, 50, 0, 0})
        .finish();
}

TEST(Images, MetafilesArePaintedAsVectorsIntoTheirBox) {
    ImageStore store;
    TImageObj wmf = picture(TPictureKind::Wmf, shared(halfRedWmf()));
    wmf.PicW = 2540;
    wmf.PicH = 2540;
    const QSize size = store.displaySize(wmf);
    // One inch square comes out as 96 x 96.
    ASSERT_EQ(size, QSize(96, 96));
    EXPECT_EQ(store.imageFor(&wmf), nullptr); // never rasterised

    QImage page(200, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.scale(2, 2); // a zoomed view: the box is drawn at device resolution
    // paintVector draws through the painter's transform, so the 96 px box fills 192 device pixels.
    EXPECT_TRUE(store.paintVector(&wmf, painter, QRect(QPoint(0, 0), size)));
    painter.end();
    // (40,100) lies in the red left half of the 192 px box, and (150,100) lies in its right half.
    EXPECT_EQ(page.pixel(40, 100), qRgb(255, 0, 0));
    EXPECT_EQ(page.pixel(150, 100), qRgb(255, 255, 255));

    auto junk = shared({1, 2, 3});
    TImageObj broken = picture(TPictureKind::Emf, junk);
    QPainter other(&page);
    // Junk bytes make paintVector report failure.
    EXPECT_FALSE(store.paintVector(&broken, other, QRect(0, 0, 10, 10)));
}

TEST(Images, AnEmfWithoutExtentsTakesItsFrameSize) {
    ImageStore store;
    TImageObj emf =
        picture(TPictureKind::Emf, shared(metafile::testing::EmfBuilder(2540, 1270).finish()));
    // The builder's 2540 x 1270 frame gives the same 96 x 48 as explicit PicW and PicH values.
    EXPECT_EQ(store.displaySize(emf), QSize(96, 48));
}

TEST(Images, AnImageOnTheBaselineRaisesItsLine) {
    LaidOutDocument d(400);
    auto p = makeParagraph({"ab "});
    TImageObj image = picture(TPictureKind::Png, encoded(sample(30, 50), "PNG"));
    image.HSpacePx = 4;
    p->AddImage(image);
    p->AppendText(" cd");
    d.doc.Add(std::move(p));
    const LineBox& line = d.lines(0).at(0);
    // The 50 px image stands on the baseline, so the line grows by the image height plus the
    // descent minus the normal line height.
    EXPECT_EQ(line.extraAbovePx, 50 + kMonoDescentPx - kMonoLinePx);
    EXPECT_EQ(d.layout.heightPx(), 50 + kMonoDescentPx);
    QPoint after;
    // Position 4 follows the image at index 3: 30 px of text, the 30 px image and its 4 px
    // HSpacePx.
    ASSERT_TRUE(d.layout.pointOf(4, after));
    EXPECT_EQ(after.x(), 30 + 30 + 4); // "ab " + image + its space

    QImage canvas(400, 80, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    d.layout.paint(painter, canvas.rect(), {0, 0});
    painter.end();
    // The image starts 2 px after the text, half its HSpacePx, so x 47, y 25 is its centre.
    EXPECT_EQ(canvas.pixel(30 + 2 + 15, 25), qRgb(0, 128, 255));
}

TEST(Images, AnImageWiderThanTheLineStandsAlone) {
    LaidOutDocument d(100);
    auto p = makeParagraph({"ab "});
    p->AddImage(picture(TPictureKind::Png, encoded(sample(150, 10), "PNG")));
    p->AppendText(" cd");
    d.doc.Add(std::move(p));
    ASSERT_EQ(d.lines(0).size(), 3u);
    EXPECT_EQ(d.lines(0)[1].first, 3);
    EXPECT_EQ(d.lines(0)[1].count, 2); // the image and its following space
}

} // namespace
} // namespace kvelo::layout
