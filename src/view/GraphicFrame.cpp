/*
 * Shows a stored picture body in an ImageView under a tool bar. The body's bytes are sniffed by
 * content: raster formats are decoded by QImage, while WMF and EMF are drawn once into a raster at
 * the size their header gives and are also handed to the view as a vector painter that replays the
 * metafile. The frame keeps the raw bytes it loaded and writes them back unchanged on save. Tool
 * bar actions are found by object name, so createToolBar must run before anything calls Action or
 * actScrollUpdate.
 */
#include "GraphicFrame.h"

#include "bases/BodyKind.h"
#include "gui/ImageView.h"
#include "metafile/Metafile.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace kvelo {
namespace {

// Each side of a metafile raster or placeholder is kept between 16 and this many pixels.
constexpr int kMaxPlaceholderSidePx = 4000;
// At most 256 MiB of a stream is read; the rest of a longer body is left out.
constexpr int64_t kMaxPictureBytes = 256 * 1024 * 1024;
constexpr uint32_t kPlaceableWmfKey = 0x9AC6CDD7;

// Reads four bytes at `at` as a little-endian unsigned value: bytes 01 02 03 04 give 0x04030201.
// The caller must make sure at + 4 does not pass the end.
uint32_t u32At(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Two bytes at `at`, little-endian, as a signed value: FE FF gives -2 and FF 7F gives 32767.
int16_t i16At(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<unsigned char>(b[at]) |
                                (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Each side is clamped to 16..kMaxPlaceholderSidePx, so a zero or negative extent becomes 16 and a
// huge one 4000.
QSize clampedSize(int64_t w, int64_t h) {
    auto side = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, 16, kMaxPlaceholderSidePx));
    };
    return {side(w), side(h)};
}

// Size of a metafile from its header: a placeable WMF's box and units per
// inch, an EMF's bounds in device pixels; 200 x 150 when unknown.
QSize metafileSize(const std::string& b, const std::string& kind) {
    // The first four bytes must match the placeable key, and the header must reach offset 16. The
    // box is left, top, right, bottom at offsets 6, 8, 10 and 12, with units per inch at 14: a box
    // 0, 0, 1440, 720 at 1440 units per inch gives 96 x 48 px.
    if (kind == ".wmf" && b.size() >= 16 && u32At(b, 0) == kPlaceableWmfKey) {
        // Reading units per inch as unsigned keeps values above 32767 positive; zero falls through
        // to the default size.
        const int inch = static_cast<uint16_t>(i16At(b, 14));
        if (inch > 0)
            return clampedSize(int64_t(i16At(b, 10) - i16At(b, 6)) * 96 / inch,
                               int64_t(i16At(b, 12) - i16At(b, 8)) * 96 / inch);
    }
    // EMF bounds are four signed 32-bit values at offsets 8 to 20 and are inclusive, hence the +1:
    // left 0 and right 199 give 200 px.
    if (kind == ".emf" && b.size() >= 24) {
        const auto left = static_cast<int32_t>(u32At(b, 8));
        const auto top = static_cast<int32_t>(u32At(b, 12));
        const auto right = static_cast<int32_t>(u32At(b, 16));
        const auto bottom = static_cast<int32_t>(u32At(b, 20));
        return clampedSize(int64_t(right) - left + 1, int64_t(bottom) - top + 1);
    }
    return {200, 150};
}

// A grey box with a frame, both diagonals and the label on a white 60 x 20 panel in the middle; it
// stands for a metafile that does not play.
QImage placeholder(QSize size, const QString& label) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter p(&image);
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    p.drawLine(0, 0, size.width() - 1, size.height() - 1);
    p.drawLine(size.width() - 1, 0, 0, size.height() - 1);
    p.fillRect(QRect(size.width() / 2 - 30, size.height() / 2 - 10, 60, 20), Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, label);
    return image;
}

// Rewinds first, so the whole stream is read whatever its position. A negative size reads nothing,
// and the string is shrunk to what Read actually returned.
std::string readAll(TStream& stream) {
    stream.SetPosition(0);
    const int64_t size = std::clamp<int64_t>(stream.Size(), 0, kMaxPictureBytes);
    std::string bytes(static_cast<size_t>(size), '\0');
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
    return bytes;
}

// How the tool bar shows an action: its designed caption (also its tool tip,
// until the language file gives its own), the desktop theme's icon by its
// freedesktop name, and a glyph when the theme has none.
struct ActionLook {
    const char* name;
    const char* caption; // UTF-8
    const char* themeIcon;
    const char* glyph; // UTF-8
};

