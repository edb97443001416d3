/*
 * Prints an editor document from a clone, so the shown document keeps its own layout. textArea
 * switches the printer to full-page mode and takes away the larger of 20 mm and the printer's
 * set-up margin on each side. PrintRichDocument sets the clone's page size to that area and clamps
 * the requested range to the page count. For each page it shifts the painter so that page's slice
 * of the clone is drawn inside the margins.
 */
#include "RichViewPrint.h"

#include "richedit/RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace kvelo {
namespace {

constexpr double kMarginMm = 20;

// The text area of a page in device pixels: the paper less the wider of our
// margin and the printer's set-up margin on each side.
QRectF textArea(QPrinter& printer) {
    // In full-page mode paperRect and the painter's origin start at the paper corner, so the
    // margins computed here are the only ones applied.
    printer.setFullPage(true);
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QMarginsF setUp = printer.pageLayout().margins(QPageLayout::Millimeter);
    // Millimetres to device pixels: at 600 dpi one mm is 600 / 25.4 ≈ 23.6 px, so a 20 mm margin
    // is about 472 px.
    const double perMmX = printer.logicalDpiX() / 25.4;
    const double perMmY = printer.logicalDpiY() / 25.4;
    const double left = std::max(kMarginMm, setUp.left()) * perMmX;
    const double right = std::max(kMarginMm, setUp.right()) * perMmX;
    const double top = std::max(kMarginMm, setUp.top()) * perMmY;
    const double bottom = std::max(kMarginMm, setUp.bottom()) * perMmY;
    // Width and height are at least 1 px, so paper smaller than its margins still gives a usable
    // page size.
    return QRectF(left, top, std::max(1.0, paper.width() - left - right),
                  std::max(1.0, paper.height() - top - bottom));
}

} // namespace

std::pair<int, int> PrintRichDocument(const QTextDocument& document, QPrinter& printer,
                                      int fromPage, int toPage,
                                      richedit::IPictureResolver* resolver) {
    std::unique_ptr<QTextDocument> copy(document.clone());
    // The clone is laid out against the printer's metrics, picture handlers are installed with the
    // resolver, and checkpoints are hidden for print.
    copy->documentLayout()->setPaintDevice(&printer);
    richedit::InstallObjectHandlers(*copy, resolver);
    richedit::SetShowCheckpoints(*copy, false);
    const QRectF area = textArea(printer);
    copy->setPageSize(area.size());
    // toPage 9999 on a 3-page document gives last 3, and fromPage 5 then gives first 3; fromPage 0
    // or less is raised to 1.
    const int last = std::min(toPage, copy->pageCount());
    const int first = std::max(1, std::min(fromPage, last));
    // last below 1 (toPage 0 or less) returns before a painter starts, so nothing is sent to the
    // printer.
    if (last < 1) return {0, 0};

    QPainter painter;
    if (!painter.begin(&printer)) return {0, 0};
    for (int page = first; page <= last; ++page) {
        // The printer is already on its first page, so a new page is begun only between pages.
        if (page > first) printer.newPage();
        painter.save();
        // Page n covers the band starting at (n-1)·height in the clone. Shifting by minus that top
        // puts the band at the area's top, and the clip rectangle passed to drawContents keeps the
        // next page's text out.
        const double top = (page - 1) * area.height();
        painter.translate(area.left(), area.top() - top);
        copy->drawContents(&painter, QRectF(0, top, area.width(), area.height()));
        painter.restore();
    }
    painter.end();
    return {first, last};
}

} // namespace kvelo
