/*
 * Turns RTF into ODT bytes in four steps. The RTF bridge reads it into a QTextDocument, each
 * object character is replaced by a Qt image or removed, run fonts are renamed through the
 * single-family property, and Qt's "odf" writer writes the document into a byte array. Fonts are
 * handled after the objects are replaced, so the runs gathered match the final text.
 */
#include "OdtExport.h"

#include "metafile/Metafile.h"
#include "richedit/RichDocument.h"
#include "richedit/RtfBridge.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QUrl>

#include <vector>

namespace kvelo {
namespace {

constexpr int kMetafileOversampling = 2; // metafiles become images at twice their display size
constexpr int kDefaultPicturePx = 96;

// The picture as an image; null when it cannot be shown.
QImage pictureImage(const richedit::TRichPicture& picture) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.Bytes.constData());
    const auto count = static_cast<size_t>(picture.Bytes.size());
    const metafile::MetafileInfo info = metafile::metafileInfo(bytes, count);
    // Non-metafiles are decoded by Qt; the result is null when Qt cannot decode them.
    if (!info.isMetafile()) return QImage::fromData(picture.Bytes);
    // The size falls back from the picture's own size to the header size at 96 px per inch, then
    // to 96 x 96. A 100 x 50 picture is drawn into a 200 x 100 image.
    QSize size(picture.Width, picture.Height);
    if (size.isEmpty()) size = info.sizePx96().toSize();
    if (size.isEmpty()) size = QSize(kDefaultPicturePx, kDefaultPicturePx);
    QImage image(size * kMetafileOversampling, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    metafile::playMetafile(bytes, count, painter, QRectF(image.rect()));
    return image;
}

// Positions of the object characters (pictures and checkpoints), last first.
std::vector<int> objectPositions(const QTextDocument& document) {
    std::vector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            for (int i = 0; i < fragment.length(); ++i)
                if (fragment.text().at(i) == QChar(richedit::kObjectChar))
                    positions.push_back(fragment.position() + i);
        }
    // Reversed so that replacing objects from the end leaves the positions of earlier ones valid.
    return {positions.rbegin(), positions.rend()};
}

// Pictures become Qt images (which the ODF writer stores); checkpoints and
// pictures that cannot be shown go.
void replaceObjects(QTextDocument& document) {
    int count = 0;
    for (const int position : objectPositions(document)) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        // Selects just the one object character, whose format carries the picture.
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        const QImage image =
            richedit::IsPicture(format) ? pictureImage(richedit::PictureOf(format)) : QImage();
        if (image.isNull()) {
            cursor.removeSelectedText();
            continue;
        }
        const richedit::TRichPicture picture = richedit::PictureOf(format);
        // Because positions come last first, picture-1 is the last picture in the document.
        const QString name = QStringLiteral("picture-%1").arg(++count);
        document.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat imageFormat;
        imageFormat.setName(name);
        // The shown size is the picture's own when it is set, otherwise the image's, which for a
        // metafile is the oversampled size.
        imageFormat.setWidth(picture.Width > 0 ? picture.Width : image.width());
        imageFormat.setHeight(picture.Height > 0 ? picture.Height : image.height());
        cursor.insertImage(imageFormat);
    }
}

// Qt's ODF writer names a run's font from the single-family property of Qt
// 5 (and says "Sans" without it); the bridge sets the family list of Qt 6.
void nameFontsForOdf(QTextDocument& document) {
    struct Run {
        int position, length;
        QString family;
    };
    std::vector<Run> runs; // gathered first: changing formats merges fragments
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Only the first name of the family list is used.
            const QStringList families = fragment.charFormat().fontFamilies().toStringList();
            if (!families.isEmpty())
                runs.push_back({fragment.position(), fragment.length(), families.first()});
        }
    QTextCursor cursor(&document);
    for (const Run& run : runs) {
        QTextCharFormat format;
        // Only the FontFamily property is merged, so the run keeps its other formatting.
        format.setProperty(QTextFormat::FontFamily, run.family);
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    }
}

} // namespace

QByteArray RtfToOdt(const QByteArray& rtf) {
    QTextDocument document;
    richedit::ReadRtf(rtf, document);
    replaceObjects(document);
    nameFontsForOdf(document);
    QByteArray odt;
    QBuffer buffer(&odt);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "odf");
    writer.write(&document);
    return odt;
}

} // namespace kvelo
