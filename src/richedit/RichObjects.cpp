// The object handlers that lay out and draw pictures and checkpoints. Pictures
// are decoded by the RTF engine's picture code (bitmaps through QImage,
// metafiles played as vectors each time they are drawn); sizes are in pixels
// at natural size, scaled by the layout paint device's logical DPI over 96,
// so a device with a larger DPI zooms them with the text.
#include "richedit/RichDocument.h"

#include "rtfengine/layout/ImageStore.h"
#include "rtfengine/model/Image.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextObjectInterface>

#include <algorithm>
#include <memory>
#include <vector>

namespace kvelo::richedit {
namespace {

// The pixels per inch at which picture and marker sizes are natural. ScaleOf divides the device's
// logical DPI by it, so a 144 DPI device gives 1.5 and the 8 by 12 marker lays out at 12 by 18.
constexpr double kNaturalDpi = 96.0;
// The box of a picture that cannot be shown, as the RTF viewer draws it.
constexpr int kInvalidSidePx = layout::ImageStore::kUnknownSidePx;
constexpr QSizeF kCheckpointMarkerPx(8, 12);

// A picture ready for the engine's picture code. Holding the bytes keeps the
// cache key (their address) from being reused while the entry lives.
struct TPictureEntry {
    QByteArray bytes;
    TImageObj image;
    bool valid = false; // there are bytes to try
};

// One handler per document, parented to it, serves both picture and checkpoint objects. It caches
// entries by name or by byte address and owns the image store that decodes them.
class TObjectHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit TObjectHandler(QTextDocument& document) : QObject(&document) {}

    // A new resolver may map names to other bytes, so every cached entry and every decoded image
    // is dropped.
    void SetResolver(IPictureResolver* resolver) {
        resolver_ = resolver;
        named_.clear();
        carried_.clear();
        store_.clear();
    }
    void SetShowCheckpoints(bool show) { showCheckpoints_ = show; }

    QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override {
        const double scale = ScaleOf(*document);
        // A hidden checkpoint takes no room, so it does not shift the text around it.
        if (IsCheckpoint(format))
            return showCheckpoints_ ? kCheckpointMarkerPx * scale : QSizeF(0, 0);
        return QSizeF(NaturalSize(format)) * scale;
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        if (IsCheckpoint(format)) {
            if (showCheckpoints_) DrawCheckpointMarker(*painter, rect);
            return;
        }
        TPictureEntry& entry = EntryFor(format);
        // An entry without bytes, or one the store can neither play nor decode, is drawn as the
        // crossed box.
        if (entry.valid && DrawPicture(*painter, rect, entry)) return;
        DrawInvalidPicture(*painter, rect);
    }

private:
    static double ScaleOf(const QTextDocument& document) {
        const QPaintDevice* device = document.documentLayout()->paintDevice();
        // Without a layout paint device the scale is 1, and sizes stay in 96 DPI pixels.
        return device ? device->logicalDpiY() / kNaturalDpi : 1.0;
    }

    QSize NaturalSize(const QTextFormat& format) {
        const int width = format.intProperty(PictureWidth);
        const int height = format.intProperty(PictureHeight);
        const int maxSide = layout::ImageStore::kMaxSidePx;
        // Sizes stated in the format are used without decoding the picture. Each side is clamped
        // on its own, so a picture wider than the cap keeps its full height. Without stated sizes
        // the picture is decoded to learn its size, and an unusable one takes the invalid box's
        // size.
        if (width > 0 && height > 0) return {std::min(width, maxSide), std::min(height, maxSide)};
        TPictureEntry& entry = EntryFor(format);
        if (!entry.valid) return {kInvalidSidePx, kInvalidSidePx};
        return store_.displaySize(entry.image);
    }

    bool DrawPicture(QPainter& painter, const QRectF& rect, TPictureEntry& entry) {
        const QRect box = rect.toAlignedRect();
        // Vector kinds are played into the aligned box. Only when that fails is a bitmap asked
        // for, which is then scaled into the exact rect.
        if (store_.paintVector(&entry.image, painter, box)) return true;
        const QImage* image = store_.imageFor(&entry.image);
        if (!image) return false;
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, *image);
        painter.restore();
        return true;
    }

