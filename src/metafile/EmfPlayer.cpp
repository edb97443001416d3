// Enhanced metafile (EMF) records: {type, size in bytes, fields}; offsets
// inside a record (bitmaps, strings) count from the record's start. The
// header's frame (0.01 mm) and reference device size place the drawing.
#include "metafile/Canvas.h"
#include "metafile/Dib.h"
#include "metafile/Players.h"

#include <QLinearGradient>
#include <QPainter>

#include <unordered_map>
#include <variant>

namespace kvelo::metafile {
namespace {

constexpr std::uint32_t kEmfSignature = 0x464D4520; // " EMF"
// A selected index with this bit set names a stock object by the remaining bits rather than a
// table slot.
constexpr std::uint32_t kStockObject = 0x80000000;
// The raster operation used for blits whose record carries none of its own.
constexpr std::uint32_t kSrcCopy = 0xCC0020;

// The frame is in 0.01 mm and the bounds in device pixels; the reference device size is given in
// both pixels and millimetres; handles caps the object table.
struct EmfHeader {
    QRectF frameHimetric;
    QRectF boundsDevice;
    QSizeF devicePx, deviceMm;
    std::uint32_t handles = 0;
};

// Needs record type 1, the signature at offset 40 and 88 bytes.
bool readHeader(ByteView bytes, EmfHeader& h) {
    if (bytes.u32(0) != 1 || bytes.u32(40) != kEmfSignature || !bytes.has(0, 88)) return false;
    auto rectAt = [&](std::size_t at) {
        return QRectF(QPointF(bytes.i32(at), bytes.i32(at + 4)),
                      QPointF(bytes.i32(at + 8), bytes.i32(at + 12)));
    };
    h.boundsDevice = rectAt(8);
    h.frameHimetric = rectAt(24);
    h.handles = bytes.u16(56);
    h.devicePx = QSizeF(bytes.i32(72), bytes.i32(76));
    h.deviceMm = QSizeF(bytes.i32(80), bytes.i32(84));
    return true;
}

// Colour references hold red, green and blue in byte order.
QColor colorRef(ByteView v, std::size_t at) {
    return QColor(v.u8(at), v.u8(at + 1), v.u8(at + 2));
}
QPointF pointL(ByteView v, std::size_t at) {
    return QPointF(v.i32(at), v.i32(at + 4));
}
QSizeF sizeL(ByteView v, std::size_t at) {
    return QSizeF(v.i32(at), v.i32(at + 4));
}
QRectF rectL(ByteView v, std::size_t at) {
    return QRectF(pointL(v, at), pointL(v, at + 8));
}
// Six floats eM11, eM12, eM21, eM22, eDx and eDy in the same order as QTransform's affine
// constructor.
QTransform xform(ByteView v, std::size_t at) {
    return QTransform(v.f32(at), v.f32(at + 4), v.f32(at + 8), v.f32(at + 12), v.f32(at + 16),
                      v.f32(at + 20));
}

using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont>;

// Walks the records once. Drawing state lives in the canvas's DcState, while created pens, brushes
// and fonts live in objects_, keyed by handle index, until selected or deleted.
class EmfPlayer {
public:
    EmfPlayer(ByteView bytes, const EmfHeader& header, Canvas& canvas)
        : bytes_(bytes), canvas_(canvas),
          handleLimit_(std::min<std::uint32_t>(header.handles, kMaxHandles)) {}
    void play();

private:
    // The bool-returning handlers report whether they recognised the type, which lets play stop at
    // the first match.
    bool state(std::uint32_t type, ByteView r);
    bool mapping(std::uint32_t type, ByteView r);
    bool shapes(std::uint32_t type, ByteView r);
    bool paths(std::uint32_t type, ByteView r);
    void objects(std::uint32_t type, ByteView r);
    void poly(std::uint32_t type, ByteView r);
    void polyPoly(std::uint32_t type, ByteView r);
    void text(ByteView r, bool wide);
    void bitmaps(std::uint32_t type, ByteView r);
    void gradientFill(ByteView r);
    void selectObject(std::uint32_t index);
    void store(std::uint32_t index, GdiObject object);
    QImage dib(ByteView r, std::size_t fieldsAt, bool keepAlpha = false) const;
    QPainterPath regionData(ByteView r, std::size_t at, std::uint32_t bytes) const;

