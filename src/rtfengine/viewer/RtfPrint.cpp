/*
 * Prints a document by laying out a clone at the printable width in screen pixels and painting it
 * page by page through a painter scaled to the printer's resolution. geometryOf turns job and
 * printer margins into a printable rectangle in device pixels. PrintDocument asks the layout where
 * each page ends and walks the pages from the top, but paints only those from fromPage to toPage.
 * After each page's body, the header and footer callbacks paint the margins above and below it.
 * CurrentPrinter returns a lazily made high-resolution printer unless SwapCurrentPrinter has
 * installed another one.
 */
#include "rtfengine/viewer/RtfPrint.h"

#include "rtfengine/layout/DocumentLayout.h"
#include "rtfengine/layout/FontCache.h"
#include "rtfengine/layout/Units.h"
#include "rtfengine/model/Document.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kvelo {
namespace {

using layout::kPixelsPerInch;
using layout::mulDiv;

// Centimetres become inches (divide by 2.54), then device dots, rounded to nearest: 2 cm at 600
// dpi gives 472.44, so 472.
int cmToDevice(double cm, int dotsPerInch) {
    return static_cast<int>(std::lround(cm / 2.54 * dotsPerInch));
}

// The printable area of a page in device pixels and in screen pixels.
struct PageGeometry {
    // Device dots per inch; the kPixelsPerInch default makes the px conversions identity until
    // geometryOf sets the printer's values.
    int rx = kPixelsPerInch;
    int ry = kPixelsPerInch;
    // Device-pixel offset and size of the printable area, measured from the paper corner.
    int leftDev = 0;
    int topDev = 0;
    int widthDev = 0;
    int heightDev = 0;
    // Screen px are device px scaled by kPixelsPerInch / rx (or ry), so layout and painting can
    // work in the viewer's units.
    int widthPx() const { return mulDiv(widthDev, kPixelsPerInch, rx); }
    int heightPx() const { return mulDiv(heightDev, kPixelsPerInch, ry); }
    int pageWidthPx(const QPrinter& p) const { return mulDiv(p.width(), kPixelsPerInch, rx); }
    int pageHeightPx(const QPrinter& p) const { return mulDiv(p.height(), kPixelsPerInch, ry); }
};

// Each side takes the wider of the job's margin and the margin set up on
// the printer (its page layout, which the page set-up dialog edits).
PageGeometry geometryOf(QPrinter& printer, const TPrintJob& job) {
    PageGeometry g;
    // Clamped to at least 1 so the mulDiv conversions never divide by zero.
    g.rx = std::max(1, printer.logicalDpiX());
    g.ry = std::max(1, printer.logicalDpiY());
    // Printer margins come in millimetres and are divided by 10 below: a job margin of 1.5 cm
    // against 20 mm on the printer gives 2.0 cm.
    const QMarginsF setUpMm = printer.pageLayout().margins(QPageLayout::Millimeter);
    const auto marginCm = [](double jobCm, double setUpMm) {
        return std::max(jobCm, setUpMm / 10);
    };
    g.leftDev = cmToDevice(marginCm(job.marginLeftCm, setUpMm.left()), g.rx);
    g.topDev = cmToDevice(marginCm(job.marginTopCm, setUpMm.top()), g.ry);
    const int right = cmToDevice(marginCm(job.marginRightCm, setUpMm.right()), g.rx);
    const int bottom = cmToDevice(marginCm(job.marginBottomCm, setUpMm.bottom()), g.ry);
    // Kept at least 1 even when the margins exceed the paper, so page heights and widths stay
    // positive later on.
    g.widthDev = std::max(1, printer.width() - g.leftDev - right);
    g.heightDev = std::max(1, printer.height() - g.topDev - bottom);
    return g;
}

// Maps screen px to device px with the origin at (xDev, yDev).
void mapScreenPixels(QPainter& painter, const PageGeometry& g, int xDev, int yDev) {
    // Reset first so the body, header and footer mappings replace each other instead of
    // compounding.
    painter.resetTransform();
    painter.translate(xDev, yDev);
    painter.scale(static_cast<double>(g.rx) / kPixelsPerInch,
                  static_cast<double>(g.ry) / kPixelsPerInch);
}

void paintBands(QPainter& painter, QPrinter& printer, const PageGeometry& g, const TPrintJob& job,
                int page, bool& stop) {
    // Header band height is the top margin in px. The footer band starts at the printable bottom,
    // and its height is the page height minus top margin and printable height. Both bands paint
    // with clipping off because the body's clip rectangle would hide them. save/restore hands the
    // body's transform and clip back. A callback may set stop to end the print loop.
    const int topPx = mulDiv(g.topDev, kPixelsPerInch, g.ry);
    const int pageW = g.pageWidthPx(printer);
    if (job.header) {
        painter.save();
        painter.setClipping(false);
        mapScreenPixels(painter, g, 0, 0);
        job.header(painter, page, pageW, topPx, stop);
        painter.restore();
    }
    if (job.footer) {
        painter.save();
        painter.setClipping(false);
        mapScreenPixels(painter, g, 0, g.topDev + g.heightDev);
        job.footer(painter, page, pageW, g.pageHeightPx(printer) - topPx - g.heightPx(), stop);
        painter.restore();
    }
}

} // namespace

