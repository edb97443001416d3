/*
 * Checks how picture and checkpoint objects in a document are sized and drawn by the handlers that
 * InstallObjectHandlers registers. TObjectDocument builds a document whose only character is an
 * object with a given format and installs the handlers with an optional resolver. It then reaches
 * the handler through the layout's handlerForObject for that format's object type, and Size and
 * Drawn call intrinsicSize and drawObject at position 0. Pictures either carry PNG bytes (Carried)
 * or name an external picture (Named), which TResolver answers and which must be fetched only
 * once. Checkpoints depend on the document-wide SetShowCheckpoints switch.
 */
#include "richedit/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <gtest/gtest.h>

namespace kvelo::richedit {
namespace {

// Encodes a solid-colour image as PNG in memory. The bytes serve both as a carried picture and as
// the resolver's answer, so a drawn pixel's colour shows which of the two was used.
QByteArray PngOf(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Answers only the name "00123", with a 6x4 green PNG and kind 1. The calls counter lets a test
// prove that a resolved picture is cached.
class TResolver : public IPictureResolver {
public:
    bool Resolve(const QString& name, QByteArray& bytes, int& kind) override {
        ++calls;
        // For any other name it returns false and leaves bytes and kind untouched, and the handler
        // then shows the 24x24 invalid picture.
        if (name != QStringLiteral("00123")) return false;
        bytes = PngOf({6, 4}, Qt::green);
        kind = 1;
        return true;
    }
    int calls = 0;
};

// The document's only object and the handler that lays it out.
struct TObjectDocument {
    explicit TObjectDocument(const QTextCharFormat& format, IPictureResolver* resolver = nullptr) {
        // The temporary cursor puts the single object character at position 0, which is the
        // position Size and Drawn pass to the handler. The resolver may stay null when the picture
        // carries its own bytes.
        QTextCursor(&document).insertText(QString(QChar(kObjectChar)), format);
        InstallObjectHandlers(document, resolver);
    }
    // Reads the format of the first fragment of the first block, which is the object character
    // inserted by the constructor.
    QTextCharFormat Format() const { return document.begin().begin().fragment().charFormat(); }
    QTextObjectInterface& Handler() {
        // The handler is dereferenced without a check, so the installed handlers must cover the
        // format's object type.
        return *document.documentLayout()->handlerForObject(Format().objectType());
    }
    QSizeF Size() { return Handler().intrinsicSize(&document, 0, Format()); }
    // Draws onto a white image, so any pixel that is not white was painted by the handler.
    QImage Drawn(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Handler().drawObject(&painter, QRectF(QPointF(0, 0), size), &document, 0, Format());
        return image;
    }
    QTextDocument document;
};

// A width and height of 0 mean no display size, so the picture falls back to the PNG's own size.
TRichPicture Carried(QSize own, int width = 0, int height = 0) {
    TRichPicture picture;
    picture.Bytes = PngOf(own, Qt::red);
    picture.Width = width;
    picture.Height = height;
    return picture;
}

TRichPicture Named(const QString& name) {
    TRichPicture picture;
    picture.External = true;
    picture.Name = name;
    return picture;
}

TEST(RichObjects, PictureSizes) {
    TResolver resolver;
    // The display size wins over the image's own size, and zero falls back to the PNG's 7x5. A
    // resolved name takes the resolver's 6x4. An unknown name, or bytes that are no image, give
    // the 24x24 invalid picture. A width of 1 << 30 is cut to 4000 while the height of 5 stays.
    const struct {
        const char* name;
        TRichPicture picture;
        QSizeF size;
    } cases[] = {
        {"its display size", Carried({7, 5}, 40, 30), {40, 30}},
        {"its own size when none is given", Carried({7, 5}), {7, 5}},
        {"external, resolved", Named(QStringLiteral("00123")), {6, 4}},
        {"external, unknown: the invalid picture", Named(QStringLiteral("abc")), {24, 24}},
        {"bytes that are no picture",
         [] {
             TRichPicture picture;
             picture.Bytes = "not a picture";
             return picture;
         }(),
         {24, 24}},
        {"hostile display size is bounded", Carried({7, 5}, 1 << 30, 5), {4000, 5}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // One resolver serves every case, so its call count is not checked here.
        TObjectDocument document(PictureFormat(item.picture), &resolver);
        EXPECT_EQ(document.Size(), item.size);
    }
}

TEST(RichObjects, PicturesZoomWithThePaintDevice) {
    TObjectDocument document(PictureFormat(Carried({7, 5}, 40, 30)));
    QImage device(10, 10, QImage::Format_RGB32);
    // 192 / 0.0254 is about 7559.06, which rounds to 7559 dots per metre on both axes.
    const int dotsPerMeterAt192Dpi = qRound(192 / 0.0254);
    device.setDotsPerMeterX(dotsPerMeterAt192Dpi);
    device.setDotsPerMeterY(dotsPerMeterAt192Dpi);
    document.document.documentLayout()->setPaintDevice(&device);
    // With this device as the layout's paint device, the 40x30 display size doubles to 80x60.
    EXPECT_EQ(document.Size(), QSizeF(80, 60));
}

TEST(RichObjects, DrawsPicturesAndTheInvalidPictureImage) {
    TResolver resolver;
    TObjectDocument carried(PictureFormat(Carried({7, 5}, 40, 30)));
    EXPECT_EQ(carried.Drawn({40, 30}).pixelColor(20, 15), QColor(Qt::red));

    TObjectDocument named(PictureFormat(Named(QStringLiteral("00123"))), &resolver);
    EXPECT_EQ(named.Drawn({12, 8}).pixelColor(6, 4), QColor(Qt::green));
    // A second draw at the same size must not ask the resolver again.
    named.Drawn({12, 8});
    EXPECT_EQ(resolver.calls, 1); // asked once, then cached

    TObjectDocument missing(PictureFormat(Named(QStringLiteral("abc"))), &resolver);
    // The unknown name is drawn as the invalid picture. Its centre and its left edge must both be
    // painted.
    const QImage invalid = missing.Drawn({24, 24});
    EXPECT_NE(invalid.pixelColor(12, 12), QColor(Qt::white)); // the cross
    EXPECT_NE(invalid.pixelColor(0, 12), QColor(Qt::white));  // the box
}

TEST(RichObjects, CheckpointsHaveNoWidthUnlessShown) {
    QTextCharFormat format;
    format.setObjectType(CheckpointObject);
    format.setProperty(CheckpointName, QStringLiteral("bm_A"));
    TObjectDocument document(format);
    EXPECT_EQ(document.Size().width(), 0);
    // While checkpoints are hidden nothing is drawn, so pixel (1, 6) stays white.
    EXPECT_EQ(document.Drawn({8, 12}).pixelColor(1, 6), QColor(Qt::white));
    // The switch applies to the whole document. Turning it back off restores the zero width, as
    // checked below.
    SetShowCheckpoints(document.document, true);
    EXPECT_GT(document.Size().width(), 0);
    EXPECT_NE(document.Drawn({8, 12}).pixelColor(1, 6), QColor(Qt::white));
    SetShowCheckpoints(document.document, false);
    EXPECT_EQ(document.Size().width(), 0);
}

} // namespace
} // namespace kvelo::richedit
