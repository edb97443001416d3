/*
 * Turns a model picture into something paintable, and decodes each picture byte buffer only once.
 * decode() sends raster kinds through decodePicture: DIBs get their file header patched, DDBs are
 * copied row by row, and other formats are left to QImage to detect. For metafiles it only reads
 * the header, to learn whether the player accepts it and what its native size is. displaySize()
 * picks a laid-out size from the reader's display size, the decoded pixels or the metafile frame,
 * then applies the scale percentages and the side bounds. imageFor() hands out a smooth-scaled
 * copy cached per size, and paintVector() replays the metafile bytes into a box.
 */
#include "rtfengine/layout/ImageStore.h"

#include "metafile/Metafile.h"

#include "rtfengine/layout/Units.h"
#include "rtfengine/model/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kvelo::layout {
namespace {

constexpr int kBmpFileHeaderBytes = 14;
constexpr int kHimetricPerInch = 2540; // metafile extents are in 0.01 mm

bool isMetafile(TPictureKind kind) {
    return kind == TPictureKind::Emf || kind == TPictureKind::Wmf ||
           kind == TPictureKind::Os2Metafile || kind == TPictureKind::MacPict;
}

// Reads a little-endian dword, or gives 0 when it would read past the end, so a truncated header
// yields zero fields instead of an out-of-range access.
std::uint32_t readLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) return 0;
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The caller must keep at + 4 within size; decodeDib only writes offsets 2 and 10, which lie
// inside the header it has already checked.
void writeLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The reader writes a BMP file header with a zero bits offset; compute the
// real one from the info header and its colour table.
QImage decodeDib(const std::vector<std::uint8_t>& data) {
    // Needs the 14-byte file header plus enough of the info header to reach its size, bit count
    // and compression fields.
    if (data.size() < kBmpFileHeaderBytes + 16) return {};
    std::vector<std::uint8_t> bmp(data);
    const std::uint32_t infoBytes = readLe32(bmp, kBmpFileHeaderBytes);
    // The dword at info offset 12 holds the plane count in its low half and bits per pixel in its
    // high half, so shifting right by 16 keeps the bit count.
    const std::uint32_t bits = readLe32(bmp, kBmpFileHeaderBytes + 12) >> 16;
    const std::uint32_t compression = readLe32(bmp, kBmpFileHeaderBytes + 16);
    std::uint32_t colours = infoBytes >= 40 ? readLe32(bmp, kBmpFileHeaderBytes + 32) : 0;
    // A colour count of zero means a full palette for 8 bits or fewer, for example 16 four-byte
    // entries at 4 bits.
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    // Computed in 64 bits, so a huge colour count cannot wrap. Example: a 40-byte info header with
    // 256 colours gives 14 + 40 + 1024 = 1078.
    std::uint64_t offset = kBmpFileHeaderBytes + std::uint64_t(infoBytes) + 4ull * colours;
    if (compression == 3 && infoBytes == 40) offset += 12; // BI_BITFIELDS masks
    // An offset at or past the end would leave no pixel data.
    if (infoBytes < 12 || offset >= bmp.size()) return {};
    // Patches the file size and the bits offset into the copy, so that QImage's BMP reader accepts
    // it.
    writeLe32(bmp, 2, static_cast<std::uint32_t>(bmp.size()));
    writeLe32(bmp, 10, static_cast<std::uint32_t>(offset));
    return QImage::fromData(bmp.data(), static_cast<int>(bmp.size()), "BMP");
}

// Raw device-dependent bitmap bits: monochrome, 24 or 32 bits per pixel.
QImage decodeDdb(const TImageObj& image, const std::vector<std::uint8_t>& data) {
    const int w = image.PicW, h = image.PicH, bpp = image.BitsPerPixel * image.Planes;
    // Both sides must be positive and at most kMaxSidePx before any buffer is sized from them.
    if (w <= 0 || h <= 0 || w > ImageStore::kMaxSidePx || h > ImageStore::kMaxSidePx) return {};
    // Rows are padded to 16 bits. With w = 10, 1 bpp gives (10 + 15) / 16 * 2 = 2 bytes, and 24
    // bpp gives (240 + 15) / 16 * 2 = 30.
    const int minStride = (w * bpp + 15) / 16 * 2; // DDB rows are word-aligned
    // A WidthBytes smaller than the padded row is ignored in favour of minStride.
    const int stride = image.WidthBytes >= minStride ? image.WidthBytes : minStride;
    // Every row must be present in the data, or nothing is decoded.
    if (static_cast<std::uint64_t>(stride) * h > data.size()) return {};
    QImage::Format format = bpp == 1    ? QImage::Format_Mono
                            : bpp == 24 ? QImage::Format_BGR888
                            : bpp == 32 ? QImage::Format_RGB32
                                        : QImage::Format_Invalid;
    if (format == QImage::Format_Invalid) return {};
    QImage result(w, h, format);
    // Bit 0 is black and bit 1 is white.
    if (bpp == 1) result.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Copies the smaller of QImage's row length and the source stride, so neither buffer is
    // overrun when their paddings differ.
    const int rowBytes = std::min(static_cast<int>(result.bytesPerLine()), stride);
    for (int y = 0; y < h; ++y)
        std::memcpy(result.scanLine(y), data.data() + static_cast<std::size_t>(y) * stride,
                    rowBytes);
    return result;
}

