// Windows metafile (WMF) records: an optional 22-byte placeable header
// (key 9AC6CDD7, bounding box, units per inch), the 18-byte header, then
// records of {size in 16-bit words, function, parameters in reverse order}.
#include "metafile/Canvas.h"
#include "metafile/Dib.h"
#include "metafile/Players.h"

#include "platform/Cp1251.h"

#include <QPainter>
#include <QPicture>

#include <set>
#include <variant>
#include <vector>

namespace kvelo::metafile {
namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableBytes = 22;
constexpr std::size_t kHeaderBytes = 18;

// Filled by readLayout. recordsStart is the byte offset of the first record, and unitsPerInch
// stays 0 without the placeable header.
struct WmfLayout {
    std::size_t recordsStart = 0;
    QRectF bounds; // placeable bounding box, logical units; empty when absent
    double unitsPerInch = 0;
};

// Returns false unless a header of type 1 or 2 with a header size of 9 words (18 bytes) sits at
// offset 0, or at 22 after a placeable header. The layout may be partly filled even when it
// returns false.
bool readLayout(ByteView bytes, WmfLayout& layout) {
    std::size_t at = 0;
    if (bytes.u32(0) == kPlaceableKey) {
        const double left = bytes.i16(6), top = bytes.i16(8), right = bytes.i16(10),
                     bottom = bytes.i16(12);
        // normalized() keeps the box positive when the file gives the corners swapped; for
        // example, left 100 and right 0 become x 0, width 100.
        layout.bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        layout.unitsPerInch = bytes.u16(14);
        at = kPlaceableBytes;
    }
    const std::uint16_t type = bytes.u16(at), headerWords = bytes.u16(at + 2);
    if ((type != 1 && type != 2) || headerWords != 9 || !bytes.has(at, kHeaderBytes)) return false;
    layout.recordsStart = at + kHeaderBytes;
    return true;
}

// The fourth byte of the stored colour is not read.
QColor colorRef(ByteView v, std::size_t at) {
    return QColor(v.u8(at), v.u8(at + 1), v.u8(at + 2));
}

// Records store parameters in reverse order, so y comes first at `at` and x at `at + 2`.
QPointF pointYX(ByteView v, std::size_t at) {
    return QPointF(v.i16(at + 2), v.i16(at));
}

// Rectangles given as bottom, right, top, left.
QRectF rectBRTL(ByteView v, std::size_t at) {
    // The rectangle is not normalized here; the shape records normalize it themselves.
    return QRectF(QPointF(v.i16(at + 6), v.i16(at + 4)), QPointF(v.i16(at + 2), v.i16(at)));
}

using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont, QPainterPath>;

// Plays records in file order, writing drawing state into the canvas's DcState and keeping the GDI
// object table that records address by index. The canvas must outlive the player.
class WmfPlayer {
public:
    WmfPlayer(ByteView bytes, const WmfLayout& layout, Canvas& canvas)
        : bytes_(bytes), layout_(layout), canvas_(canvas) {}
    void play();

private:
    void dispatch(std::uint16_t function, ByteView p, std::size_t words);
    void mapping(std::uint16_t function, ByteView p);
    void shapes(std::uint16_t function, ByteView p);
    void createObject(GdiObject object);
    void selectObject(std::uint16_t index);
    void deleteObject(std::uint16_t index);
    void createFont(ByteView p);
    void createRegion(ByteView p);
    void polygon(ByteView p, bool closed);
    void polyPolygon(ByteView p);
    void extTextOut(ByteView p);
    void textOut(ByteView p);
    void bitmap(std::uint16_t function, ByteView p, std::size_t words);
    const QPainterPath* region(std::uint16_t index) const;