// Linear search by exact name; an unknown name gets an empty caption and theme icon and the glyph
// "?".
const ActionLook& lookOf(const char* action) {
    static const ActionLook looks[] = {
        {"actScroll", "Перемещение рукой", "transform-move", "✥"},
        {"actZoom", "Увеличение области", "zoom-select", "⌕"},
        {"actRotateLeft", "Повернуть влево", "object-rotate-left", "⟲"},
        {"actRotateRight", "Повернуть вправо", "object-rotate-right", "⟳"},
        {"actZoomIn", "Увеличить", "zoom-in", "+"},
        {"actZoomOut", "Уменьшить", "zoom-out", "−"},
        {"actActualSize", "Реальный размер", "zoom-original", "1:1"},
        {"actFitImage", "Рисунок целиком", "zoom-fit-best", "⤢"},
        {"actFitWidth", "По ширине", "zoom-fit-width", "↔"},
        {"actFitHeigth", "По высоте", "zoom-fit-height", "↕"}};
    for (const ActionLook& look : looks)
        if (std::strcmp(look.name, action) == 0) return look;
    static const ActionLook unknown{"", "", "", "?"};
    return unknown;
}

// The metafile drawn on white at `size`; null when the player refuses it.
QImage renderedMetafile(const std::string& bytes, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // The white fill makes the parts the metafile does not paint come out white.
    image.fill(Qt::white);
    QPainter painter(&image);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!metafile::playMetafile(data, bytes.size(), painter, QRectF(image.rect()))) return {};
    return image;
}

// Draws a metafile body as vectors; empty for other pictures and for data
// the player refuses.
ImageView::VectorPainter vectorPainterOf(const std::string& bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!metafile::metafileInfo(data, bytes.size()).isMetafile()) return {};
    // The bytes are copied into shared storage, so the painter stays valid after `bytes` is gone
    // and copies of the painter share one buffer.
    auto shared = std::make_shared<const std::vector<uint8_t>>(data, data + bytes.size());
    return [shared](QPainter& painter, const QRectF& box) {
        metafile::playMetafile(shared->data(), shared->size(), painter, box);
    };
}

} // namespace

QImage PictureFromBody(const std::string& bytes) {
    TByteViewStream view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The kind is sniffed from the content and is an extension with its dot, such as ".wmf".
    const std::string kind = shFormatFromStream(&view);
    if (kind == ".wmf" || kind == ".emf") {
        const QSize size = metafileSize(bytes, kind);
        const QImage rendered = renderedMetafile(bytes, size);
        return rendered.isNull()
                   ? placeholder(size, QString::fromLatin1(kind.substr(1).c_str()).toUpper())
                   : rendered;
    }
    if (!IsGraphicFormat(kind)) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                       static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX)));
    return image;
}

TGraphicFrame::TGraphicFrame(QWidget* parent)
    : TViewerFrame(FrameClass::Graphic, parent), toolBar1_(new QToolBar(this)),
      imgView_(new ImageView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    imgView_->setObjectName(QStringLiteral("ImgView"));
    layout->addWidget(toolBar1_);
    layout->addWidget(imgView_);
    // createToolBar must come before actScrollUpdate, which looks up the actScroll action by name.
    createToolBar();
    // Every change in the view refreshes the hand-scroll action before the owner's change callback
    // runs.
    connect(imgView_, &ImageView::Changed, this, [this] {
        actScrollUpdate();
        if (onChange_) onChange_();
    });
    imgView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(imgView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Until SetPopupMenu gives a menu, a right click does nothing.
        if (popup_) popup_->popup(imgView_->mapToGlobal(pos));
    });
    actScrollUpdate();
}

// The caption becomes both text and tool tip. The theme icon is used when the theme has it,
// otherwise the glyph is shown as icon text. Shortcuts act only while focus is inside the frame.
// The action is returned so callers can chain calls, as with setCheckable.
QAction* TGraphicFrame::addAction(const char* name, void (TGraphicFrame::*handler)(),
                                  const QKeySequence& shortcut) {
    const ActionLook& look = lookOf(name);
    QAction* action = toolBar1_->addAction(QString::fromUtf8(look.caption));
    action->setObjectName(QString::fromLatin1(name));
    const QIcon icon = QIcon::fromTheme(QLatin1String(look.themeIcon));
    if (icon.isNull())
        action->setIconText(QString::fromUtf8(look.glyph));
    else
        action->setIcon(icon);
    action->setToolTip(QString::fromUtf8(look.caption));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    else
        action->setEnabled(false); // an action without a handler is shown disabled
    return action;
}