    ByteView bytes_;
    Canvas& canvas_;
    std::uint32_t handleLimit_;
    // Palettes occupy a slot as std::monostate, so selecting them changes nothing.
    std::unordered_map<std::uint32_t, GdiObject> objects_;
};

// Each record's own size advances the walk. It stops at the end record, after kMaxRecords records,
// or at a size below 8 or past the data, since a zero size would never advance.
void EmfPlayer::play() {
    std::size_t at = 0;
    for (long n = 0; n < kMaxRecords && bytes_.has(at, 8); ++n) {
        const std::uint32_t type = bytes_.u32(at), size = bytes_.u32(at + 4);
        if (size < 8 || size > bytes_.size() - at || type == 14) return; // 14: EOF
        const ByteView r = bytes_.sub(at, size);
        // objects and bitmaps both run for the remaining types; each ignores types it does not
        // know.
        if (!state(type, r) && !mapping(type, r) && !shapes(type, r) && !paths(type, r)) {
            objects(type, r);
            bitmaps(type, r);
        }
        at += size;
    }
}

bool EmfPlayer::state(std::uint32_t type, ByteView r) {
    DcState& dc = canvas_.dc();
    switch (type) {
    case 18:
        dc.bkMode = r.i32(8);
        break;
    case 19:
        dc.polyFillMode = r.i32(8);
        break;
    case 22:
        dc.textAlign = r.u32(8);
        break;
    case 24:
        dc.textColor = colorRef(r, 8);
        break;
    case 25:
        dc.bkColor = colorRef(r, 8);
        break;
    case 27:
        dc.current = pointL(r, 8);
        break;
    case 57:
        // A direction value of 2 selects clockwise arcs; every other value selects
        // counter-clockwise.
        dc.clockwiseArcs = r.u32(8) == 2;
        break;
    case 33:
        canvas_.save();
        break;
    case 34:
        canvas_.restore(r.i32(8));
        break;
    case 26:
        canvas_.offsetClip(pointL(r, 8));
        break;
    case 29:
        canvas_.excludeClipRect(rectL(r, 8));
        break;
    case 30:
        canvas_.intersectClipRect(rectL(r, 8));
        break;
    case 75: { // EXTSELECTCLIPRGN: size, mode, region data
        const std::uint32_t bytes = r.u32(8);
        // A zero data size selects an empty path; the mode comes from offset 12.
        canvas_.selectClipRegion(bytes ? regionData(r, 16, bytes) : QPainterPath(), true,
                                 r.i32(12));
        break;
    }
    default:
        return false;
    }
    return true;
}

bool EmfPlayer::mapping(std::uint32_t type, ByteView r) {
    DcState& dc = canvas_.dc();
    switch (type) {
    case 9:
        dc.windowExt = sizeL(r, 8);
        break;
    case 10:
        dc.windowOrg = pointL(r, 8);
        break;
    case 11:
        dc.viewportExt = sizeL(r, 8);
        break;
    case 12:
        dc.viewportOrg = pointL(r, 8);
        break;
    case 17:
        dc.mapMode = r.i32(8);
        break;
    case 31:
    case 32: { // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX: xNum, xDenom, yNum, yDenom
        // A zero denominator leaves the extent alone. Otherwise extent 100 × 50 scaled by 3/2 and
        // 1/1 becomes 150 × 50.
        if (r.i32(12) == 0 || r.i32(20) == 0) break;
        QSizeF& ext = type == 31 ? dc.viewportExt : dc.windowExt;
        ext = QSizeF(ext.width() * r.i32(8) / r.i32(12), ext.height() * r.i32(16) / r.i32(20));
        break;
    }
    case 35:
        dc.world = xform(r, 8);
        break;
    case 36: {
        const QTransform x = xform(r, 8);
        // Mode 1 resets, 2 applies x before the current transform, 3 applies it after, and 4
        // replaces it; any other mode changes nothing, though mappingChanged still runs.
        switch (r.u32(32)) {
        case 1:
            dc.world = QTransform();
            break;
        case 2:
            dc.world = x * dc.world;
            break;
        case 3:
            dc.world = dc.world * x;
            break;
        case 4:
            dc.world = x;
            break;
        default:
            break;
        }
        break;
    }
    default:
        return false;
    }
    // Every mapping change goes to the canvas so that it can recompute its transform.
    canvas_.mappingChanged();
    return true;
}

// Closed figures build shape and are filled and stroked at the end; open figures, poly, text and
// gradient records draw themselves and return early.
bool EmfPlayer::shapes(std::uint32_t type, ByteView r) {
    QPainterPath shape;
    switch (type) {
    case 42:
        shape.addEllipse(rectL(r, 8).normalized());
        break;
    case 43:
        shape.addRect(rectL(r, 8).normalized());
        break;
    case 44:
        // The record gives the full corner ellipse size, while Qt takes radii, hence the halves.
        shape.addRoundedRect(rectL(r, 8).normalized(), std::abs(r.i32(24)) / 2.0,
                             std::abs(r.i32(28)) / 2.0);
        break;
    case 45:
        canvas_.drawShape(canvas_.arcPath(rectL(r, 8), pointL(r, 24), pointL(r, 32), 0), false,
                          true);
        return true;
    case 55: { // ARCTO: a line from the current position to the arc's start
        QPainterPath arc = canvas_.arcPath(rectL(r, 8), pointL(r, 24), pointL(r, 32), 0);
        QPainterPath line(canvas_.dc().current);
        // An empty arc leaves a zero-length line at the current position.
        line.lineTo(arc.elementCount() ? QPointF(arc.elementAt(0)) : canvas_.dc().current);
        line.connectPath(arc);
        canvas_.drawShape(line, false, true);
        // The current position moves to the arc's end, as for line drawing.
        canvas_.dc().current = line.currentPosition();
        return true;
    }
    case 46:
    case 47:
        shape = canvas_.arcPath(rectL(r, 8), pointL(r, 24), pointL(r, 32), type == 46 ? 1 : 2);
        break;
    case 41: { // ANGLEARC: centre, radius, start and sweep angles
        const QPointF c = pointL(r, 8);
        const double radius = r.u32(16);
        QPainterPath arc(canvas_.dc().current);
        const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
        // arcTo first draws a line from the current point to the arc's start; Qt takes degrees,
        // with positive values running counter-clockwise.
        arc.arcTo(box, r.f32(20), r.f32(24));
        canvas_.drawShape(arc, false, true);
        canvas_.dc().current = arc.currentPosition();
        return true;
    }
    case 54:
        canvas_.lineTo(pointL(r, 8));
        return true;
    case 15:
        canvas_.setPixel(pointL(r, 8), colorRef(r, 16));
        return true;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 85:
    case 86:
    case 87:
    case 88:
    case 89:
        poly(type, r);
        return true;
    case 7:
    case 8:
    case 90:
    case 91:
        polyPoly(type, r);
        return true;
    case 118:
        gradientFill(r);
        return true;
    case 83:
        text(r, false);
        return true;
    case 84:
        text(r, true);
        return true;
    default:
        return false;
    }
    canvas_.drawShape(shape, true, true);
    return true;
}

bool EmfPlayer::paths(std::uint32_t type, ByteView r) {
    switch (type) {
    case 59:
        canvas_.beginPath();
        break;
    case 60:
        canvas_.endPath();
        break;
    case 61:
        canvas_.closeFigure();
        break;
    case 62:
        canvas_.fillPath(true, false);
        break;
    case 63:
        canvas_.fillPath(true, true);
        break;
    case 64:
        canvas_.fillPath(false, true);
        break;
    case 67:
        canvas_.selectClipPath(r.i32(8));
        break;
    case 68:
        canvas_.abortPath();
        break;
    default:
        return false;
    }
    return true;
}

// POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO and their 16-bit
// forms: bounds, count, points.
void EmfPlayer::poly(std::uint32_t type, ByteView r) {
    // The 16-bit forms are numbered 83 above their 32-bit counterparts, e.g. 85 maps to 2.
    const bool small = type >= 85;
    const std::uint32_t kind = small ? type - 83 : type; // 2..6
    const std::size_t count = r.u32(24), pointBytes = small ? 4 : 8;
    // Comparing count with size / pointBytes first keeps count × pointBytes from overflowing.
    if (count > r.size() / pointBytes || !r.has(28, count * pointBytes)) return;
    QPolygonF points;
    points.reserve(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 28 + i * pointBytes;
        points << (small ? QPointF(r.i16(at), r.i16(at + 2)) : pointL(r, at));
    }
    if (points.isEmpty()) return;
    DcState& dc = canvas_.dc();
    const bool fromCurrent = kind == 5 || kind == 6;
    // The "to" kinds start at the current position and use every point; the others start at the
    // first point.
    QPainterPath shape(fromCurrent ? dc.current : points[0]);
    const bool bezier = kind == 2 || kind == 5;
    int i = fromCurrent ? 0 : 1;
    if (bezier) {
        // Each curve takes three points; leftovers are dropped, so 7 points make two curves and an
        // 8th is ignored.
        for (; i + 2 < points.size(); i += 3)
            shape.cubicTo(points[i], points[i + 1], points[i + 2]);
    } else {
        for (; i < points.size(); ++i)
            shape.lineTo(points[i]);
    }
    if (fromCurrent) {
        dc.current = shape.currentPosition();
        canvas_.drawShape(shape, false, true);
    } else if (kind == 3) {
        shape.closeSubpath();
        canvas_.drawShape(shape, true, true);
    } else {
        canvas_.drawShape(shape, false, true);
    }
}

// POLYPOLYLINE, POLYPOLYGON (and 16-bit): bounds, polygon count, point
// count, the counts, then the points.
void EmfPlayer::polyPoly(std::uint32_t type, ByteView r) {
    const bool small = type >= 90;
    const bool closed = type == 8 || type == 91;
    const std::size_t polygons = r.u32(24), total = r.u32(28), pointBytes = small ? 4 : 8;
    // These guards keep the multiplications below from overflowing.
    if (polygons > r.size() / 4 || total > r.size() / pointBytes) return;
    std::size_t at = 32 + polygons * 4;
    if (!r.has(at, total * pointBytes)) return;
    QPainterPath shape;
    std::size_t used = 0;
    for (std::size_t k = 0; k < polygons; ++k) {
        const std::size_t count = r.u32(32 + 4 * k);
        // A polygon count exceeding the points left abandons the whole record.
        if (count > total - used) return;
        QPolygonF points;
        for (std::size_t i = 0; i < count; ++i, at += pointBytes)
            points << (small ? QPointF(r.i16(at), r.i16(at + 2)) : pointL(r, at));
        used += count;
        shape.addPolygon(points);
        if (closed) shape.closeSubpath();
    }
    // All polygons go into one path, so they are filled together.
    canvas_.drawShape(shape, closed, true);
}

// EXTTEXTOUTA/W: bounds, graphics mode, scales, then the text: reference
// point, character count, string offset, options, rectangle, dx offset.
void EmfPlayer::text(ByteView r, bool wide) {
    // The offsets count from the record's start.
    const std::size_t count = r.u32(44), stringAt = r.u32(48), dxAt = r.u32(72);
    const std::uint32_t options = r.u32(52);
    const std::size_t unit = wide ? 2 : 1;
    if (count > r.size() || !r.has(stringAt, count * unit)) return;
    QString text;
    if (wide) {
        for (std::size_t i = 0; i < count; ++i)
            text.append(QChar(r.u16(stringAt + 2 * i)));
    } else {
        // Single-byte text is decoded with the selected font's charset.
        text = decodeText(r.sub(stringAt, count), canvas_.dc().font.charset);
    }
    std::vector<double> dx;
    // With EtoPdy each advance is an x, y pair, and only x is read.
    const std::size_t step = options & EtoPdy ? 8 : 4;
    // Missing or short advances leave dx empty.
    if (dxAt != 0 && r.has(dxAt, count * step))
        for (std::size_t i = 0; i < count; ++i)
            dx.push_back(r.i32(dxAt + step * i));
    const QRectF rect = rectL(r, 56);
    canvas_.drawText(pointL(r, 36), text, dx, options, &rect);
}

// GRADIENTFILL: bounds, vertex count, item count, mode (0 horizontal
// rectangles, 1 vertical rectangles, 2 triangles), the vertices {x, y, 16-bit
// red, green, blue, alpha}, then the items as vertex indexes. Triangles are
// filled with the mean of their corners' colours.
void EmfPlayer::gradientFill(ByteView r) {
    const std::size_t vertices = r.u32(24), items = r.u32(28);
    const std::uint32_t mode = r.u32(32);
    const std::size_t itemBytes = mode == 2 ? 12 : 8;
    // Guards against overflow before the offsets are computed.
    if (vertices > r.size() / 16 || items > r.size() / itemBytes) return;
    const std::size_t itemsAt = 36 + vertices * 16;
    if (!r.has(itemsAt, items * itemBytes)) return;
    auto point = [&](std::size_t v) { return pointL(r, 36 + v * 16); };
    auto colour = [&](std::size_t v) {
        const std::size_t at = 36 + v * 16 + 8;
        // Each 16-bit channel keeps its high byte: 0xFF00 becomes 255.
        return QColor(r.u16(at) >> 8, r.u16(at + 2) >> 8, r.u16(at + 4) >> 8);
    };
    for (std::size_t i = 0; i < items; ++i) {
        const std::size_t at = itemsAt + i * itemBytes;
        const std::uint32_t a = r.u32(at), b = r.u32(at + 4), c = mode == 2 ? r.u32(at + 8) : 0;
        // Items naming absent vertices are skipped; c is 0 for rectangles.
        if (a >= vertices || b >= vertices || c >= vertices) continue;
        QPainterPath shape;
        if (mode == 2) {
            shape.addPolygon(QPolygonF({point(a), point(b), point(c)}));
            const QColor ca = colour(a), cb = colour(b), cc = colour(c);
            // E.g. reds 255, 0 and 0 average to 85.
            canvas_.fillRegion(shape, QColor((ca.red() + cb.red() + cc.red()) / 3,
                                             (ca.green() + cb.green() + cc.green()) / 3,
                                             (ca.blue() + cb.blue() + cc.blue()) / 3));
            continue;
        }
        const QRectF box = QRectF(point(a), point(b)).normalized();
        shape.addRect(box);
        QLinearGradient gradient(box.topLeft(), mode == 0 ? box.topRight() : box.bottomLeft());
        // The gradient runs across the normalised box, so colours swap when vertex a lies right of
        // (or below) b.
        const bool reversed = mode == 0 ? point(a).x() > point(b).x() : point(a).y() > point(b).y();
        gradient.setColorAt(0, colour(reversed ? b : a));
        gradient.setColorAt(1, colour(reversed ? a : b));
        canvas_.fillRegion(shape, gradient);
    }
}

void EmfPlayer::store(std::uint32_t index, GdiObject object) {
    // Index 0 and indexes past the handle limit are dropped.
    if (index == 0 || index >= handleLimit_) return;
    objects_[index] = std::move(object);
}

void EmfPlayer::selectObject(std::uint32_t index) {
    DcState& dc = canvas_.dc();
    if (index & kStockObject) {
        const std::uint32_t stock = index & ~kStockObject;
        // Stock numbers 0 to 4 are solid brushes from white down to black.
        static const int greys[] = {255, 192, 128, 64, 0};
        if (stock <= 4)
            dc.brush = LogBrush{BsSolid, QColor(greys[stock], greys[stock], greys[stock]), 0, {}};
        else if (stock == 5)
            dc.brush = LogBrush{BsNull, Qt::white, 0, {}};
        else if (stock == 6 || stock == 7)
            dc.pen = LogPen{PsSolid, 0, stock == 6 ? Qt::white : Qt::black};
        else if (stock == 8)
            dc.pen = LogPen{PsNull, 0, Qt::black};
        else if (stock >= 10 && stock <= 17 && stock != 15)
            dc.font = LogFont{};
        return;
    }
    auto found = objects_.find(index);
    // Unknown indexes, and monostate slots, leave the selection unchanged.
    if (found == objects_.end()) return;
    if (auto* pen = std::get_if<LogPen>(&found->second))
        dc.pen = *pen;
    else if (auto* brush = std::get_if<LogBrush>(&found->second))
        dc.brush = *brush;
    else if (auto* font = std::get_if<LogFont>(&found->second))
        dc.font = *font;
}

// A bitmap given by {bmi offset, bmi size, bits offset, bits size} fields
// starting at `fieldsAt` + 4 (the usage field precedes them in most records).
QImage EmfPlayer::dib(ByteView r, std::size_t fieldsAt, bool keepAlpha) const {
    const std::uint32_t bmiAt = r.u32(fieldsAt + 4), bmiBytes = r.u32(fieldsAt + 8),
                        bitsAt = r.u32(fieldsAt + 12), bitsBytes = r.u32(fieldsAt + 16);
    // A zero-size header is refused.
    if (!r.has(bmiAt, bmiBytes) || !r.has(bitsAt, bitsBytes) || bmiBytes == 0) return {};
    return decodeDib(r.sub(bmiAt, bmiBytes), r.sub(bitsAt, bitsBytes), keepAlpha);
}

void EmfPlayer::objects(std::uint32_t type, ByteView r) {
    switch (type) {
    case 37:
        selectObject(r.u32(8));
        break;
    case 40:
        objects_.erase(r.u32(8));
        break;
    case 38:
        // The pen's width is the x of a point at 16; the colour follows at 24.
        store(r.u32(8), LogPen{r.i32(12), static_cast<double>(r.i32(16)), colorRef(r, 24)});
        break;
    case 95: { // EXTCREATEPEN: a null brush style makes a null pen
        // Style at 28, width at 32, brush style at 36, colour at 40.
        LogPen pen{r.i32(28), static_cast<double>(r.u32(32)), colorRef(r, 40)};
        if (r.u32(36) == BsNull) pen.style = PsNull;
        store(r.u32(8), pen);
        break;
    }
    case 39:
        store(r.u32(8), LogBrush{r.i32(12), colorRef(r, 16), r.i32(20), {}});
        break;
    case 93:
    case 94: { // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT: usage, bmi, bits
        // The colour is a fallback, since the pattern image carries the look and may be null.
        store(r.u32(8), LogBrush{BsDibPattern, Qt::gray, 0, dib(r, 12)});
        break;
    }
    case 82: {
        LogFont font;
        font.height = r.i32(12);
        font.width = r.i32(16);
        font.escapement = r.i32(20);
        font.weight = r.i32(28);
        font.italic = r.u8(32);
        font.underline = r.u8(33);
        font.strikeOut = r.u8(34);
        font.charset = r.u8(35);
        // Up to 32 UTF-16 units, ending at the first zero.
        for (std::size_t i = 0; i < 32 && r.has(40 + 2 * i, 2) && r.u16(40 + 2 * i); ++i)
            font.face.append(QChar(r.u16(40 + 2 * i)));
        store(r.u32(8), font);
        break;
    }
    case 49:
        store(r.u32(8), std::monostate{});
        break; // palettes
    case 71: { // FILLRGN: bounds, size, brush, region
        // Stock brush indexes are never in objects_, so they draw nothing here.
        auto found = objects_.find(r.u32(28));
        const auto* brush =
            found != objects_.end() ? std::get_if<LogBrush>(&found->second) : nullptr;
        if (brush) canvas_.fillRegion(regionData(r, 32, r.u32(24)), canvas_.brushOf(*brush));
        break;
    }
    case 74:
        canvas_.fillRegion(regionData(r, 28, r.u32(24)), canvas_.currentBrush());
        break;
    default:
        break;
    }
}

// Region data: a 32-byte header (size, type, rectangle count, bytes,
// bounds), then the rectangles.
QPainterPath EmfPlayer::regionData(ByteView r, std::size_t at, std::uint32_t bytes) const {
    QPainterPath path;
    const ByteView data = r.sub(at, bytes);
    const std::size_t count = data.u32(8);
    // The count is checked against the data size first, so the multiplication cannot overflow.
    if (count > data.size() / 16 || !data.has(32, count * 16)) return path;
    for (std::size_t i = 0; i < count; ++i)
        path.addRect(rectL(data, 32 + 16 * i).normalized());
    return path;
}

void EmfPlayer::bitmaps(std::uint32_t type, ByteView r) {
    switch (type) {
    case 76:    // BITBLT
    case 77:    // STRETCHBLT
    case 114:   // ALPHABLEND
    case 116: { // TRANSPARENTBLT
        const QRectF dest(pointL(r, 24), sizeL(r, 32));
        const std::uint32_t rop = r.u32(40);
        // For type 114 the field at 40 holds blend settings, and the low bit of its top byte turns
        // on per-pixel alpha.
        const bool alpha = type == 114 && (r.u8(43) & 1);
        const QImage image = dib(r, 80, alpha);
        if (image.isNull()) {
            // A failed or missing bitmap turns BitBlt and StretchBlt into a pattern fill by raster
            // operation.
            if (type == 76 || type == 77) canvas_.patternBlt(dest, rop);
            return;
        }
        // BitBlt copies at the destination's size; the others read a source size at 100.
        QRectF source(pointL(r, 44), type == 76 ? dest.size() : sizeL(r, 100));
        canvas_.drawBitmap(dest, image, source.normalized(),
                           type == 76 || type == 77 ? rop : kSrcCopy);
        break;
    }
    case 81:                               // STRETCHDIBITS
    case 80: {                             // SETDIBITSTODEVICE
        const QImage picture = dib(r, 44); // bmi and bits fields at 48..63
        if (picture.isNull()) return;
        const QSizeF sourceSize = sizeL(r, 40);
        QRectF source(pointL(r, 32), sourceSize);
        // E.g. a picture 100 rows tall with source top 10 and height 20 gets a top of 70.
        source.moveTop(picture.height() - source.top() -
                       source.height()); // rows count from the bottom
        // SetDIBitsToDevice does not stretch: the destination takes the source size.
        const QRectF dest(pointL(r, 24), type == 81 ? sizeL(r, 72) : sourceSize);
        canvas_.drawBitmap(dest, picture, source.normalized(), type == 81 ? r.u32(68) : kSrcCopy);
        break;
    }
    default:
        break;
    }
}

} // namespace

MetafileInfo emfInfo(ByteView bytes) {
    EmfHeader header;
    if (!readHeader(bytes, header)) return {};
    MetafileInfo info;
    info.kind = MetafileKind::Emf;
    // Stays in 0.01 mm.
    info.sizeHimetric = header.frameHimetric.normalized().size();
    return info;
}

bool playEmf(ByteView bytes, QPainter& painter, const QRectF& target) {
    EmfHeader header;
    if (!readHeader(bytes, header)) return false;
    // 96 dpi is the fallback when the header has no usable device size.
    double pxPerMm = 96 / 25.4;
    if (header.deviceMm.width() > 0 && header.devicePx.width() > 0)
        pxPerMm = header.devicePx.width() / header.deviceMm.width();
    // The frame (0.01 mm) in reference device pixels; the bounds when it is empty.
    QRectF frame(header.frameHimetric.topLeft() * pxPerMm / 100,
                 header.frameHimetric.bottomRight() * pxPerMm / 100);
    // The bounds are inclusive, hence the extra pixel.
    if (frame.normalized().isEmpty()) frame = header.boundsDevice.adjusted(0, 0, 1, 1);
    Canvas canvas(painter, target, Canvas::Mapping::DeviceFrameToTarget);
    canvas.setDeviceFrame(frame.normalized(), pxPerMm);
    EmfPlayer(bytes, header, canvas).play();
    return true;
}

} // namespace kvelo::metafile
