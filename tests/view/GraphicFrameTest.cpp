// The picture frame: zoom and fit modes, quarter turns, hand scrolling,
// metafiles (drawn, or a placeholder when they do not play) and saving the
// loaded bytes unchanged.
#include "view/GraphicFrame.h"
#include "gui/ImageView.h"
#include "metafile/MetafileBuilder.h"
#include "platform/Streams.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kvelo;

namespace {

// Encodes the image into an in-memory buffer. If Qt cannot write the format the result is empty,
// which the caller treats as a skip.
std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// The single red pixel at the top left marks orientation, so rotation tests can see where that
// corner ended up.
QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setPixel(0, 0, qRgb(255, 0, 0)); // top left is red
    return image;
}

class GraphicFrameTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the frame exists before viewer and view are bound
    // to its parts.
    TGraphicFrame frame{nullptr};
    IViewer& viewer = frame.Viewer();
    ImageView& view = frame.ImgView();

    void SetUp() override {
        // The frame is given a real size and shown, since fit modes and scroll bars depend on the
        // viewport's dimensions.
        frame.resize(840, 620);
        frame.show();
    }
    // The body is rewound before loading. The name "1050" is what DocName reports later.
    void load(const std::string& bytes) {
        TMemoryStream body;
        body.WriteBytes(bytes);
        body.SetPosition(0);
        viewer.LoadDocument("1050", body);
    }
};

TEST_F(GraphicFrameTest, EveryBitmapFormatShowsAndSavesItsOwnBytes) {
    for (const char* format : {"PNG", "BMP", "JPEG", "GIF"}) {
        const std::string bytes = encoded(picture(30, 20), format);
        if (bytes.empty()) continue; // a Qt build without that writer
        load(bytes);
        EXPECT_EQ(view.Image().size(), QSize(30, 20)) << format;
        TMemoryStream saved;
        viewer.SaveToStream(saved, true, true, true);
        // Saving must give back the exact loaded bytes, not a re-encoding of the decoded picture.
        EXPECT_EQ(std::string(saved.Bytes().begin(), saved.Bytes().end()), bytes) << format;
    }
}

TEST_F(GraphicFrameTest, ZoomStepsMultiplyTheScale) {
    load(encoded(picture(100, 100), "PNG"));
    frame.actZoomInExecute();
    frame.actZoomInExecute();
    // Each zoom-in multiplies by 1.5 (1 to 1.5 to 2.25), while zoom-out halves here (2.25 to
    // 1.125). Actual size resets to 1.
    EXPECT_DOUBLE_EQ(view.Scale(), 2.25);
    frame.actZoomOutExecute();
    EXPECT_DOUBLE_EQ(view.Scale(), 1.125);
    frame.actActualSizeExecute();
    EXPECT_DOUBLE_EQ(view.Scale(), 1.0);
}

TEST_F(GraphicFrameTest, FitModesFollowTheViewSize) {
    load(encoded(picture(400, 100), "PNG"));
    frame.actFitWidthExecute();
    // Fit width divides the viewport width, less the scroll bar, by the picture's 400-pixel width.
    // Fit height uses the full viewport height over 100.
    EXPECT_DOUBLE_EQ(view.Scale(), double(view.width() - view.ScrollBarSize()) / 400);
    frame.actFitHeigthExecute();
    EXPECT_DOUBLE_EQ(view.Scale(), double(view.height()) / 100);
    load(encoded(picture(4000, 1000), "PNG"));
    frame.actFitImageExecute();
    EXPECT_EQ(view.Mode(), ImageView::ScaleMode::Optimal);
    // In optimal mode a 4000x1000 picture is shrunk by width, while a 10x10 picture keeps scale 1.
    EXPECT_DOUBLE_EQ(view.EffectiveScale(), double(view.width()) / 4000);
    load(encoded(picture(10, 10), "PNG"));
    EXPECT_DOUBLE_EQ(view.EffectiveScale(), 1.0) << "small pictures are not enlarged";
}

TEST_F(GraphicFrameTest, FitActionsDoNothingWithoutAPicture) {
    frame.actZoomInExecute();
    frame.actFitWidthExecute();
    frame.actFitImageExecute();
    // Without a picture zoom-in still sets the scale to 1.5, but both fit actions leave the scale
    // and the Scale mode as they were.
    EXPECT_DOUBLE_EQ(view.Scale(), 1.5);
    EXPECT_EQ(view.Mode(), ImageView::ScaleMode::Scale);
}

TEST_F(GraphicFrameTest, QuarterTurnsTurnThePicture) {
    load(encoded(picture(40, 20), "PNG"));
    view.RotateRight();
    ASSERT_EQ(view.Image().size(), QSize(20, 40));
    // A right turn makes 40x20 into 20x40 and moves the red pixel from (0, 0) to (19, 0). Two left
    // turns then leave the picture one left turn from the start, with red at (0, 39).
    EXPECT_EQ(view.Image().pixel(19, 0), qRgb(255, 0, 0)) << "top left went to the top right";
    view.RotateLeft();
    view.RotateLeft();
    EXPECT_EQ(view.Image().pixel(0, 39), qRgb(255, 0, 0)) << "top left went to the bottom left";
}