// Non-positive sizes become 0 so that displaySize falls back to the placeholder box; large ones
// are capped, for example 10000 becomes kMaxSidePx (4000).
int clampSide(long long px) {
    if (px <= 0) return 0;
    return static_cast<int>(std::min<long long>(px, ImageStore::kMaxSidePx));
}

} // namespace

QImage decodePicture(const TImageObj& image) {
    // Metafiles, absent bytes and empty bytes all give a null image.
    if (!image.Bytes || image.Bytes->empty() || isMetafile(image.Kind)) return {};
    const std::vector<std::uint8_t>& data = *image.Bytes;
    if (image.Kind == TPictureKind::Dib) return decodeDib(data);
    if (image.Kind == TPictureKind::Ddb) return decodeDdb(image, data);
    // QImage::fromData takes an int length, so larger buffers are refused rather than truncated.
    if (data.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    return QImage::fromData(data.data(), static_cast<int>(data.size()));
}

// Keyed by the address of the byte buffer, so image objects sharing one buffer share one decode.
// std::map nodes do not move, so the returned reference stays valid until clear().
ImageStore::Decoded& ImageStore::decode(const TImageObj& image) {
    const void* key = image.Bytes.get();
    auto found = decoded_.find(key);
    if (found != decoded_.end()) return found->second;
    Decoded decoded;
    decoded.isMetafile = isMetafile(image.Kind);
    decoded.original = decodePicture(image);
    if (decoded.isMetafile && image.Bytes) {
        const metafile::MetafileInfo info =
            metafile::metafileInfo(image.Bytes->data(), image.Bytes->size());
        decoded.playable = info.isMetafile();
        decoded.metafileSizePx = info.sizePx96();
    }
    return decoded_.emplace(key, std::move(decoded)).first->second;
}

QSize ImageStore::displaySize(const TImageObj& image) {
    const Decoded& decoded = decode(image);
    long long w = 0, h = 0;
    // Order of choice: the reader's display size when both of its sides are set, then the decoded
    // pixel size, then the metafile frame when the picture extents are missing, then the extents
    // themselves.
    if (image.DisplayWidthPx > 0 && image.DisplayHeightPx > 0) {
        w = image.DisplayWidthPx;
        h = image.DisplayHeightPx;
    } else if (!decoded.original.isNull()) {
        w = decoded.original.width();
        h = decoded.original.height();
    } else if (decoded.isMetafile && (image.PicW <= 0 || image.PicH <= 0)) {
        w = std::llround(decoded.metafileSizePx.width());
        h = std::llround(decoded.metafileSizePx.height());
    } else if (decoded.isMetafile) {
        // Metafile extents are in hundredths of a millimetre, so PicW 5080 becomes two inches,
        // that is 2 * kPixelsPerInch pixels.
        w = mulDiv(image.PicW, kPixelsPerInch, kHimetricPerInch);
        h = mulDiv(image.PicH, kPixelsPerInch, kHimetricPerInch);
    } else {
        w = image.PicW;
        h = image.PicH;
    }
    // Metafiles are always scaled, and rasters only when the percentage differs from 100, so a
    // raster at 100% keeps its exact size. Example: 50% of 301 px rounds to 151.
    if (decoded.isMetafile || image.ScaleXPercent != 100)
        w = std::llround(w * image.ScaleXPercent / 100.0);
    if (decoded.isMetafile || image.ScaleYPercent != 100)
        h = std::llround(h * image.ScaleYPercent / 100.0);
    int width = clampSide(w), height = clampSide(h);
    // If either side comes out zero, the picture gets a kUnknownSidePx square instead of
    // vanishing.
    if (width == 0 || height == 0) width = height = kUnknownSidePx;
    return {width, height};
}

const QImage* ImageStore::imageFor(const void* key) {
    // The key must point to a TImageObj.
    const auto& image = *static_cast<const TImageObj*>(key);
    Decoded& decoded = decode(image);
    if (decoded.original.isNull()) return nullptr;
    const QSize size = displaySize(image);
    // Each display size gets its own cached copy; the returned pointer refers to a map node and
    // stays valid until clear().
    auto& scaled = decoded.scaled[{size.width(), size.height()}];
    if (scaled.isNull())
        scaled = decoded.original.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return &scaled;
}

bool ImageStore::paintVector(const void* key, QPainter& painter, const QRect& box) {
    const auto& image = *static_cast<const TImageObj*>(key);
    // playable is only set when the bytes exist, which guards the dereference below.
    if (!decode(image).playable) return false;
    return metafile::playMetafile(image.Bytes->data(), image.Bytes->size(), painter, QRectF(box));
}

} // namespace kvelo::layout
