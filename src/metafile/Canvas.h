// The GDI device context that metafile records act on, drawn onto a QPainter:
// mapping modes, selected objects, clipping, paths, text and bitmaps. Both
// the WMF and the EMF player drive one; coordinates are logical units.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace kvelo::metafile {

enum PenStyle { PsSolid = 0, PsDash, PsDot, PsDashDot, PsDashDotDot, PsNull, PsInsideFrame };
enum BrushStyle { BsSolid = 0, BsNull = 1, BsHatched = 2, BsPattern = 3, BsDibPattern = 5 };
enum BackgroundMode { Transparent = 1, Opaque = 2 };
enum TextOutOption { EtoOpaque = 2, EtoClipped = 4, EtoGlyphIndex = 0x10, EtoPdy = 0x2000 };
enum RegionMode { RgnAnd = 1, RgnOr = 2, RgnXor = 3, RgnDiff = 4, RgnCopy = 5 };

struct LogPen {
    int style = PsSolid;
    double width = 0; // logical units; 0 is one device pixel
    QColor color = Qt::black;
};

struct LogBrush {
    int style = BsSolid;
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern; // BsPattern, BsDibPattern
};

struct LogFont {
    int height = 0; // logical units: < 0 the em height, > 0 the cell height
    int width = 0;
    int escapement = 0; // tenths of a degree, counterclockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 1;
    QString face;
};

struct DcState {
    int mapMode = 1;
    QPointF windowOrg{0, 0}, viewportOrg{0, 0};
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = Opaque;
    std::uint32_t textAlign = 0;
    int polyFillMode = 1; // 1 alternate, 2 winding
    bool clockwiseArcs = false;
    QPointF current;
    bool hasClip = false;
    QRegion clip; // painter device pixels: rectangle sets stay cheap to combine
};

class Canvas {
public:
    // WMF logical coordinates map their window straight onto the target; EMF
    // ones go through the mapping mode to the reference device, whose
    // `frameDevice` rectangle is stretched onto the target.
    enum class Mapping { WindowToTarget, DeviceFrameToTarget };

    Canvas(QPainter& painter, const QRectF& target, Mapping mapping);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    DcState& dc() { return dc_; }
    // Call after changing any mapping field of dc().
    void mappingChanged();
    void setDeviceFrame(const QRectF& frameDevice, double devicePxPerMm);

    void save();
    void restore(int relative); // < 0: that many levels back; > 0: absolute level

    // Shapes in logical coordinates: inside a path bracket they add to the
    // path, else they are filled with the brush and outlined with the pen.
    void drawShape(const QPainterPath& shape, bool fill, bool stroke);
    void lineTo(const QPointF& to);
    void drawPolyline(const QPolygonF& points);
    QPainterPath arcPath(const QRectF& box, QPointF start, QPointF end, int closeKind) const;
    void setPixel(const QPointF& at, const QColor& colour);

    void beginPath();
    void endPath() { inPath_ = false; }
    void abortPath();
    void closeFigure() { path_.closeSubpath(); }
    void fillPath(bool fill, bool stroke);
    void selectClipPath(int mode);

    void intersectClipRect(const QRectF& logical);
    void excludeClipRect(const QRectF& logical);
    // A region in device units (EMF) or logical ones (WMF); empty resets with RgnCopy.
    void selectClipRegion(const QPainterPath& region, bool deviceUnits, int mode);
    void offsetClip(const QPointF& logical);
    void resetClip();

    // Text in the selected font at the reference point (or the current
    // position with TA_UPDATECP); `dx` gives the advance of each character.
    void drawText(QPointF reference, const QString& text, const std::vector<double>& dx,
                  std::uint32_t options, const QRectF* rect);
    void fillRect(const QRectF& logical, const QBrush& brush);
    // Copies a picture into the logical rectangle with a raster operation.
    void drawBitmap(const QRectF& dest, const QImage& image, const QRectF& source,
                    std::uint32_t rop);
    // A raster operation without a source bitmap (PatBlt).
    void patternBlt(const QRectF& dest, std::uint32_t rop);
    void fillRegion(const QPainterPath& logical, const QBrush& brush);

    QBrush currentBrush() const;
    QBrush brushOf(const LogBrush& brush) const;

private:
    QTransform logicalToTarget() const;
    QTransform logicalToPainter() const { return logicalToTarget() * base_; }
    QPen currentPen() const;
    void applyClip();
    void combineClip(const QPainterPath& targetRegion, int mode);
    QRegion deviceRegion(const QPainterPath& targetRegion) const;
    QPainter::CompositionMode prepareForRop(QImage& picture, std::uint32_t rop) const;
    QFont fontForDevice(double heightDevice, double widthDevice) const;

    QPainter& painter_;
    QRectF target_;
    Mapping mapping_;
    QTransform base_;     // the painter's transform when playback started
    QTransform toTarget_; // logical -> target, cached by mappingChanged()
    QTransform frameToTarget_;
    double devicePxPerMm_ = 96 / 25.4;
    DcState dc_;
    std::vector<DcState> saved_;
    bool inPath_ = false;
    QPainterPath path_; // logical coordinates
};

} // namespace kvelo::metafile