namespace {
// When non-null, this printer (not owned) replaces the built-in one in CurrentPrinter.
QPrinter* swappedIn = nullptr;
}

QPrinter& CurrentPrinter() {
    static QPrinter printer(QPrinter::HighResolution);
    return swappedIn ? *swappedIn : printer;
}

QPrinter* SwapCurrentPrinter(QPrinter* printer) {
    QPrinter* previous = swappedIn;
    swappedIn = printer;
    return previous;
}

// Returning before the painter begins means an empty document starts no print job.
int PrintDocument(const TSectionList& document, QPrinter& printer, const TPrintJob& job) {
    if (document.Empty()) return 0;
    // Full-page mode puts device (0, 0) at the paper corner; geometryOf adds the margins itself.
    printer.setFullPage(true);
    // The clone takes the selection reset and white background so the shown document keeps its
    // own.
    std::unique_ptr<TSectionList> copy = document.Clone();
    copy->SelFirst = copy->SelLast = 0;
    copy->Settings.BackgroundColor = RgbColor(255, 255, 255);
    layout::FontCache fonts;
    layout::DocumentLayout pages(*copy, fonts);
    const PageGeometry g = geometryOf(printer, job);
    // The viewer's side margin is left on both sides, and paint offsets the text by it on the
    // left.
    const int textWidthPx = std::max(1, g.widthPx() - 2 * job.marginWidthPx);
    // The total laid-out height tells the loop when the last page has been reached.
    const int heightPx = pages.relayout(textWidthPx);
    const int pageHeightPx = std::max(1, g.heightPx());

    QPainter painter;
    int printed = 0;
    bool stop = false;
    int top = 0;
    // Pages before fromPage are still walked, only to advance top; stop set by a band callback
    // ends the loop.
    for (int page = 1; page <= job.toPage && !stop; ++page) {
        int end = pages.pageEnd(top, pageHeightPx);
        // If pageEnd makes no progress, one full page height is taken so the loop always advances.
        if (end <= top) end = top + pageHeightPx;
        if (page >= job.fromPage) {
            // The first printed page begins the painter, which opens the job; later ones request a
            // new sheet. Either failing ends printing with the pages done so far counted.
            if (printed == 0 ? !painter.begin(&printer) : !printer.newPage()) break;
            ++printed;
            mapScreenPixels(painter, g, g.leftDev, g.topDev);
            // The band is this page's slice in px, so the clip keeps lines belonging to the next
            // page out of it.
            const QRect band(0, 0, g.widthPx() + 2, end - top);
            painter.setClipRect(band);
            layout::PageWindow window{0, end - top, pageHeightPx};
            // Offsetting by -top brings document y = top to the band's origin.
            pages.paint(painter, band, QPoint(job.marginWidthPx, -top), &window);
            paintBands(painter, printer, g, job, page, stop);
        }
        top = end;
        // Stops after the last page even though toPage defaults to 9999; if fromPage lies beyond
        // it, printed stays 0.
        if (top >= heightPx) break;
    }
    // Only a painter that began is ended.
    if (painter.isActive()) painter.end();
    return printed;
}

} // namespace kvelo
