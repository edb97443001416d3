/*
 * Implements the GDI device context of Canvas.h on a QPainter. The constructor saves the painter
 * twice. The outer level keeps the caller's transform and the clip to the target. applyClip pops
 * and re-pushes the inner level, so each clip change starts again from that state. mappingChanged
 * caches the logical-to-target transform in toTarget_, and every drawing call composes it with
 * base_ through logicalToPainter. Shapes pass through drawShape, which adds them to path_ inside a
 * path bracket and otherwise skips any shape whose painter-space extent is too large. Clip regions
 * are kept in device pixels in dc_.clip, so save() and restore() snapshot them along with the rest
 * of DcState.
 */
#include "metafile/Canvas.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kvelo::metafile {
namespace {

// save() ignores pushes past this depth, so later relative restores count only the states that
// were kept.
constexpr std::size_t kMaxSavedStates = 1024;
// Clip regions beyond these sizes are not combined further (or are replaced
// by their bounds), so hostile clip sequences stay cheap.
constexpr int kMaxClipRects = 4000;
constexpr int kMaxClipPolygons = 2000;
// Shapes whose painter-space extent passes this are not drawn: no document
// draws them, and rasterising or dashing them costs unbounded time.
constexpr double kMaxExtentPx = 1e7;
// Qt clips paths beyond its rasteriser's coordinate range with boolean path
// operations, which take seconds on complex paths: past this extent only
// simple shapes (rectangles, ellipses, short lines) are drawn.
constexpr double kMaxComplexExtentPx = 3e4;
// Past kMaxComplexExtentPx, only shapes with at most this many path elements are drawn; a
// rectangle path has 5 elements and passes.
constexpr int kMaxComplexElements = 64;
// Strokes whose extent passes this are drawn solid, because the cost of dashing grows with the
// length of the path.
constexpr double kMaxDashedExtentPx = 1e5;
// drawText skips text whose device height is above this.
constexpr double kMaxTextHeightPx = 4000;

// Raster operation codes matched by prepareForRop, patternBlt and drawBitmap; codes not listed
// fall to each switch's default branch.
constexpr std::uint32_t kSrcAnd = 0x8800C6, kSrcPaint = 0xEE0086, kSrcInvert = 0x660046,
                        kNotSrcCopy = 0x330008, kMergePaint = 0xBB0226, kPatCopy = 0xF00021,
                        kPatInvert = 0x5A0049, kDstInvert = 0x550009, kBlackness = 0x000042,
                        kWhiteness = 0xFF0062, kMaskPattern = 0xB8074A, kDestination = 0xAA0029;

// False for NaN extents too (a degenerate transform).
bool withinExtent(const QRectF& extent, double maxPx) {
    return extent.width() <= maxPx && extent.height() <= maxPx;
}

// The geometric mean of the two axis scales, unchanged by rotation: a scale of (2, 8) gives
// sqrt(16) = 4.
double linearScale(const QTransform& t) {
    return std::sqrt(std::abs(t.determinant()));
}

// Drops the translation so that offsets and pattern steps are mapped without being moved.
QTransform linearPart(const QTransform& t) {
    return QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0);
}

// Millimetres per logical unit for the fixed-size modes; 0 for any other mode, which
// mappingChanged takes as a mode without a fixed unit.
double mmPerUnit(int mapMode) {
    switch (mapMode) {
    case 2:
        return 0.1; // MM_LOMETRIC
    case 3:
        return 0.01; // MM_HIMETRIC
    case 4:
        return 0.254; // MM_LOENGLISH
    case 5:
        return 0.0254; // MM_HIENGLISH
    case 6:
        return 25.4 / 1440; // MM_TWIPS
    default:
        return 0;
    }
}

// Guards divisions by an extent: a zero extent scales as if it were 1 instead of giving infinity.
double nonZero(double v) {
    return v == 0 ? 1 : v;
}

// Matches case-insensitively on prefixes (and "mono" anywhere) to pick a Liberation family; an
// empty face becomes the serif, and any other face is passed to Qt unchanged.
QString screenFamily(const QString& face) {
    const QString f = face.toLower();
    if (f.startsWith(QLatin1String("times")) || f.isEmpty())
        return QStringLiteral("Liberation Serif");
    if (f.startsWith(QLatin1String("arial")) || f.startsWith(QLatin1String("helv")) ||
        f.startsWith(QLatin1String("ms sans")) || f.startsWith(QLatin1String("tahoma")) ||
        f.startsWith(QLatin1String("verdana")) || f.startsWith(QLatin1String("calibri")))
        return QStringLiteral("Liberation Sans");
    if (f.startsWith(QLatin1String("courier")) || f.contains(QLatin1String("mono")))
        return QStringLiteral("Liberation Mono");
    return face;
}