TEST_F(GraphicFrameTest, HandScrollingNeedsScrollBarsAndEndsWithARightClick) {
    load(encoded(picture(50, 50), "PNG"));
    frame.actScrollUpdate();
    QAction* scroll = frame.Action("actScroll");
    // A 50x50 picture fits the view, so hand scrolling is unavailable. A 3000x3000 one gets scroll
    // bars and enables it.
    EXPECT_FALSE(scroll->isEnabled());
    EXPECT_FALSE(scroll->isChecked());
    EXPECT_FALSE(frame.Action("actZoom")->isEnabled()) << "no handler, shown disabled";
    load(encoded(picture(3000, 3000), "PNG"));
    ASSERT_TRUE(scroll->isEnabled());
    scroll->trigger();
    EXPECT_TRUE(view.HandScrolling());
    QWidget* pane = view.viewport();
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, pane->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(pane, &event);
    };
    // Dragging from (300, 300) to (200, 250) moves the picture left and up, so the scroll bars
    // advance by 100 and 50. A right-button press then ends hand scrolling and unchecks the
    // action.
    send(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, {200, 250}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 100);
    EXPECT_EQ(view.verticalScrollBar()->value(), 50);
    send(QEvent::MouseButtonRelease, {200, 250}, Qt::LeftButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, {200, 250}, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(view.HandScrolling());
    EXPECT_FALSE(scroll->isChecked());
}

// Little-endian 16-bit value as two bytes, low byte first.
std::string le16(int v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF)};
}
// Little-endian 32-bit value built as two 16-bit halves, low half first.
std::string le32(uint32_t v) {
    return le16(int(v & 0xFFFF)) + le16(int(v >> 16));
}

TEST_F(GraphicFrameTest, MetafilesThatDoNotPlayShowAPlaceholderOfTheirSize) {
    // A placeable WMF: box 0,0 to 1440,720 at 1440 units per inch = 96 x 48 px.
    std::string wmf = le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(1440) + le16(720) +
                      le16(1440) + std::string(8, '\0');
    load(wmf);
    EXPECT_EQ(view.Image().size(), QSize(96, 48));
    // An EMF: record type 1, bounds 0,0 to 299,199.
    std::string emf = le32(1) + le32(88) + le32(0) + le32(0) + le32(299) + le32(199);
    load(emf);
    EXPECT_EQ(view.Image().size(), QSize(300, 200));
    // Hostile bounds stay bounded; a truncated header gets the default box.
    load(le32(1) + le32(88) + le32(0x80000000u) + le32(0) + le32(0x7FFFFFFF) + le32(5));
    EXPECT_LE(view.Image().width(), 4000);
    load(le32(1) + "xx");
    // A header too short to read bounds from gets the default 200x150 box.
    EXPECT_EQ(view.Image().size(), QSize(200, 150));
}

// A placeable WMF of one inch (96 px) whose top-left half is a red triangle.
std::string redTriangleWmf() {
    const auto bytes = metafile::testing::WmfBuilder(1440, 0, 0, 1440, 1440)
                           .record(0x020B, {0, 0})
                           .record(0x020C, {100, 100})
                           .record(0x02FC, {0, 0x00FF, 0, 0}) // red solid brush
                           .record(0x02FA, {5, 0, 0, 0, 0})   // null pen
                           .record(0x012D, {0})
                           .record(0x012D, {1})
                           .record(0x0324, {3, 0, 0, 100, 0, 0, 100})
                           .finish();
    return std::string(bytes.begin(), bytes.end());
}

// Where the red run of row `y` ends.
int redEnd(const QImage& image, int y) {
    int x = 0;
    while (x < image.width() && image.pixel(x, y) != qRgb(255, 0, 0))
        ++x;
    while (x < image.width() && image.pixel(x, y) == qRgb(255, 0, 0))
        ++x;
    return x;
}

TEST_F(GraphicFrameTest, MetafilesAreDrawnSharpAtAnyZoomAndTurn) {
    load(redTriangleWmf());
    ASSERT_EQ(view.Image().size(), QSize(96, 96));
    EXPECT_EQ(view.Image().pixel(10, 10), qRgb(255, 0, 0));
    EXPECT_EQ(view.Image().pixel(85, 85), qRgb(255, 255, 255));

    // Zoomed 8 times, the diagonal edge moves every screen row, where the
    // picture's own pixels would move it every 8 rows.
    view.SetScaleMode(ImageView::ScaleMode::Scale);
    view.SetScale(8);
    // The viewport is grabbed and converted to RGB32 so pixels compare directly with qRgb values.
    const QImage zoomed = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_NE(redEnd(zoomed, 300), redEnd(zoomed, 304));

    view.SetScale(1);
    view.RotateRight(); // the red corner goes from the top left to the top right
    const QImage turned = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The viewport centre is taken as the picture's centre. Points 40 pixels up and to each side
    // stay inside the 96-pixel picture: the right one must be red and the left one white.
    const QPoint centre = turned.rect().center();
    EXPECT_EQ(turned.pixel(centre + QPoint(40, -40)), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(centre + QPoint(-40, -40)), qRgb(255, 255, 255));
}

TEST_F(GraphicFrameTest, TextOperationsAreEmpty) {
    load(encoded(picture(10, 10), "PNG"));
    // A picture has no text, so selection, font size, search and links all report nothing, while
    // the document name given at load is kept.
    EXPECT_EQ(viewer.GetSelLength(), 0);
    EXPECT_EQ(viewer.GetFontSize(), 0);
    EXPECT_FALSE(viewer.FindText("x", false));
    EXPECT_FALSE(viewer.CanSetLink());
    EXPECT_EQ(frame.DocName(), "1050");
}

} // namespace
