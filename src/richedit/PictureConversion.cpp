/*
 * Turns editor pictures into bitmaps and re-encodes them as JPEG, PNG or BMP. Bitmap pictures go
 * through the layout's decoder; metafiles are played onto a white bitmap of a requested size,
 * their own size coming from the extents or the metafile header. EncodePicture is the one writer,
 * used by ConvertTo for a single target form and by ConvertToBestFormat to compare encodings, and
 * ReplacedPictureFormat puts a converted picture back into a character format. Empty bytes are how
 * a failed step is reported, and ConvertTo turns them into std::nullopt.
 */
#include "richedit/PictureConversion.h"

#include "metafile/Metafile.h"
#include "rtfengine/layout/ImageStore.h"
#include "rtfengine/model/Image.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

#include <cmath>

namespace kvelo::richedit {

namespace {

constexpr double kHimetricPerInch = 2540.0;
constexpr double kPixelsPerInch = 96.0;
constexpr int kBmpFileHeaderBytes = 14;

const std::uint8_t* Data(const QByteArray& bytes) {
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

TImageObj ImageObjOf(const TRichPicture& picture) {
    TImageObj image;
    image.Kind = static_cast<TPictureKind>(picture.Kind);
    image.Bytes =
        std::make_shared<const std::vector<uint8_t>>(picture.Bytes.begin(), picture.Bytes.end());
    image.PicW = picture.ExtentW;
    image.PicH = picture.ExtentH;
    return image;
}

// Extents are in 0.01 mm, so 2540 units make an inch of 96 pixels: an ExtentW of 5080 gives 192
// px. Without both extents positive, the size comes from the metafile's own header.
QSize MetafileOwnSize(const TRichPicture& picture) {
    if (picture.ExtentW > 0 && picture.ExtentH > 0)
        return QSize(int(std::lround(picture.ExtentW * kPixelsPerInch / kHimetricPerInch)),
                     int(std::lround(picture.ExtentH * kPixelsPerInch / kHimetricPerInch)));
    const QSizeF size =
        metafile::metafileInfo(Data(picture.Bytes), size_t(picture.Bytes.size())).sizePx96();
    return size.toSize();
}

// Bytes per row of a BMP file's pixels (rows are padded to 4 bytes).
int BmpRowBytes(const QByteArray& bmp) {
    // The width sits at bytes 4..7 and the bit count at 14..15 of the info header after the
    // 14-byte file header, so 30 bytes are needed; shorter input gives 0.
    if (bmp.size() < kBmpFileHeaderBytes + 16) return 0;
    const auto* info = Data(bmp) + kBmpFileHeaderBytes;
    const qint32 width = qFromLittleEndian<qint32>(info + 4);
    const quint16 bits = qFromLittleEndian<quint16>(info + 14);
    // Bits per row rounded up to whole 32-bit words: width 10 at 24 bits is 240 bits, (240 + 31) /
    // 32 = 8 words, so 32 bytes where the pixels take 30.
    return int((qint64(width) * bits + 31) / 32 * 4);
}

// Null for Keep and Gif, which is what CanConvertTo tests and what makes EncodePicture write no
// bytes.
const char* WriterOf(TPictureForm form) {
    switch (form) {
    case TPictureForm::Jpeg:
        return "JPEG";
    case TPictureForm::Png:
        return "PNG";
    case TPictureForm::Bmp:
        return "BMP";
    default:
        return nullptr;
    }
}

// Keep and Gif fall to Png here, but having no writer they still get no bytes.
TPictureKind KindOf(TPictureForm form) {
    switch (form) {
    case TPictureForm::Jpeg:
        return TPictureKind::Jpeg;
    case TPictureForm::Bmp:
        return TPictureKind::Dib;
    default:
        return TPictureKind::Png;
    }
}

} // namespace

bool CanConvertTo(TPictureForm form) {
    return WriterOf(form) != nullptr;
}

bool IsMetafilePicture(const TRichPicture& picture) {
    const auto kind = static_cast<TPictureKind>(picture.Kind);
    return kind == TPictureKind::Emf || kind == TPictureKind::Wmf;
}

QSize PictureDisplaySize(const TRichPicture& picture) {
    if (picture.Width > 0 && picture.Height > 0) return QSize(picture.Width, picture.Height);
    if (IsMetafilePicture(picture)) return MetafileOwnSize(picture);
    // A bitmap without a stored display size is decoded to learn its pixel size; a decoding
    // failure gives a null image and so an empty size.
    return layout::decodePicture(ImageObjOf(picture)).size();
}

QImage PictureImage(const TRichPicture& picture, QSize metafileSize) {
    if (!IsMetafilePicture(picture)) return layout::decodePicture(ImageObjOf(picture));
    // An empty or oversized target gives a null image instead of allocating the bitmap.
    if (metafileSize.isEmpty() || metafileSize.width() > layout::ImageStore::kMaxSidePx ||
        metafileSize.height() > layout::ImageStore::kMaxSidePx)
        return {};
    // White RGB32 background, so areas the metafile does not paint stay white.
    QImage image(metafileSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (!metafile::playMetafile(Data(picture.Bytes), size_t(picture.Bytes.size()), painter,
                                QRectF(QPointF(0, 0), QSizeF(metafileSize))))
        return {};
    return image;
}

qint64 PicSize(const TRichPicture& picture) {
    return picture.Bytes.size();
}

TRichPicture EncodePicture(const QImage& image, TPictureForm form) {
    TRichPicture picture;
    picture.Kind = static_cast<int>(KindOf(form));
    // A bitmap's extents are its pixel size; kind and extents are set even when no bytes get
    // written.
    picture.ExtentW = image.width();
    picture.ExtentH = image.height();
    const char* writer = WriterOf(form);
    if (!writer || image.isNull()) return picture;
    QBuffer buffer(&picture.Bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: transparent parts become white, not black.
    QImage source = image;
    if (form == TPictureForm::Jpeg && image.hasAlphaChannel()) {
        source = QImage(image.size(), QImage::Format_RGB32);
        source.fill(Qt::white);
        QPainter(&source).drawImage(0, 0, image);
    }
    // -1 leaves PNG and BMP at the writer's default; a failed save clears partial bytes so callers
    // see empty bytes as failure.
    if (!source.save(&buffer, writer, form == TPictureForm::Jpeg ? kJpegQuality : -1))
        picture.Bytes.clear();
    return picture;
}

std::optional<TRichPicture> ConvertTo(const TRichPicture& picture, QSize size, TPictureForm form) {
    if (!CanConvertTo(form)) return std::nullopt;
    const QImage image = PictureImage(picture, size);
    if (image.isNull()) return std::nullopt;
    TRichPicture converted = EncodePicture(image, form);
    if (converted.Bytes.isEmpty()) return std::nullopt;
    converted.Name = picture.Name;
    converted.Tag = picture.Tag;
    // The result keeps the size the original was shown at, so converting does not change the
    // layout; the image's own size is used only when that is unknown.
    const QSize shown = PictureDisplaySize(picture);
    converted.Width = shown.isEmpty() ? image.width() : shown.width();
    converted.Height = shown.isEmpty() ? image.height() : shown.height();
    return converted;
}

TRichPicture ConvertToBestFormat(const QImage& image) {
    // BMP is the baseline; JPEG, then PNG, replaces the current best only when it has bytes and is
    // strictly smaller, so PNG is compared against whichever of BMP and JPEG won.
    TRichPicture best = EncodePicture(image, TPictureForm::Bmp);
    for (TPictureForm form : {TPictureForm::Jpeg, TPictureForm::Png}) {
        TRichPicture candidate = EncodePicture(image, form);
        if (!candidate.Bytes.isEmpty() && candidate.Bytes.size() < best.Bytes.size())
            best = std::move(candidate);
    }
    return best;
}

TPictureForm BestForm(const qint64 (&sizes)[kPictureFormCount]) {
    int best = 0;
    // Negative sizes mark forms without a result and are skipped; the strict < keeps the earlier
    // index on a tie. With sizes {1000, 400, 400, -1, 3000} the result is Jpeg, since Png's 400 is
    // not smaller.
    for (int form = 1; form < kPictureFormCount; ++form)
        if (sizes[form] >= 0 && sizes[form] < sizes[best]) best = form;
    return static_cast<TPictureForm>(best);
}

QTextCharFormat ReplacedPictureFormat(const QTextCharFormat& original,
                                      const TRichPicture& converted) {
    QTextCharFormat format = original;
    format.setProperty(PictureBytes, converted.Bytes);
    format.setProperty(PictureKind, converted.Kind);
    // The converted bytes are carried in the format, so the external flag goes; the mapping mode
    // belongs to metafiles and the result is a bitmap.
    format.clearProperty(PictureExternal);
    format.clearProperty(PictureMappingMode);
    format.setProperty(PictureExtentW, converted.ExtentW);
    format.setProperty(PictureExtentH, converted.ExtentH);
    // A non-positive display size leaves the original's size in place.
    if (converted.Width > 0 && converted.Height > 0) {
        format.setProperty(PictureWidth, converted.Width);
        format.setProperty(PictureHeight, converted.Height);
    }
    // Only a DIB has a row width; it is recomputed from the new BMP bytes and dropped for other
    // kinds.
    if (converted.Kind == static_cast<int>(TPictureKind::Dib))
        format.setProperty(RtfPictureWidthBytes, BmpRowBytes(converted.Bytes));
    else
        format.clearProperty(RtfPictureWidthBytes);
    return format;
}

} // namespace kvelo::richedit