// Hatch indices 0 to 4 map one to one; any other value, including a negative one, gives the
// diagonal cross.
Qt::BrushStyle hatchStyle(int hatch) {
    switch (hatch) {
    case 0:
        return Qt::HorPattern;
    case 1:
        return Qt::VerPattern;
    case 2:
        return Qt::FDiagPattern;
    case 3:
        return Qt::BDiagPattern;
    case 4:
        return Qt::CrossPattern;
    default:
        return Qt::DiagCrossPattern;
    }
}

// Pixels of `colour` (within a small tolerance) become transparent: how the
// AND/OR masking copies look on painters without blend modes (PDF, printers).
QImage withTransparent(const QImage& image, QRgb colour) {
    // Converting to ARGB32 gives every pixel an alpha channel, so a scan line can be read as QRgb
    // and a pixel can be zeroed to transparent.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (colour & 0xFFFFFF)) line[x] = 0;
    }
    return result;
}

// Device advances of the characters: the record's dx (logical units) where
// given, else the font's own.
std::vector<double> textAdvances(const QString& text, const std::vector<double>& dx, double sx,
                                 const QFontMetricsF& fm) {
    // Holds one advance per character. A dx shorter than the text leaves the font advance for the
    // rest, and extra dx entries are ignored: "ab" with dx {10} and sx 2 gives {20, advance of
    // 'b'}.
    std::vector<double> advances;
    for (int i = 0; i < text.size(); ++i)
        advances.push_back(static_cast<std::size_t>(i) < dx.size() ? dx[i] * sx
                                                                   : fm.horizontalAdvance(text[i]));
    return advances;
}

// Draws each character on its own at the running x, so the record's spacing is kept in whatever
// frame the caller set, which may be rotated.
void drawSpaced(QPainter& painter, const QString& text, const std::vector<double>& advances,
                QPointF at) {
    for (int i = 0; i < text.size(); ++i) {
        painter.drawText(at, QString(text[i]));
        at.rx() += advances[static_cast<std::size_t>(i)];
    }
}

} // namespace

Canvas::Canvas(QPainter& painter, const QRectF& target, Mapping mapping)
    : painter_(painter), target_(target), mapping_(mapping) {
    // The outer save lets the destructor hand the caller's painter back unchanged.
    painter_.save();
    // Captured before any change: the transform from target coordinates to device pixels, used for
    // clip regions, pixels and the default font size.
    base_ = painter_.transform();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_.setClipRect(target_, Qt::IntersectClip);
    painter_.save(); // the clip above is restored whenever ours changes
    // frameToTarget_ is still the identity here, until setDeviceFrame replaces it.
    mappingChanged();
}

Canvas::~Canvas() {
    // Two restores match the two saves in the constructor; applyClip always pairs its restore with
    // a save, so the count stays balanced.
    painter_.restore();
    painter_.restore();
}

void Canvas::setDeviceFrame(const QRectF& frame, double devicePxPerMm) {
    // A non-positive resolution falls back to 96 dpi.
    devicePxPerMm_ = devicePxPerMm > 0 ? devicePxPerMm : 96 / 25.4;
    const double w = nonZero(frame.width()), h = nonZero(frame.height());
    // Stretches the frame onto the target: a frame 1000 wide onto a target 200 wide at left 0
    // sends device x 500 to target x 100.
    frameToTarget_ = QTransform::fromTranslate(-frame.left(), -frame.top()) *
                     QTransform::fromScale(target_.width() / w, target_.height() / h) *
                     QTransform::fromTranslate(target_.left(), target_.top());
    mappingChanged();
}