    ByteView bytes_;
    WmfLayout layout_;
    Canvas& canvas_;
    // The index is the handle that select, delete and fill records name; placeholders and deleted
    // objects hold monostate.
    std::vector<GdiObject> objects_;
    std::set<std::uint16_t> freeSlots_; // below objects_.size(): the lowest is reused first
};

// Each record's size is a 32-bit count of 16-bit words. Playback stops when fewer than 6 bytes
// remain, when a size is below 6 bytes or runs past the data, on function 0, or after kMaxRecords
// records. For example, a size of 5 words gives a 10-byte record with 4 bytes of parameters.
void WmfPlayer::play() {
    std::size_t at = layout_.recordsStart;
    for (long n = 0; n < kMaxRecords && bytes_.has(at, 6); ++n) {
        // Doubling in 64 bits means a huge word count cannot wrap to a small byte count.
        const std::uint64_t bytes = std::uint64_t{bytes_.u32(at)} * 2;
        const std::uint16_t function = bytes_.u16(at + 4);
        // The subtraction cannot underflow, because has(at, 6) has already held.
        if (bytes < 6 || bytes > bytes_.size() - at || function == 0) return;
        dispatch(function, bytes_.sub(at + 6, bytes - 6), bytes / 2);
        at += bytes;
    }
}

// Handles state, clipping, object, text, fill and bitmap records. Every other function goes
// through mapping() and then shapes(), and each of those ignores functions it does not know.
void WmfPlayer::dispatch(std::uint16_t function, ByteView p, std::size_t words) {
    DcState& dc = canvas_.dc();
    switch (function) {
    case 0x0201:
        dc.bkColor = colorRef(p, 0);
        break;
    case 0x0102:
        dc.bkMode = p.u16(0);
        break;
    case 0x0106:
        dc.polyFillMode = p.u16(0);
        break;
    case 0x0209:
        dc.textColor = colorRef(p, 0);
        break;
    case 0x012E:
        dc.textAlign = p.u16(0);
        break;
    case 0x0214:
        dc.current = pointYX(p, 0);
        break;
    case 0x0213:
        canvas_.lineTo(pointYX(p, 0));
        break;
    case 0x001E:
        canvas_.save();
        break;
    case 0x0127:
        // The level is read as a signed 16-bit value, so negative values reach the canvas
        // unchanged.
        canvas_.restore(p.i16(0));
        break;
    case 0x0416:
        canvas_.intersectClipRect(rectBRTL(p, 0));
        break;
    case 0x0415:
        canvas_.excludeClipRect(rectBRTL(p, 0));
        break;
    case 0x0220:
        canvas_.offsetClip(pointYX(p, 0));
        break;
    case 0x012C:
        // A handle that is out of range or not a region resets the clip instead of keeping the old
        // one.
        if (const QPainterPath* r = region(p.u16(0)))
            canvas_.selectClipRegion(*r, false, RgnCopy);
        else
            canvas_.resetClip();
        break;
    case 0x012D:
        selectObject(p.u16(0));
        break;
    case 0x01F0:
        deleteObject(p.u16(0));
        break;
    case 0x02FA:
        // The 16-bit word at offset 4 is not read; the colour starts at offset 6.
        createObject(LogPen{p.u16(0), static_cast<double>(p.i16(2)), colorRef(p, 6)});
        break;
    case 0x02FC:
        createObject(LogBrush{p.u16(0), colorRef(p, 2), p.u16(6), {}});
        break;
    case 0x0142: {
        // The first two words are skipped, and the rest of the parameters is decoded as a packed
        // DIB.
        LogBrush brush{BsDibPattern, Qt::gray, 0, decodePackedDib(p.sub(4, p.size() - 4))};
        createObject(brush);
        break;
    }
    case 0x02FB:
        createFont(p);
        break;
    case 0x06FF:
        createRegion(p);
        break;
    case 0x00F7:
    case 0x01F9:
        // An empty object still takes a handle, so the handles of later objects keep the numbers
        // the file assigns.
        createObject(std::monostate{});
        break; // palettes, bitmap16 brushes
    case 0x0324:
        polygon(p, true);
        break;
    case 0x0325:
        polygon(p, false);
        break;
    case 0x0538:
        polyPolygon(p);
        break;
    case 0x0A32:
        extTextOut(p);
        break;
    case 0x0521:
        textOut(p);
        break;
    case 0x041F:
        canvas_.setPixel(pointYX(p, 4), colorRef(p, 0));
        break;
    case 0x0228:
        // Parameter 0 is the brush handle and parameter 2 the region. Nothing is drawn unless both
        // exist and the brush slot holds a LogBrush.
        if (const QPainterPath* r = region(p.u16(2)))
            if (p.u16(0) < objects_.size())
                if (auto* b = std::get_if<LogBrush>(&objects_[p.u16(0)]))
                    canvas_.fillRegion(*r, canvas_.brushOf(*b));
        break;
    case 0x012B:
        if (const QPainterPath* r = region(p.u16(0)))
            canvas_.fillRegion(*r, canvas_.currentBrush());
        break;
    case 0x061D:
        // In reverse order, x is at 10, y at 8, width at 6 and height at 4, after the 32-bit
        // raster operation at 0.
        canvas_.patternBlt(QRectF(p.i16(10), p.i16(8), p.i16(6), p.i16(4)), p.u32(0));
        break;
    case 0x0940:
    case 0x0B41:
    case 0x0F43:
    case 0x0D33:
        bitmap(function, p, words);
        break;
    default:
        mapping(function, p);
        shapes(function, p);
        break;
    }
}

// Sets map mode, window and viewport origin and extent, offsets the window origin, or scales the
// window extent. Only these records reach mappingChanged(), which lets the canvas rebuild its
// transform; any other function returns first.
void WmfPlayer::mapping(std::uint16_t function, ByteView p) {
    DcState& dc = canvas_.dc();
    switch (function) {
    case 0x0103:
        dc.mapMode = p.u16(0);
        break;
    case 0x020B:
        dc.windowOrg = pointYX(p, 0);
        break;
    case 0x020C:
        // Extents are also stored y first, so the width comes from offset 2.
        dc.windowExt = QSizeF(p.i16(2), p.i16(0));
        break;
    case 0x020D:
        dc.viewportOrg = pointYX(p, 0);
        break;
    case 0x020E:
        dc.viewportExt = QSizeF(p.i16(2), p.i16(0));
        break;
    case 0x020F:
        dc.windowOrg += pointYX(p, 0);
        break;
    case 0x0410:
        // The parameters run y denominator, y numerator, x denominator, x numerator. For example,
        // a width of 1000 scaled by 1/2 becomes 500. A zero denominator makes the record do
        // nothing.
        if (p.i16(0) != 0 && p.i16(4) != 0)
            dc.windowExt = QSizeF(dc.windowExt.width() * p.i16(6) / p.i16(4),
                                  dc.windowExt.height() * p.i16(2) / p.i16(0));
        break;
    default:
        return;
    }
    canvas_.mappingChanged();
}

// Builds a path for rectangles, ellipses, rounded rectangles and the three arc records. Every case
// is filled and stroked except the plain arc (0x0817), which is only stroked.
void WmfPlayer::shapes(std::uint16_t function, ByteView p) {
    QPainterPath shape;
    switch (function) {
    case 0x041B:
        shape.addRect(rectBRTL(p, 0).normalized());
        break;
    case 0x0418:
        shape.addEllipse(rectBRTL(p, 0).normalized());
        break;
    case 0x061C:
        // The stored corner sizes are full widths, so they are halved into radii; a corner of 20
        // gives radius 10. abs() takes care of negative values.
        shape.addRoundedRect(rectBRTL(p, 4).normalized(), std::abs(p.i16(2)) / 2.0,
                             std::abs(p.i16(0)) / 2.0);
        break;
    case 0x0817:
        canvas_.drawShape(canvas_.arcPath(rectBRTL(p, 8), pointYX(p, 4), pointYX(p, 0), 0), false,
                          true);
        return;
    case 0x0830:
    case 0x081A:
        // The last argument of arcPath is 1 for 0x0830 and 2 for 0x081A, while the stroked-only
        // arc passes 0.
        shape = canvas_.arcPath(rectBRTL(p, 8), pointYX(p, 4), pointYX(p, 0),
                                function == 0x0830 ? 1 : 2);
        break;
    default:
        return; // unknown or without visible effect: skipped
    }
    canvas_.drawShape(shape, true, true);
}

// Reuses the lowest freed slot first. Without a free slot the object is appended only while fewer
// than kMaxHandles are held; past that the object is not stored, so its handle later fails the
// range checks.
void WmfPlayer::createObject(GdiObject object) {
    if (!freeSlots_.empty()) {
        objects_[*freeSlots_.begin()] = std::move(object);
        freeSlots_.erase(freeSlots_.begin());
    } else if (objects_.size() < kMaxHandles) {
        objects_.push_back(std::move(object));
    }
}

// Pens, brushes and fonts are copied into the DC, so deleting them later leaves the current
// selection in effect. A region becomes the clip, and empty slots or out-of-range handles change
// nothing.
void WmfPlayer::selectObject(std::uint16_t index) {
    if (index >= objects_.size()) return;
    DcState& dc = canvas_.dc();
    if (auto* pen = std::get_if<LogPen>(&objects_[index]))
        dc.pen = *pen;
    else if (auto* brush = std::get_if<LogBrush>(&objects_[index]))
        dc.brush = *brush;
    else if (auto* font = std::get_if<LogFont>(&objects_[index]))
        dc.font = *font;
    else if (auto* r = std::get_if<QPainterPath>(&objects_[index]))
        canvas_.selectClipRegion(*r, false, RgnCopy);
}

void WmfPlayer::deleteObject(std::uint16_t index) {
    // A repeated delete of a slot that is already free changes nothing.
    if (index >= objects_.size() || freeSlots_.count(index)) return;
    objects_[index] = std::monostate{};
    freeSlots_.insert(index);
}

// Returns null when the index is out of range or the slot holds something other than a region.
const QPainterPath* WmfPlayer::region(std::uint16_t index) const {
    return index < objects_.size() ? std::get_if<QPainterPath>(&objects_[index]) : nullptr;
}

void WmfPlayer::createFont(ByteView p) {
    LogFont font;
    // Offset 6 is not read; the weight is at 8, and the byte fields at 10 to 13 are italic,
    // underline, strike-out and charset.
    font.height = p.i16(0);
    font.width = p.i16(2);
    font.escapement = p.i16(4);
    font.weight = p.i16(8);
    font.italic = p.u8(10);
    font.underline = p.u8(11);
    font.strikeOut = p.u8(12);
    font.charset = p.u8(13);
    std::size_t length = 0;
    // The face name is at most 32 bytes and ends at the first zero byte or at the end of the data.
    while (length < 32 && p.has(18 + length, 1) && p.u8(18 + length) != 0)
        ++length;
    // Charset 1 is passed, so the face name is always decoded as code page 1251, even for a symbol
    // font.
    font.face = decodeText(p.sub(18, length), 1);
    createObject(font);
}

// A region: a bounding box and scans, each a band of left/right pairs.
void WmfPlayer::createRegion(ByteView p) {
    QPainterPath path;
    // The scan count is at offset 12, and scans start at 22, after the bounding box.
    const std::uint16_t scans = p.u16(12);
    std::size_t at = 22;
    for (std::uint16_t s = 0; s < scans && p.has(at, 6); ++s) {
        const std::uint16_t count = p.u16(at);
        const double top = p.i16(at + 2), bottom = p.i16(at + 4);
        // Each scan is a count word, top, bottom, count words of x values and a trailing word. A
        // scan that is not fully present ends the loop. For example, a count of 4 gives two
        // rectangles and a 16-byte scan.
        if (!p.has(at + 6, count * 2u + 2)) break;
        // The x values are read in left/right pairs; an odd last value is ignored.
        for (std::uint16_t i = 0; i + 1 < count; i += 2) {
            const double left = p.i16(at + 6 + i * 2), right = p.i16(at + 8 + i * 2);
            path.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
        }
        at += 6 + count * 2u + 2;
    }
    // The region is stored even when empty, so handle numbering stays aligned with the file.
    createObject(path);
}

// Point arrays are stored x then y, not reversed; callers must check beforehand that count × 4
// bytes are present.
QPolygonF readPoints(ByteView p, std::size_t at, std::size_t count) {
    QPolygonF points;
    points.reserve(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        points << QPointF(p.i16(at + 4 * i), p.i16(at + 4 * i + 2));
    return points;
}

void WmfPlayer::polygon(ByteView p, bool closed) {
    const std::size_t count = p.u16(0);
    // A count that runs past the data skips the record.
    if (!p.has(2, count * 4)) return;
    const QPolygonF points = readPoints(p, 2, count);
    if (!closed) {
        canvas_.drawPolyline(points);
        return;
    }
    QPainterPath shape;
    shape.addPolygon(points);
    shape.closeSubpath();
    canvas_.drawShape(shape, true, true);
}

void WmfPlayer::polyPolygon(ByteView p) {
    const std::size_t polygons = p.u16(0);
    // Counts come first, then all points. If any polygon runs past the data, nothing of the record
    // is drawn.
    if (!p.has(2, polygons * 2)) return;
    std::size_t at = 2 + polygons * 2;
    // All polygons go into one path, so the fill rule applies across them together.
    QPainterPath shape;
    for (std::size_t i = 0; i < polygons; ++i) {
        const std::size_t count = p.u16(2 + 2 * i);
        if (!p.has(at, count * 4)) return;
        shape.addPolygon(readPoints(p, at, count));
        shape.closeSubpath();
        at += count * 4;
    }
    canvas_.drawShape(shape, true, true);
}

void WmfPlayer::extTextOut(ByteView p) {
    const QPointF at = pointYX(p, 0);
    const std::size_t count = p.u16(4);
    const std::uint16_t options = p.u16(6);
    std::size_t offset = 8;
    QRectF rect;
    const bool hasRect = options & (EtoOpaque | EtoClipped);
    if (hasRect) {
        // When present, this rectangle is stored left, top, right, bottom, not reversed like other
        // parameters.
        rect = QRectF(QPointF(p.i16(8), p.i16(10)), QPointF(p.i16(12), p.i16(14)));
        offset += 8;
    }
    if (!p.has(offset, count)) return;
    const QString text = decodeText(p.sub(offset, count), canvas_.dc().font.charset);
    // The string is padded to an even byte count before the optional dx array. For example, 5
    // characters after the rectangle start at 16, and dx starts at 22.
    offset += (count + 1) / 2 * 2;
    std::vector<double> dx;
    // The dx values are used only when the whole array is present; otherwise an empty list is
    // passed.
    if (p.has(offset, count * 2))
        for (std::size_t i = 0; i < count; ++i)
            dx.push_back(p.i16(offset + 2 * i));
    canvas_.drawText(at, text, dx, options, hasRect ? &rect : nullptr);
}

void WmfPlayer::textOut(ByteView p) {
    const std::size_t count = p.u16(0);
    // For example, a count of 3 pads to 4, so the point sits at offset 6 (y) and 8 (x).
    const std::size_t padded = (count + 1) / 2 * 2;
    if (!p.has(2, padded + 4)) return;
    const QString text = decodeText(p.sub(2, count), canvas_.dc().font.charset);
    canvas_.drawText(pointYX(p, 2 + padded), text, {}, 0, nullptr);
}

// DIBBITBLT, DIBSTRETCHBLT, STRETCHDIB and SETDIBTODEV. A blit record without
// a bitmap (its size is the function's parameter count + 3 words) paints with
// the brush instead.
void WmfPlayer::bitmap(std::uint16_t function, ByteView p, std::size_t words) {
    // The raster operation comes first in every one of these records.
    const std::uint32_t rop = p.u32(0);
    const bool noBitmap =
        (function == 0x0940 || function == 0x0B41) && words == (function >> 8) + 3u;
    if (noBitmap) {
        const std::size_t at = function == 0x0940 ? 14 : 18; // xDest after a reserved word
        const QRectF dest(p.i16(at), p.i16(at - 2), p.i16(at - 4), p.i16(at - 6));
        canvas_.patternBlt(dest, rop);
        return;
    }
    QRectF dest, source;
    std::size_t dibAt = 0;
    switch (function) {
    case 0x0940: // rop, ySrc, xSrc, height, width, yDest, xDest
        dest = QRectF(p.i16(14), p.i16(12), p.i16(10), p.i16(8));
        source = QRectF(p.i16(6), p.i16(4), p.i16(10), p.i16(8));
        dibAt = 16;
        break;
    case 0x0B41: // rop, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest
        dest = QRectF(p.i16(18), p.i16(16), p.i16(14), p.i16(12));
        source = QRectF(p.i16(10), p.i16(8), p.i16(6), p.i16(4));
        dibAt = 20;
        break;
    case 0x0F43: // rop, usage, srcH, srcW, ySrc, xSrc, destH, destW, yDest, xDest
        dest = QRectF(p.i16(20), p.i16(18), p.i16(16), p.i16(14));
        source = QRectF(p.i16(12), p.i16(10), p.i16(8), p.i16(6));
        dibAt = 22;
        break;
    default: // SETDIBTODEV: usage, scans, start, ySrc, xSrc, height, width, yDest, xDest
        dest = QRectF(p.i16(16), p.i16(14), p.i16(12), p.i16(10));
        source = QRectF(p.i16(8), p.i16(6), p.i16(12), p.i16(10));
        dibAt = 18;
        break;
    }
    // Requires only that the DIB's offset lies within the parameters; a bitmap that fails to
    // decode draws nothing.
    if (!p.has(dibAt, 0)) return;
    const QImage image = decodePackedDib(p.sub(dibAt, p.size() - dibAt));
    if (image.isNull()) return;
    if (function == 0x0F43 || function == 0x0D33) // DIB sources count rows from the bottom
        source.moveTop(image.height() - source.top() - source.height());
    canvas_.drawBitmap(dest, image, source.normalized(), function == 0x0D33 ? 0xCC0020 : rop);
}

// Metafiles that never set a window: play once at identity onto a picture
// to learn where they draw.
QRectF drawnBounds(ByteView bytes, const WmfLayout& layout) {
    // The inner block ends the painter before boundingRect() is read, so the recorded picture is
    // complete by then.
    QPicture picture;
    {
        QPainter painter(&picture);
        Canvas canvas(painter, QRectF(0, 0, 1, 1), Canvas::Mapping::WindowToTarget);
        canvas.dc().windowExt = QSizeF(1, 1);
        canvas.mappingChanged();
        WmfPlayer(bytes, layout, canvas).play();
    }
    return picture.boundingRect();
}

// Walks records with the same size rules as play() and looks for the window-extent record that
// mapping() handles. Malformed data ends the walk with false.
bool setsWindow(ByteView bytes, const WmfLayout& layout) {
    std::size_t at = layout.recordsStart;
    for (long n = 0; n < kMaxRecords && bytes.has(at, 6); ++n) {
        const std::uint64_t size = std::uint64_t{bytes.u32(at)} * 2;
        if (size < 6 || size > bytes.size() - at) return false;
        if (bytes.u16(at + 4) == 0x020C) return true;
        at += size;
    }
    return false;
}

} // namespace

// Produces one character per byte. Charset 2 takes each byte as its own code point; every other
// charset goes through code page 1251.
QString decodeText(ByteView bytes, int charset) {
    QString text;
    text.reserve(static_cast<int>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes.u8(i);
        text.append(charset == 2 ? QChar(b) : QChar(static_cast<char16_t>(cp1251::toUnicode(b))));
    }
    return text;
}

MetafileInfo wmfInfo(ByteView bytes) {
    WmfLayout layout;
    if (!readLayout(bytes, layout)) return {};
    MetafileInfo info;
    info.kind = MetafileKind::Wmf;
    // For example, a box 1440 units wide at 1440 units per inch gives 2540, that is one inch in
    // 0.01 mm.
    if (!layout.bounds.isEmpty() && layout.unitsPerInch > 0)
        info.sizeHimetric = layout.bounds.size() * (2540.0 / layout.unitsPerInch);
    return info;
}

bool playWmf(ByteView bytes, QPainter& painter, const QRectF& target) {
    WmfLayout layout;
    if (!readLayout(bytes, layout)) return false;
    // The window comes from the placeable box first. Without one, a file that sets its own window
    // extent is left to do so. Otherwise an extra playback measures where the file draws, so such
    // a file is played twice.
    QRectF window = layout.bounds;
    if (window.isEmpty() && !setsWindow(bytes, layout)) window = drawnBounds(bytes, layout);
    Canvas canvas(painter, target, Canvas::Mapping::WindowToTarget);
    if (!window.isEmpty()) {
        canvas.dc().windowOrg = window.topLeft();
        canvas.dc().windowExt = window.size();
        canvas.mappingChanged();
    }
    WmfPlayer(bytes, layout, canvas).play();
    return true;
}

} // namespace kvelo::metafile
