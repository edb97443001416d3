/*
 * Shows a raster image, or a vector picture drawn by a callback, in a scroll area, either at a set
 * scale or fitted to the widget. Each change of picture, scale, mode or rotation updates the
 * scroll bars, repaints the viewport and emits Changed. The scroll bar ranges are the shown size
 * minus the viewport size, and paintEvent turns their values into the picture's offset. Rotation
 * turns the raster image itself and counts quarter turns, which the vector path uses to turn the
 * painter.
 */
#include "gui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kvelo {
namespace {

// Scales beyond these would make views of absurd sizes.
constexpr double kMinScale = 1.0 / 64;
constexpr double kMaxScale = 64;

} // namespace

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(p);
    setFrameStyle(QFrame::NoFrame);
}

void ImageView::SetImage(const QImage& image, VectorPainter vector) {
    image_ = image;
    vector_ = std::move(vector);
    // A new picture starts unrotated, so the turn count restarts with it.
    quarterTurns_ = 0;
    pictureChanged();
}

void ImageView::pictureChanged() {
    updateScrollBars();
    viewport()->update();
    emit Changed();
}

void ImageView::SetScale(double scale) {
    scale_ = std::clamp(scale, kMinScale, kMaxScale);
    updateScrollBars();
    viewport()->update();
    emit Changed();
}

void ImageView::SetScaleMode(ScaleMode mode) {
    mode_ = mode;
    updateScrollBars();
    viewport()->update();
    emit Changed();
}

double ImageView::EffectiveScale() const {
    if (mode_ == ScaleMode::Scale || image_.isNull()) return scale_;
    // Fit mode ignores scale_ and never enlarges: a 2000×1000 image in a 500×400 widget gives
    // min(0.25, 0.4) = 0.25, while a 100×100 image gives 1.
    const double fit = std::min(static_cast<double>(width()) / image_.width(),
                                static_cast<double>(height()) / image_.height());
    return std::min(1.0, fit);
}

QSize ImageView::shownSize() const {
    if (image_.isNull()) return {};
    const double s = EffectiveScale();
    // Each side is at least one pixel: a 100×3 image at 1/64 gives 2×1 rather than 2×0.
    return {std::max(1, static_cast<int>(std::lround(image_.width() * s))),
            std::max(1, static_cast<int>(std::lround(image_.height() * s)))};
}

void ImageView::RotateLeft() {
    if (image_.isNull()) return;
    // The raster is turned even for a vector picture, so shownSize sees the swapped sides. (x + 3)
    // % 4 is one turn back, so 0 becomes 3.
    image_ = image_.transformed(QTransform().rotate(-90));
    quarterTurns_ = (quarterTurns_ + 3) % 4;
    pictureChanged();
}

void ImageView::RotateRight() {
    if (image_.isNull()) return;
    image_ = image_.transformed(QTransform().rotate(90));
    quarterTurns_ = (quarterTurns_ + 1) % 4;
    pictureChanged();
}

void ImageView::SetHandScrolling(bool on) {
    hand_ = on;
    viewport()->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
    emit Changed();
}

bool ImageView::AnyScrollBarVisible() const {
    return horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0;
}

int ImageView::ScrollBarSize() const {
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void ImageView::RecomputeScrollBars() {
    // Turning both policies off and back on makes the scroll area decide anew whether each bar is
    // needed, before the ranges are set.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    updateScrollBars();
}

void ImageView::ScrollBy(int dx, int dy) {
    // setValue clamps to the range, so a delta that overshoots stops at the edge.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void ImageView::updateScrollBars() {
    const QSize shown = shownSize();
    const QSize pane = viewport()->size();
    // A shown width of 1200 in a 500-pixel pane gives a range of 0..700 with a page step of 500; a
    // narrower picture gives range 0 and no bar.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - pane.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - pane.height()));
    horizontalScrollBar()->setPageStep(pane.width());
    verticalScrollBar()->setPageStep(pane.height());
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(viewport());
    const QSize shown = shownSize();
    const QSize pane = viewport()->size();
    // A picture smaller than the view sits in its middle.
    const int x = shown.width() < pane.width() ? (pane.width() - shown.width()) / 2
                                               : -horizontalScrollBar()->value();
    const int y = shown.height() < pane.height() ? (pane.height() - shown.height()) / 2
                                                 : -verticalScrollBar()->value();
    // A 300-pixel-wide picture in an 800-pixel pane starts at x = 250; a wider one is shifted left
    // by the scroll value.
    const QRect shownRect(QPoint(x, y), shown);
    if (vector_) {
        paintVector(painter, shownRect);
        return;
    }
    // Scaled pixels are drawn without smoothing.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(shownRect, image_);
}

// The vector picture drawn unrotated about the shown rectangle's centre and
// turned with the painter, so rotation costs no resampling.
void ImageView::paintVector(QPainter& painter, const QRect& shown) const {
    painter.fillRect(shown, Qt::white);
    painter.translate(QRectF(shown).center());
    painter.rotate(90.0 * quarterTurns_);
    // For an odd turn the sides are swapped back: a 300×200 shown rectangle after one quarter turn
    // gets a 200×300 picture, which the rotated painter lays over the 300×200 area.
    const QSizeF unturned =
        quarterTurns_ % 2 ? QSizeF(shown.height(), shown.width()) : QSizeF(shown.size());
    vector_(painter, QRectF(QPointF(-unturned.width() / 2, -unturned.height() / 2), unturned));
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) lastPos_ = event->pos();
    if (event->button() == Qt::RightButton && hand_) SetHandScrolling(false);
    QAbstractScrollArea::mousePressEvent(event);
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && hand_) {
        // The delta is the previous position minus the new one, so dragging right by 10 lowers the
        // horizontal scroll value by 10 and the picture follows the pointer.
        const QPoint delta = lastPos_ - event->pos();
        ScrollBy(delta.x(), delta.y());
        lastPos_ = event->pos();
    }
}

} // namespace kvelo