void Canvas::mappingChanged() {
    // Qt composes row vectors, so the leftmost factor applies first: world, then the window
    // origin, then the scale, the viewport origin and the frame.
    const QTransform fromWindow = QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y());
    if (mapping_ == Mapping::WindowToTarget) {
        // WMF ignores the map mode, the viewport and the world transform. With windowOrg x 100,
        // windowExt 1000 and a target 500 wide at 0, logical x 600 maps to (600 - 100) * 0.5 =
        // 250.
        toTarget_ = fromWindow *
                    QTransform::fromScale(target_.width() / nonZero(dc_.windowExt.width()),
                                          target_.height() / nonZero(dc_.windowExt.height())) *
                    QTransform::fromTranslate(target_.left(), target_.top());
        return;
    }
    double sx = 1, sy = 1;
    // Fixed modes negate y so that logical y grows upward. At 96 dpi, mode 2 gives 0.1 * 3.7795,
    // about 0.378 px per unit.
    if (const double mm = mmPerUnit(dc_.mapMode); mm > 0) {
        sx = mm * devicePxPerMm_;
        sy = -sx;
    } else if (dc_.mapMode == 7 || dc_.mapMode == 8) {
        sx = dc_.viewportExt.width() / nonZero(dc_.windowExt.width());
        sy = dc_.viewportExt.height() / nonZero(dc_.windowExt.height());
        if (dc_.mapMode == 7) { // MM_ISOTROPIC keeps units square
            const double m = std::min(std::abs(sx), std::abs(sy));
            // For example sx 2 and sy -3 become 2 and -2: the smaller magnitude, keeping each
            // sign.
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // Only mode 1 and modes 7 and up place the viewport origin; the fixed modes 2 to 6 map the
    // window origin to the frame origin.
    const QPointF vpOrg = dc_.mapMode == 1 || dc_.mapMode >= 7 ? dc_.viewportOrg : QPointF();
    toTarget_ = dc_.world * fromWindow * QTransform::fromScale(sx, sy) *
                QTransform::fromTranslate(vpOrg.x(), vpOrg.y()) * frameToTarget_;
}

QTransform Canvas::logicalToTarget() const {
    return toTarget_;
}

void Canvas::save() {
    if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_);
}

void Canvas::restore(int relative) {
    // Negative counts back from the top and positive is a 1-based level. With 3 saved, restore(-1)
    // loads saved_[2] and keeps 2, and restore(1) loads saved_[0] and keeps none; 0 or -4 is
    // ignored.
    const long long level =
        relative < 0 ? static_cast<long long>(saved_.size()) + relative : relative - 1;
    if (level < 0 || level >= static_cast<long long>(saved_.size())) return;
    dc_ = saved_[static_cast<std::size_t>(level)];
    saved_.resize(static_cast<std::size_t>(level));
    // The mapping and the clip both live in dc_, so both are rebuilt after the swap.
    mappingChanged();
    applyClip();
}