void TGraphicFrame::createToolBar() {
    addAction("actScroll", &TGraphicFrame::actScrollExecute, QKeySequence(Qt::SHIFT | Qt::Key_F1))
        ->setCheckable(true);
    // actZoom gets no handler, so addAction leaves it disabled.
    addAction("actZoom", nullptr, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    toolBar1_->addSeparator();
    addAction("actRotateLeft", nullptr, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Left));
    addAction("actRotateRight", nullptr, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Right));
    // The rotation actions are created without a handler, which disables them; they are wired
    // straight to the view and enabled again below.
    connect(Action("actRotateLeft"), &QAction::triggered, imgView_, &ImageView::RotateLeft);
    connect(Action("actRotateRight"), &QAction::triggered, imgView_, &ImageView::RotateRight);
    Action("actRotateLeft")->setEnabled(true);
    Action("actRotateRight")->setEnabled(true);
    toolBar1_->addSeparator();
    addAction("actZoomIn", &TGraphicFrame::actZoomInExecute);
    addAction("actZoomOut", &TGraphicFrame::actZoomOutExecute);
    toolBar1_->addSeparator();
    addAction("actActualSize", &TGraphicFrame::actActualSizeExecute);
    addAction("actFitImage", &TGraphicFrame::actFitImageExecute);
    addAction("actFitWidth", &TGraphicFrame::actFitWidthExecute);
    addAction("actFitHeigth", &TGraphicFrame::actFitHeigthExecute);
}

// Searches the tool bar's children by object name; null for a name never added.
QAction* TGraphicFrame::Action(const char* name) const {
    return toolBar1_->findChild<QAction*>(QString::fromLatin1(name));
}

void TGraphicFrame::actZoomInExecute() {
    imgView_->SetScaleMode(ImageView::ScaleMode::Scale);
    // Scale mode is set first so the view keeps the explicit scale. Each zoom in multiplies by 1.5
    // (1, then 1.5, then 2.25) and each zoom out halves it.
    imgView_->SetScale(imgView_->Scale() * 1.5);
}

void TGraphicFrame::actZoomOutExecute() {
    imgView_->SetScaleMode(ImageView::ScaleMode::Scale);
    imgView_->SetScale(imgView_->Scale() * 0.5);
}

void TGraphicFrame::actActualSizeExecute() {
    imgView_->SetScaleMode(ImageView::ScaleMode::Scale);
    imgView_->SetScale(1);
}

void TGraphicFrame::actFitImageExecute() {
    // The fit actions do nothing without an image, which also keeps the divisions below off a zero
    // size.
    if (imgView_->Empty()) return;
    imgView_->SetScaleMode(ImageView::ScaleMode::Optimal);
}

void TGraphicFrame::actFitWidthExecute() {
    if (imgView_->Empty()) return;
    imgView_->SetScaleMode(ImageView::ScaleMode::Scale);
    // The width left beside a vertical scroll bar, divided by the picture width: an 820 px view
    // with a 20 px bar and a 1600 px picture gives 0.5.
    imgView_->SetScale(static_cast<double>(imgView_->width() - imgView_->ScrollBarSize()) /
                       imgView_->Image().width());
    imgView_->RecomputeScrollBars();
}

void TGraphicFrame::actFitHeigthExecute() {
    if (imgView_->Empty()) return;
    imgView_->SetScaleMode(ImageView::ScaleMode::Scale);
    // Unlike fit width, this uses the view's full height with no scroll bar taken off.
    imgView_->SetScale(static_cast<double>(imgView_->height()) / imgView_->Image().height());
    imgView_->RecomputeScrollBars();
}

void TGraphicFrame::actScrollExecute() {
    imgView_->SetHandScrolling(Action("actScroll")->isChecked());
}

// The hand-scroll action is enabled only while a scroll bar is shown, and it is checked only then
// and while the view hand-scrolls.
void TGraphicFrame::actScrollUpdate() {
    QAction* scroll = Action("actScroll");
    const bool enabled = imgView_->AnyScrollBarVisible();
    scroll->setEnabled(enabled);
    // Signals are blocked so that setting the check mark from the view is not reported as a
    // toggle.
    const QSignalBlocker blocker(scroll);
    scroll->setChecked(enabled && imgView_->HandScrolling());
}

QWidget* TGraphicFrame::GetControl() {
    return imgView_;
}

void TGraphicFrame::SetPopupMenu(QMenu* menu) {
    popup_ = menu;
}

void TGraphicFrame::LoadDocument(const std::string& name, TStream& body) {
    docName_ = name;
    LoadFromStream(body);
}

void TGraphicFrame::LoadFromStream(TStream& stream) {
    // A copy of the raw body is kept in loadedBytes_ so that SaveToStream can return it unchanged.
    const std::string bytes = readAll(stream);
    loadedBytes_.Clear();
    loadedBytes_.WriteBytes(bytes);
    // The caller's stream is left rewound after reading.
    stream.SetPosition(0);
    imgView_->SetImage(PictureFromBody(bytes), vectorPainterOf(bytes));
}

// The three flags are ignored: the stored bytes are written whole, as loaded.
void TGraphicFrame::SaveToStream(TStream& stream, bool, bool, bool) {
    const auto& bytes = loadedBytes_.Bytes();
    stream.WriteBuffer(bytes.data(), bytes.size());
}

} // namespace kvelo