    TPictureEntry& EntryFor(const QTextFormat& format) {
        // External pictures are cached by name and resolved once. Carried pictures are keyed by
        // the address of their byte data, which implicitly shared copies of one format's bytes
        // have in common.
        if (format.boolProperty(PictureExternal)) {
            const QString name = format.stringProperty(PictureName);
            auto found = named_.find(name);
            if (found == named_.end()) found = named_.emplace(name, Resolve(name, format));
            return *found.value();
        }
        const QByteArray bytes = format.property(PictureBytes).toByteArray();
        auto found = carried_.find(bytes.constData());
        if (found == carried_.end())
            found = carried_.emplace(bytes.constData(),
                                     MakeEntry(bytes, format.intProperty(PictureKind), format));
        return *found.value();
    }

    std::shared_ptr<TPictureEntry> Resolve(const QString& name, const QTextFormat& format) {
        QByteArray bytes;
        int kind = 0;
        // A missing resolver or a failed resolve leaves the bytes empty, which makes the entry
        // invalid. That failure is cached like any entry, so the name is not asked about again
        // until SetResolver clears the cache.
        if (!resolver_ || !resolver_->Resolve(name, bytes, kind)) bytes.clear();
        return MakeEntry(bytes, kind, format);
    }

    static std::shared_ptr<TPictureEntry> MakeEntry(const QByteArray& bytes, int kind,
                                                    const QTextFormat& format) {
        auto entry = std::make_shared<TPictureEntry>();
        entry->bytes = bytes;
        entry->valid = !bytes.isEmpty();
        TImageObj& image = entry->image;
        // Kinds outside 0 to 7 are clamped into that range instead of being rejected.
        image.Kind = static_cast<TPictureKind>(std::clamp(kind, 0, 7));
        image.Bytes = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
        image.PicW = format.intProperty(PictureExtentW);
        image.PicH = format.intProperty(PictureExtentH);
        image.MetafileMappingMode =
            format.hasProperty(PictureMappingMode) ? format.intProperty(PictureMappingMode) : 1;
        return entry;
    }

    static void DrawCheckpointMarker(QPainter& painter, const QRectF& rect) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour(0, 110, 190);
        painter.setPen(QPen(colour, 1));
        // The marker is a flag: a staff one pixel in from the left edge, and a filled triangle
        // from the top corners down the staff to height/2.5. For a marker 12 high, the point sits
        // 4.8 down.
        const double x = rect.left() + 1;
        painter.drawLine(QPointF(x, rect.bottom()), QPointF(x, rect.top()));
        painter.setBrush(colour);
        painter.drawPolygon(QPolygonF({rect.topLeft() + QPointF(1, 0), rect.topRight(),
                                       QPointF(x, rect.top() + rect.height() / 2.5)}));
        painter.restore();
    }

    // A small crossed box: the picture is missing or cannot be decoded.
    static void DrawInvalidPicture(QPainter& painter, const QRectF& rect) {
        painter.save();
        // The box is inset by half a pixel so the one-pixel outline falls on whole pixels. The
        // cross spans the middle half of the box.
        const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillRect(box, QColor(245, 245, 245));
        painter.setPen(QPen(QColor(150, 150, 150), 1));
        painter.drawRect(box);
        painter.setPen(QPen(QColor(200, 40, 40), 1.5));
        const QRectF cross =
            box.adjusted(box.width() / 4, box.height() / 4, -box.width() / 4, -box.height() / 4);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
        painter.restore();
    }

    IPictureResolver* resolver_ = nullptr;
    bool showCheckpoints_ = false;
    // Entries are shared pointers so the engine's keys (their images' addresses) stay put.
    QHash<QString, std::shared_ptr<TPictureEntry>> named_;
    QHash<const char*, std::shared_ptr<TPictureEntry>> carried_;
    layout::ImageStore store_;
};

TObjectHandler& HandlerOf(QTextDocument& document) {
    // Finds the document's handler or creates one. Both object types are registered again whenever
    // the layout does not already hand picture objects to this handler.
    auto* handler = document.findChild<TObjectHandler*>(QString(), Qt::FindDirectChildrenOnly);
    if (!handler) handler = new TObjectHandler(document);
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    if (layout->handlerForObject(PictureObject) != handler) {
        layout->registerHandler(PictureObject, handler);
        layout->registerHandler(CheckpointObject, handler);
    }
    return *handler;
}

} // namespace

void InstallObjectHandlers(QTextDocument& document, IPictureResolver* resolver) {
    HandlerOf(document).SetResolver(resolver);
    // Marking the whole text dirty makes the layout ask for intrinsic sizes again, so the changed
    // handler state shows.
    document.markContentsDirty(0, document.characterCount());
}

void SetShowCheckpoints(QTextDocument& document, bool show) {
    HandlerOf(document).SetShowCheckpoints(show);
    document.markContentsDirty(0, document.characterCount());
}

} // namespace kvelo::richedit

#include "RichObjects.moc"