QPen Canvas::currentPen() const {
    const LogPen& p = dc_.pen;
    // The low nibble holds the style; the higher bits hold the cap and the join.
    const int style = p.style & 0xF;
    if (style == PsNull) return Qt::NoPen;
    const double scale = linearScale(toTarget_);
    // At least one target pixel wide, as GDI never draws thinner than a pixel.
    const double minWidth = scale > 0 ? 1 / scale : 1;
    const double width = std::max(std::abs(p.width), minWidth);
    QPen pen(p.color, width);
    const int cap = p.style & 0xF00, join = p.style & 0xF000;
    pen.setCapStyle(cap == 0x100 ? Qt::SquareCap : cap == 0x200 ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(join == 0x1000   ? Qt::BevelJoin
                     : join == 0x2000 ? Qt::MiterJoin
                                      : Qt::RoundJoin);
    // GDI dashes only thin pens; the pattern is in pen widths.
    if (width * scale <= 1.5 && style >= PsDash && style <= PsDashDotDot) {
        static const QVector<qreal> patterns[] = {
            {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
        // The index is style - PsDash, so PsDash takes {18, 6} and PsDot takes {3, 3}; Qt counts
        // dash lengths in pen widths.
        pen.setDashPattern(patterns[style - PsDash]);
    }
    return pen;
}

QBrush Canvas::brushOf(const LogBrush& b) const {
    QBrush brush;
    switch (b.style) {
    case BsNull:
        return Qt::NoBrush;
    case BsHatched:
        brush = QBrush(b.color, hatchStyle(b.hatch));
        break;
    case BsPattern:
    case BsDibPattern:
        // A pattern brush without its image falls back to plain gray instead of drawing nothing.
        if (b.pattern.isNull()) return QBrush(Qt::gray);
        brush = QBrush(b.pattern);
        // A pattern pixel is a target pixel, whatever the logical units.
        brush.setTransform(linearPart(toTarget_).inverted());
        break;
    default:
        brush = QBrush(b.color);
        break;
    }
    return brush;
}

QBrush Canvas::currentBrush() const {
    return brushOf(dc_.brush);
}

void Canvas::drawShape(const QPainterPath& shape, bool fill, bool stroke) {
    // Inside a bracket, nothing is drawn or checked for extent; the shape only joins path_.
    if (inPath_) {
        path_.addPath(shape);
        return;
    }
    const QTransform toPainter = logicalToPainter();
    const QRectF extent = toPainter.mapRect(shape.controlPointRect());
    if (!withinExtent(extent, kMaxExtentPx)) return;
    if (!withinExtent(extent, kMaxComplexExtentPx) && shape.elementCount() > kMaxComplexElements)
        return;
    painter_.setTransform(toPainter);
    QPainterPath s = shape;
    // polyFillMode 2 is winding; any other value is odd-even.
    s.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill && dc_.brush.style != BsNull) {
        // An opaque background shows between the hatch lines, so it is filled first and the hatch
        // is laid over it.
        if (dc_.brush.style == BsHatched && dc_.bkMode == Opaque) painter_.fillPath(s, dc_.bkColor);
        painter_.fillPath(s, currentBrush());
    }
    if (stroke) {
        QPen pen = currentPen();
        if (!withinExtent(extent, kMaxDashedExtentPx))
            pen.setStyle(pen.style() == Qt::NoPen ? Qt::NoPen : Qt::SolidLine);
        painter_.strokePath(s, pen);
    }
}

void Canvas::lineTo(const QPointF& to) {
    if (inPath_) {
        // A path that is still empty starts at the current position, so the first segment joins
        // it.
        if (path_.elementCount() == 0) path_.moveTo(dc_.current);
        path_.lineTo(to);
    } else {
        QPainterPath line(dc_.current);
        line.lineTo(to);
        drawShape(line, false, true);
    }
    dc_.current = to;
}

void Canvas::drawPolyline(const QPolygonF& points) {
    // Fewer than two points draw nothing, and the current position does not move.
    if (points.size() < 2) return;
    QPainterPath line;
    line.addPolygon(points);
    drawShape(line, false, true);
}

// GDI arcs run counterclockwise (unless the arc direction says otherwise)
// from the ray through `start` to the ray through `end`. closeKind: 0 arc,
// 1 chord, 2 pie.
QPainterPath Canvas::arcPath(const QRectF& box, QPointF start, QPointF end, int closeKind) const {
    const QRectF r = box.normalized();
    const QPointF c = r.center();
    // Angles are taken on the box normalised to a unit circle, so elliptic boxes work. y is
    // negated so that angles grow counterclockwise on screen, as QPainterPath::arcTo expects.
    auto angleOf = [&](QPointF p) {
        const double nx = (p.x() - c.x()) / nonZero(r.width() / 2);
        const double ny = (p.y() - c.y()) / nonZero(r.height() / 2);
        return std::atan2(-ny, nx) * 180 / M_PI;
    };
    const double a0 = angleOf(start);
    double sweep = angleOf(end) - a0;
    // The sweep ends up in [-360, 0) clockwise or (0, 360] counterclockwise, so equal start and
    // end rays give a full ellipse. Start at the right and end at the top gives 0 and 90, a
    // quarter turn.
    if (dc_.clockwiseArcs) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath path;
    if (closeKind == 2) {
        // A pie starts at the centre, so closing the subpath adds both radii; a chord closes
        // straight between the two ends of the arc.
        path.moveTo(c);
        path.arcTo(r, a0, sweep);
    } else {
        path.arcMoveTo(r, a0);
        path.arcTo(r, a0, sweep);
    }
    if (closeKind != 0) path.closeSubpath();
    return path;
}

void Canvas::setPixel(const QPointF& at, const QColor& colour) {
    const QTransform t = logicalToPainter();
    // Drawn in device pixels with at least one pixel per side, scaled by base_ so that a zoomed
    // painter shows a larger dot.
    painter_.setTransform(QTransform());
    const QPointF p = t.map(at);
    const double side = std::max(1.0, linearScale(base_));
    painter_.fillRect(QRectF(p, QSizeF(side, side)), colour);
}

void Canvas::beginPath() {
    path_ = QPainterPath();
    // Starts at the current position, as lineTo inside a bracket expects.
    path_.moveTo(dc_.current);
    inPath_ = true;
}

void Canvas::abortPath() {
    path_ = QPainterPath();
    inPath_ = false;
}

void Canvas::fillPath(bool fill, bool stroke) {
    // The bracket is closed first; otherwise drawShape would add path_ to itself.
    inPath_ = false;
    drawShape(path_, fill, stroke);
    path_ = QPainterPath();
}

void Canvas::selectClipPath(int mode) {
    inPath_ = false;
    // Stored in target coordinates, like every region passed to combineClip.
    QPainterPath region = toTarget_.map(path_);
    region.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    combineClip(region, mode);
    path_ = QPainterPath();
}

void Canvas::applyClip() {
    // Popping to the level saved in the constructor drops the previous clip instead of
    // intersecting with it. It also resets the transform, which each drawing call sets again.
    painter_.restore();
    painter_.save();
    if (!dc_.hasClip) return;
    painter_.setTransform(QTransform());
    painter_.setClipRegion(dc_.clip, Qt::IntersectClip);
}

QRegion Canvas::deviceRegion(const QPainterPath& targetRegion) const {
    QRegion region;
    const bool winding = targetRegion.fillRule() == Qt::WindingFill;
    // Mapped through base_ into device pixels; toPolygon then rounds the points to whole pixels.
    const QList<QPolygonF> polygons = targetRegion.toSubpathPolygons(base_);
    if (polygons.size() > kMaxClipPolygons)
        return QRegion(base_.mapRect(targetRegion.boundingRect()).toAlignedRect());
    for (const QPolygonF& polygon : polygons) {
        const QRegion part(polygon.toPolygon(), winding ? Qt::WindingFill : Qt::OddEvenFill);
        // Winding unites the subpaths and odd-even xors them, so holes from opposite subpaths work
        // only under odd-even.
        region = winding ? region.united(part) : region.xored(part);
    }
    return region;
}

void Canvas::combineClip(const QPainterPath& targetRegion, int mode) {
    const QRegion region = deviceRegion(targetRegion);
    // Without a clip, the operand is the whole target, so Or, Xor and Diff act against the full
    // drawing area.
    QRegion current = dc_.hasClip ? dc_.clip : QRegion(base_.mapRect(target_).toAlignedRect());
    switch (mode) {
    case RgnAnd:
        current = current.intersected(region);
        break;
    case RgnOr:
        current = current.united(region);
        break;
    case RgnXor:
        current = current.xored(region);
        break;
    case RgnDiff:
        current = current.subtracted(region);
        break;
    // RgnCopy and any unknown mode replace the clip.
    default:
        current = region;
        break;
    }
    // The combine is dropped, and the previous clip stays in force.
    if (current.rectCount() > kMaxClipRects) return; // keep the last bounded clip
    dc_.clip = current;
    dc_.hasClip = true;
    applyClip();
}

void Canvas::intersectClipRect(const QRectF& logical) {
    QPainterPath rect;
    rect.addRect(logical.normalized());
    // Mapped through toTarget_, so under a rotated world transform the rectangle becomes a
    // polygon.
    combineClip(toTarget_.map(rect), RgnAnd);
}

void Canvas::excludeClipRect(const QRectF& logical) {
    QPainterPath rect;
    rect.addRect(logical.normalized());
    combineClip(toTarget_.map(rect), RgnDiff);
}

void Canvas::selectClipRegion(const QPainterPath& region, bool deviceUnits, int mode) {
    if (region.isEmpty() && mode == RgnCopy) {
        resetClip();
        return;
    }
    const QTransform& t =
        deviceUnits && mapping_ == Mapping::DeviceFrameToTarget ? frameToTarget_ : toTarget_;
    combineClip(t.map(region), mode);
}

void Canvas::offsetClip(const QPointF& logical) {
    if (!dc_.hasClip) return;
    // Translation is dropped, and the offset is rounded to whole device pixels: a scale of 0.5
    // turns (3, 0) into 1.5, which rounds to 2.
    const QPointF delta = linearPart(logicalToPainter()).map(logical);
    dc_.clip.translate(delta.toPoint());
    applyClip();
}

void Canvas::resetClip() {
    dc_.hasClip = false;
    dc_.clip = QRegion();
    applyClip();
}

void Canvas::fillRect(const QRectF& logical, const QBrush& brush) {
    // Unlike drawShape, this ignores the path bracket and the extent limits.
    painter_.setTransform(logicalToPainter());
    painter_.fillRect(logical.normalized(), brush);
}

void Canvas::fillRegion(const QPainterPath& logical, const QBrush& brush) {
    painter_.setTransform(logicalToPainter());
    painter_.fillPath(logical, brush);
}

QFont Canvas::fontForDevice(double heightPx, double widthPx) const {
    const LogFont& lf = dc_.font;
    QFont font(screenFamily(lf.face));
    // Weight 0 becomes 400, and the result is clamped to Qt's 1 to 1000.
    font.setWeight(
        static_cast<QFont::Weight>(std::clamp(lf.weight == 0 ? 400 : lf.weight, 1, 1000)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(heightPx))));
    if (lf.height > 0) { // a cell height: ascent + descent
        const QFontMetricsF fm(font);
        const double cell = fm.ascent() + fm.descent();
        // Rescales so that ascent plus descent equals the cell height: heightPx 20 with a cell of
        // 24 becomes round(400 / 24) = 17.
        if (cell > 0)
            font.setPixelSize(
                std::max(1, static_cast<int>(std::lround(heightPx * heightPx / cell))));
    }
    if (widthPx > 0) {
        const QFontMetricsF fm(font);
        // Stretches the width against the average character width: widthPx 5 against an average of
        // 10 gives a stretch of 50.
        if (fm.averageCharWidth() > 0)
            font.setStretch(std::clamp(
                static_cast<int>(std::lround(100 * widthPx / fm.averageCharWidth())), 1, 4000));
    }
    return font;
}

void Canvas::drawText(QPointF reference, const QString& text, const std::vector<double>& dx,
                      std::uint32_t options, const QRectF* rect) {
    // The opaque box is filled even when the text is empty or skipped.
    if (rect && (options & EtoOpaque)) fillRect(*rect, dc_.bkColor);
    if (text.isEmpty() || (options & EtoGlyphIndex)) return;
    const bool updateCp = dc_.textAlign & 1;
    if (updateCp) reference = dc_.current;
    const QTransform t = logicalToPainter();
    // sx and sy are the lengths of the transformed x and y axes, so a rotation does not change
    // them.
    const double sx = std::hypot(t.m11(), t.m12()), sy = std::hypot(t.m21(), t.m22());
    const double heightPx =
        dc_.font.height == 0 ? 16 * linearScale(base_) : std::abs(dc_.font.height) * sy;
    if (!(heightPx <= kMaxTextHeightPx && heightPx >= 0.5)) return; // NaN fails too
    const QFont font = fontForDevice(heightPx, dc_.font.width * sx);
    const QFontMetricsF fm(font);

    const std::vector<double> advances = textAdvances(text, dx, sx, fm);
    const double total = std::accumulate(advances.begin(), advances.end(), 0.0);
    const std::uint32_t h = dc_.textAlign & 6, v = dc_.textAlign & 24;
    // Horizontal bits 6 centre the text and 2 right-align it; vertical bits 24 put the reference
    // on the baseline and 8 at the bottom; otherwise the reference is at the top.
    const double x0 = h == 6 ? -total / 2 : h == 2 ? -total : 0;
    const double baseline = v == 24 ? 0 : v == 8 ? -fm.descent() : fm.ascent();

    painter_.save();
    if (rect && (options & EtoClipped)) {
        painter_.setTransform(t);
        painter_.setClipRect(rect->normalized(), Qt::IntersectClip);
    }
    // The frame starts at the reference point in painter space. The angle is negated because Qt
    // rotates clockwise with y down, so escapement 900 makes the text run upward.
    QTransform local = QTransform::fromTranslate(t.map(reference).x(), t.map(reference).y());
    local.rotate(-dc_.font.escapement / 10.0);
    painter_.setTransform(local);
    // Skipped when EtoOpaque has already filled the rectangle.
    if (dc_.bkMode == Opaque && !(options & EtoOpaque))
        painter_.fillRect(QRectF(x0, baseline - fm.ascent(), total, fm.ascent() + fm.descent()),
                          dc_.bkColor);
    painter_.setFont(font);
    painter_.setPen(dc_.textColor);
    if (dx.empty())
        painter_.drawText(QPointF(x0, baseline), text);
    else
        drawSpaced(painter_, text, advances, QPointF(x0, baseline));
    painter_.restore();
    if (updateCp && t.isInvertible())
        dc_.current = t.inverted().map(local.map(QPointF(x0 + total, 0)));
}

// Turns a raster operation into a composition mode, changing the picture
// where the operation needs it; painters without blend modes (PDF, printers)
// get transparency where the operation would keep the destination.
QPainter::CompositionMode Canvas::prepareForRop(QImage& picture, std::uint32_t rop) const {
    const bool blends =
        painter_.paintEngine() && painter_.paintEngine()->hasFeature(QPaintEngine::BlendModes);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case kSrcAnd:
        if (blends)
            mode = QPainter::CompositionMode_Multiply;
        else
            picture = withTransparent(picture, qRgb(255, 255, 255));
        break;
    case kSrcPaint:
        if (blends)
            mode = QPainter::CompositionMode_Lighten;
        else
            picture = withTransparent(picture, qRgb(0, 0, 0));
        break;
    case kSrcInvert:
        if (blends)
            mode = QPainter::CompositionMode_Difference;
        else
            picture = withTransparent(picture, qRgb(0, 0, 0));
        break;
    case kNotSrcCopy:
        picture.invertPixels();
        break;
    case kMergePaint:
        picture.invertPixels();
        if (blends) mode = QPainter::CompositionMode_Lighten;
        break;
    case kMaskPattern: { // where the source is black the brush shows
        QImage mask = withTransparent(picture, qRgb(255, 255, 255));
        // SourceIn keeps the mask's alpha and replaces the colour with the brush colour, so only
        // the formerly non-white pixels show.
        QPainter tint(&mask);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), currentBrush().color());
        tint.end();
        picture = mask;
        break;
    }
    default:
        break;
    }
    return mode;
}

void Canvas::drawBitmap(const QRectF& dest, const QImage& image, const QRectF& source,
                        std::uint32_t rop) {
    // A null image or a destination-only operation draws nothing.
    if (image.isNull() || rop == kDestination) return;
    const QTransform t = logicalToPainter();
    const QRectF extent = t.mapRect(dest);
    if (!withinExtent(extent, kMaxExtentPx)) return;
    // A negative width or height mirrors the picture, and dest.normalized() places it.
    QImage picture = image.mirrored(dest.width() < 0, dest.height() < 0);
    QRectF src = source.isEmpty() ? QRectF(picture.rect()) : source;
    // The source rectangle is mirrored to match: in a picture 100 wide, source x 10 to 30 becomes
    // 70 to 90.
    if (dest.width() < 0) src.moveLeft(picture.width() - src.right());
    if (dest.height() < 0) src.moveTop(picture.height() - src.bottom());
    const QPainter::CompositionMode mode = prepareForRop(picture, rop);
    painter_.save();
    painter_.setTransform(t);
    painter_.setCompositionMode(mode);
    // GDI stretches pixels without blending; smoothing helps only when shrinking.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform,
                           extent.width() < src.width() || extent.height() < src.height());
    painter_.drawImage(dest.normalized(), picture, src);
    painter_.restore();
}

void Canvas::patternBlt(const QRectF& dest, std::uint32_t rop) {
    const QTransform t = logicalToPainter();
    const QRectF extent = t.mapRect(dest);
    if (!withinExtent(extent, kMaxExtentPx)) return;
    const bool blends =
        painter_.paintEngine() && painter_.paintEngine()->hasFeature(QPaintEngine::BlendModes);
    painter_.save();
    painter_.setTransform(t);
    switch (rop) {
    case kBlackness:
        painter_.fillRect(dest.normalized(), Qt::black);
        break;
    case kWhiteness:
        painter_.fillRect(dest.normalized(), Qt::white);
        break;
    case kDstInvert:
    case kPatInvert:
        // Without blend modes, inversion draws nothing; Difference with white inverts the
        // destination.
        if (blends) {
            painter_.setCompositionMode(QPainter::CompositionMode_Difference);
            painter_.fillRect(dest.normalized(),
                              rop == kDstInvert ? QBrush(Qt::white) : currentBrush());
        }
        break;
    case kPatCopy:
    default:
        painter_.fillRect(dest.normalized(), currentBrush());
        break;
    }
    painter_.restore();
}

} // namespace kvelo::metafile
