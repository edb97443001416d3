/*
 * Shows one RTF document as a scroll area over a DocumentLayout built on the viewer's own
 * TSectionList. loadBody clears the model and layout, starts incremental layout and parses the
 * stream; the layout reports each block through blockLaidOut, which refreshes the scroll bars and
 * repaints at timed intervals while parsing goes on. processing_, set by ProcessingScope, makes
 * loads, relayouts, selection and printing return early while an operation runs. Viewport points
 * map to document coordinates through the scroll values and margins. The selection lives in
 * doc_.SelFirst/SelLast, with anchor_ and caret_ tracking mouse and find. Clicked links resolve to
 * a file and bookmark, which go to the host through OnLinkClick.
 */
#include "rtfengine/viewer/RtfViewer.h"

#include "platform/Cp1251.h"
#include "rtfengine/layout/FontCache.h"
#include "rtfengine/model/PlainText.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/viewer/RtfPrint.h"
#include "rtfengine/writer/RtfWriter.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace kvelo {
namespace {

// While a body loads, the window repaints at most this often.
constexpr qint64 kLoadRepaintIntervalMs = 40;
// Caps on the bookmark part of a link and on a find query, in chars.
constexpr size_t kMaxBookmarkChars = 255;
constexpr size_t kMaxFindChars = 255;

// Measured fonts are shared by every viewer of the GUI thread.
layout::FontCache& sharedFonts() {
    // A function-local static, made on first call and shared by all viewers.
    static layout::FontCache fonts;
    return fonts;
}

// ASCII digits and letters, plus the values 0xC0..0xFF. The forward scan in selectWordAt has no
// bound, so it ends only at a value outside these ranges.
bool isWordChar(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xFF);
}

// Cuts bytes at or below the blank (controls and spaces) from both ends; an all-blank string gives
// an empty one.
std::string trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ')
        --last;
    return text.substr(first, last - first);
}

// Lowers only ASCII letters; every other byte is kept.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

TColor toTColor(const QColor& c) {
    return RgbColor(c.red(), c.green(), c.blue());
}

} // namespace

// Sets the processing flag for one operation and restores it on every exit.
class TRtfViewer::ProcessingScope {
public:
    // Non-copyable so exactly one destructor clears the flag, which fires OnProcessing(false) even
    // when the operation throws.
    explicit ProcessingScope(TRtfViewer& viewer) : viewer_(viewer) { viewer_.setProcessing(true); }
    ~ProcessingScope() { viewer_.setProcessing(false); }
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

private:
    TRtfViewer& viewer_;
};

// doc_ is declared before layout_, so the model exists when the layout is built on it.
TRtfViewer::TRtfViewer(QWidget* parent)
    : QAbstractScrollArea(parent),
      layout_(std::make_unique<layout::DocumentLayout>(doc_, sharedFonts())),
      background_(palette().color(QPalette::Button)) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(kLineStepPx);
    horizontalScrollBar()->setSingleStep(kColumnStepPx);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The model's background follows the widget fill colour; SetDefBackground keeps the two in
    // step.
    doc_.Settings.BackgroundColor = toTColor(background_);
    // Block layout errors are swallowed by an empty handler.
    layout_->setBlockErrorHandler([](const std::string&) {});
    // Called per block during incremental layout, which lets a long load repaint as it goes.
    layout_->onBlockLaidOut = [this] { blockLaidOut(); };
    updateFrameColour();
    resize(150, 150);
}

TRtfViewer::~TRtfViewer() {
    // Ends any incremental layout before members are destroyed.
    layout_->endIncremental();
}

void TRtfViewer::setProcessing(bool on) {
    processing_ = on;
    if (OnProcessing) OnProcessing(on);
}

// --- Loading --------------------------------------------------------------

int TRtfViewer::layoutWidthPx() const {
    // Viewport width less the side margin on both sides, at least 1.
    return std::max(1, viewport()->width() - 2 * marginWidthPx_);
}

void TRtfViewer::LoadFromStream(TStream& stream) {
    // Refuses reentry, for instance from an event handled inside blockLaidOut's processEvents.
    if (processing_) return;
    ProcessingScope scope(*this);
    loadBody(stream);
}

// Any running incremental layout ends before the layout and model are cleared. laidOutWidthPx_
// records the width used, so resizeEvent can detect a change. The EndIncremental guard runs even
// when RtfParseStream throws, so what was read stays laid out and the scroll bars match it.
void TRtfViewer::loadBody(TStream& stream) {
    layout_->endIncremental();
    layout_->clear();
    doc_.ClearDocument();
    caret_ = 0;
    anchor_ = -1;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    docHeightPx_ = 0;
    laidOutWidthPx_ = layoutWidthPx();
    lastRepaintMs_ = QDateTime::currentMSecsSinceEpoch();
    // Reset so the next load shows its first screen immediately.
    firstScreenShown_ = false;
    layout_->beginIncremental(laidOutWidthPx_);
    struct EndIncremental {
        TRtfViewer& v;
        ~EndIncremental() {
            v.layout_->endIncremental();
            // The document height includes the top and bottom margin.
            v.docHeightPx_ = v.layout_->heightPx() + 2 * v.marginHeightPx_;
            v.updateScrollBars();
            v.viewport()->update();
        }
    } end{*this};
    RtfParseStream(doc_, stream);
}

void TRtfViewer::blockLaidOut() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first screen shows as soon as it is laid out, later ones in steps.
    const bool firstScreen = !firstScreenShown_ && layout_->heightPx() >= viewport()->height();
    // A block finished 25 ms after the last repaint is skipped (interval 40 ms), unless laid-out
    // height has just reached the viewport height for the first time.
    if (!firstScreen && now - lastRepaintMs_ < kLoadRepaintIntervalMs) return;
    firstScreenShown_ = firstScreenShown_ || firstScreen;
    lastRepaintMs_ = now;
    docHeightPx_ = layout_->heightPx() + 2 * marginHeightPx_;
    updateScrollBars();
    viewport()->update();
    // Paint what is there; input waits until the body is read.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TRtfViewer::LoadDocument(const std::string& name, TStream& body) {
    if (processing_) return;
    // The guard restores the cursor even when loading throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    const std::string previous = currentFile_;
    {
        ProcessingScope scope(*this);
        loadBody(body);
        // Assigned only if loadBody returned, so on a reader error the old name stays and no
        // history or OnChange follows.
        currentFile_ = name;
    }
    if (name != previous) {
        pushHistory(previous);
        if (OnChange) OnChange(name);
    }
}

void TRtfViewer::pushHistory(const std::string& previousFile) {
    // History is off when the maximum is 0, and the first load has no previous file to record.
    // Newest entries go in front; the oldest drop past historyMax_.
    if (historyMax_ <= 0 || previousFile.empty()) return;
    history_.insert(history_.begin(), HistoryEntry{previousFile, title_, VScrollPosition()});
    if (static_cast<int>(history_.size()) > historyMax_) history_.resize(historyMax_);
    if (OnHistoryChange) OnHistoryChange();
}

// The same reset as a load, without parsing; the title and file name are cleared too.
void TRtfViewer::Clear() {
    if (processing_) return;
    layout_->endIncremental();
    layout_->clear();
    doc_.ClearDocument();
    title_.clear();
    currentFile_.clear();
    caret_ = 0;
    anchor_ = -1;
    docHeightPx_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void TRtfViewer::layoutAll() {
    laidOutWidthPx_ = layoutWidthPx();
    // Relayout at the current width returns the new height, and the margins are added on top.
    docHeightPx_ = layout_->relayout(laidOutWidthPx_) + 2 * marginHeightPx_;
    updateScrollBars();
}

void TRtfViewer::Relayout() {
    if (processing_) return;
    // The position is saved as block plus offset rather than pixels, because a new width moves
    // every block's top.
    const int position = ReadingPosition();
    {
        ProcessingScope scope(*this);
        layoutAll();
    }
    SetReadingPosition(position);
    viewport()->update();
}

// --- Scrolling ------------------------------------------------------------

void TRtfViewer::updateScrollBars() {
    const int pane = viewport()->height();
    QScrollBar* v = verticalScrollBar();
    // Range is document height minus the pane, and a page step is one line short of the pane: a
    // 400 px pane pages by 384.
    v->setRange(0, std::max(0, docHeightPx_ - pane));
    v->setPageStep(std::max(1, pane - kLineStepPx));
    // Lines end after their breaking blank, so text that fits its width may
    // reach into the right margin; only more than that needs the bar.
    const int need =
        layout_->widestNeedPx() <= laidOutWidthPx_ + marginWidthPx_ ? 0 : layout_->widestNeedPx();
    // With a 600 px layout and a 10 px margin, a widest need of 605 counts as 0 and gives no bar.
    // A need of 700 gives a range of 700 + 20 − viewport width; needs are capped at kMaxWidestPx.
    const int widest = std::min(need, kMaxWidestPx) + 2 * marginWidthPx_;
    const int range = std::max(widest, viewport()->width());
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, range - viewport()->width());
    h->setPageStep(std::max(1, width() - 20));
}

int TRtfViewer::VScrollPosition() const {
    return verticalScrollBar()->value();
}

void TRtfViewer::SetVScrollPosition(int positionPx) {
    // Clamped to the bar's range, so any out-of-range request lands at the top or bottom.
    verticalScrollBar()->setValue(std::clamp(positionPx, 0, verticalScrollBar()->maximum()));
    viewport()->update();
}

int TRtfViewer::HScrollPosition() const {
    return horizontalScrollBar()->value();
}

int TRtfViewer::ReadingPosition() const {
    const int y = VScrollPosition() - marginHeightPx_;
    const int block = layout_->flow().blockIndexAtY(y);
    if (block < 0) return 0;
    const int offset = y - layout_->flow().block(block).topPx();
    // Block 3, 120 px into it, gives (3 << 16) | 120 = 196728. The block index is capped at
    // 0xFFFF, the offset at 0..0xFFFF, and y before any block gives 0.
    return (std::min(block, 0xFFFF) << 16) | std::clamp(offset, 0, 0xFFFF);
}

void TRtfViewer::SetReadingPosition(int position) {
    const auto block = static_cast<std::size_t>((position >> 16) & 0xFFFF);
    // A block index past the current layout is ignored and the view stays put.
    if (block >= layout_->flow().blockCount()) return;
    SetVScrollPosition(layout_->flow().block(block).topPx() + (position & 0xFFFF) +
                       marginHeightPx_);
}

void TRtfViewer::scrollContentsBy(int dx, int dy) {
    // Moving the pixels repaints only the exposed strip; paintEvent reads the new scroll values.
    viewport()->scroll(dx, dy);
}

void TRtfViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Relayout runs only for a real width change, outside processing, after a first load (the
    // width starts at -1), with content. Any other resize only recomputes the scroll ranges for
    // the new pane.
    if (!processing_ && laidOutWidthPx_ >= 0 && layoutWidthPx() != laidOutWidthPx_ && !doc_.Empty())
        Relayout();
    else
        updateScrollBars();
}

void TRtfViewer::keyPressEvent(QKeyEvent* event) {
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Home:
        // setValue and the slider actions clamp to the range; the handled keys are accepted, and
        // all others go to the base class.
        v->setValue(0);
        break;
    case Qt::Key_End:
        v->setValue(v->maximum());
        break;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - kColumnStepPx);
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + kColumnStepPx);
        break;
    default:
        if (event->matches(QKeySequence::SelectAll)) {
            SelectAll();
            break;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// --- Painting -------------------------------------------------------------

void TRtfViewer::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.fillRect(clip, background_);
    layout_->paint(painter, clip,
                   QPoint(marginWidthPx_ - HScrollPosition(), marginHeightPx_ - VScrollPosition()));
}

void TRtfViewer::updateFrameColour() {
    // bsSingle is always dark, bsFocused only while focused. Otherwise the box is drawn in the
    // background colour, so it stays invisible without changing the viewport geometry.
    if (border_ == TBorderStyle::bsNone) {
        setFrameStyle(QFrame::NoFrame);
        return;
    }
    setFrameStyle(QFrame::Box | QFrame::Plain);
    const bool dark = border_ == TBorderStyle::bsSingle || hasFocus();
    QPalette p = palette();
    p.setColor(QPalette::WindowText, dark ? p.color(QPalette::ButtonText) : background_);
    setPalette(p);
}

void TRtfViewer::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    updateFrameColour();
}

void TRtfViewer::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    updateFrameColour();
}

// --- Mouse ----------------------------------------------------------------

QPoint TRtfViewer::toDocument(QPoint p) const {
    return {p.x() + HScrollPosition() - marginWidthPx_,
            p.y() + VScrollPosition() - marginHeightPx_};
}

int TRtfViewer::indexAtPointer(QPoint p) const {
    // A point outside any text maps to index 0.
    return std::max(0, layout_->indexAt(toDocument(p)));
}

void TRtfViewer::hover(QPoint p) {
    const std::string link(layout_->linkAt(toDocument(p)));
    // OnLinkCovered fires only on change, with an empty string when the pointer leaves a link.
    viewport()->setCursor(link.empty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
    if (link == currentUrl_) return;
    currentUrl_ = link;
    if (OnLinkCovered) OnLinkCovered(link);
}

void TRtfViewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The context menu offers the link under the pointer, if any.
        currentUrl_ = std::string(layout_->linkAt(toDocument(event->pos())));
    }
    // Other buttons go to the base class after the right-click link is noted.
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // pressed_ is set even while processing, but the selection is not touched then.
    pressed_ = true;
    if (processing_) return;
    const int index = indexAtPointer(event->pos());
    anchor_ = caret_ = index;
    // Repaint only when an old selection has to disappear; a press collapses it to the pressed
    // index.
    if (doc_.HasSelection()) viewport()->update();
    doc_.SelFirst = doc_.SelLast = index;
}

void TRtfViewer::mouseMoveEvent(QMouseEvent* event) {
    hover(event->pos());
    // Dragging extends from anchor_ only while the left button is held after a press in this
    // viewer, with selection allowed.
    if (!(event->buttons() & Qt::LeftButton) || !pressed_ || noSelect_ || processing_ ||
        anchor_ < 0)
        return;
    caret_ = indexAtPointer(event->pos());
    SetSelection(anchor_, caret_);
}

void TRtfViewer::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_ && event->button() == Qt::LeftButton;
    pressed_ = false;
    // Only a left click that leaves no selection follows a link, so dragging across a link selects
    // it instead. OnMouseUp fires for every button.
    if (wasPressed && !doc_.HasSelection()) {
        const std::string link(layout_->linkAt(toDocument(event->pos())));
        if (!link.empty()) {
            currentUrl_ = link;
            FollowLink(link);
        }
    }
    if (OnMouseUp) OnMouseUp();
}

void TRtfViewer::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || noSelect_ || processing_) return;
    selectWordAt(indexAtPointer(event->pos()));
}

void TRtfViewer::selectWordAt(int index) {
    // In "ab cd" at index 3 the scans give first 3 (index 2 is a blank) and last 5. That selects
    // [3, 5) and leaves the caret after the word.
    if (!isWordChar(layout_->charAt(index))) return;
    int first = index;
    while (first > 0 && isWordChar(layout_->charAt(first - 1)))
        --first;
    int last = index + 1;
    while (isWordChar(layout_->charAt(last)))
        ++last;
    caret_ = last;
    SetSelection(first, last);
}

// --- Links ----------------------------------------------------------------

LinkResult TRtfViewer::FollowLink(const std::string& target) {
    const size_t hash = target.find('#');
    // "#intro" keeps the current file with bookmark "intro"; "doc.rtf#x" expands "doc.rtf" with
    // bookmark "x". A target without '#' takes the whole string as file and an empty bookmark.
    const std::string file = hash == 0 ? currentFile_ : ExpandFileName(target.substr(0, hash));
    const std::string bookmark =
        hash == std::string::npos ? std::string() : target.substr(hash + 1, kMaxBookmarkChars);
    const LinkResult result = OnLinkClick ? OnLinkClick(file, bookmark) : LinkResult::Ignored;
    // If the host ignores a link into the current file, the viewer scrolls to the bookmark itself.
    if (result == LinkResult::Ignored && file == currentFile_ && !bookmark.empty())
        GoToBookmark(bookmark);
    return result;
}

std::string TRtfViewer::ExpandFileName(const std::string& raw) const {
    std::string name = trimmed(raw);
    if (name.find('/') != std::string::npos) {
        name = lowerAscii(name);
        for (const char* prefix : {"file:///", "file://"})
            if (name.rfind(prefix, 0) == 0) {
                name.erase(0, std::char_traits<char>::length(prefix));
                break;
            }
        std::replace(name.begin(), name.end(), '|', ':');
        std::replace(name.begin(), name.end(), '/', '\\');
        if (!name.empty() && name[0] == '\\') name = serverRoot_ + name;
    }
    // A leading backslash or a drive letter is returned as is. Any other name joins the current
    // file's folder: "b.rtf" beside "c:\help\main.rtf" gives "c:\help\b.rtf".
    if (!name.empty() && name[0] == '\\') return name;
    if (name.size() >= 2 && name[1] == ':') return name;
    const size_t slash = currentFile_.find_last_of("\\/");
    return slash == std::string::npos ? name : currentFile_.substr(0, slash + 1) + name;
}

// --- Bookmarks, find, selection --------------------------------------------

void TRtfViewer::scrollToDocumentY(int yPx) {
    SetVScrollPosition(yPx + marginHeightPx_);
    // Horizontal scroll resets so the bookmarked text starts at the left edge.
    horizontalScrollBar()->setValue(0);
}

bool TRtfViewer::GoToBookmark(std::string name) {
    if (!name.empty() && name[0] == '#') name.erase(0, 1);
    const TSectionBase* block = doc_.Bookmarks.Find(name);
    if (!block) return false;
    QPoint point;
    // The first character's point is preferred. Without one, the flow is searched for the
    // bookmarked block itself, and true is returned once the bookmark exists even if no block
    // matches.
    if (layout_->pointOf(block->FirstIndex, point)) {
        scrollToDocumentY(point.y());
        return true;
    }
    const auto& flow = layout_->flow();
    for (std::size_t i = 0; i < flow.blockCount(); ++i)
        if (&flow.block(i).block() == block) {
            scrollToDocumentY(flow.block(i).topPx());
            return true;
        }
    return true;
}

bool TRtfViewer::FindText(const std::string& text, bool matchCase) {
    const std::string query = text.substr(0, kMaxFindChars);
    if (query.empty()) return false;
    // The search starts at caret_, and the caret moves past each hit, so repeated calls find
    // successive matches.
    const int hit = layout_->findText(caret_, query, matchCase);
    if (hit < 0) return false;
    caret_ = hit + static_cast<int>(query.size());
    SetSelection(hit, caret_);
    QPoint point;
    if (layout_->pointOf(hit, point)) {
        const int y = point.y() + marginHeightPx_;
        const int top = VScrollPosition();
        // The view moves only when the hit is above the pane or in its last 20 px, and then
        // centres it.
        if (y < top || y > top + viewport()->height() - 20)
            SetVScrollPosition(y - viewport()->height() / 2);
    }
    return true;
}

void TRtfViewer::SetSelection(int first, int last) {
    // Order and negatives are normalised: (8, 3) selects [3, 8) and (-2, 4) selects [0, 4).
    if (noSelect_) return;
    doc_.SelFirst = std::max(0, std::min(first, last));
    doc_.SelLast = std::max(0, std::max(first, last));
    viewport()->update();
}

int TRtfViewer::SelLength() const {
    return SelectedLength(doc_);
}

std::string TRtfViewer::SelText() const {
    return SelectedText(doc_);
}

void TRtfViewer::SelectAll() {
    if (noSelect_ || processing_) return;
    SetSelection(0, doc_.NextIndex());
}

void TRtfViewer::SetSelLength(int length) {
    // Any length other than 0 is ignored.
    if (length != 0) return;
    doc_.SelLast = doc_.SelFirst;
    viewport()->update();
}

std::vector<TSection*> TRtfViewer::selectedParagraphs() {
    std::vector<TSection*> touched;
    if (!doc_.HasSelection()) return touched;
    ForEachBlockDeep(doc_, [&](const TSectionBase& block) {
        if (!block.IsParagraph()) return;
        // With selection [10, 20), paragraph [5, 12) is taken and [20, 30) is not. A zero-length
        // paragraph at 15 is taken through the first >= SelFirst test.
        const int first = block.FirstIndex;
        const int end = first + block.Length();
        if (first < doc_.SelLast && (end > doc_.SelFirst || first >= doc_.SelFirst))
            touched.push_back(const_cast<TSection*>(static_cast<const TSection*>(&block)));
    });
    return touched;
}

TSelectionAnswer TRtfViewer::ApplyToSelection(int code, int value, const TFontObj* data) {
    TSelectionAnswer answer;
    std::vector<TSection*> paragraphs = selectedParagraphs();
    if (paragraphs.empty()) return answer;
    // Codes 4 and 5 answer from the first touched paragraph; none of the codes redo the layout.
    TSection& first = *paragraphs.front();
    switch (code) {
    case 3:
        if (!data) break;
        for (TSection* p : paragraphs) {
            // The selection becomes each paragraph's local range: for a paragraph at 100 of length
            // 50 and selection [120, 200), the range is 20..50.
            const int from = std::max(0, doc_.SelFirst - p->FirstIndex);
            const int to = std::min(p->Length(), doc_.SelLast - p->FirstIndex);
            if (from < to) p->ApplyRun(from, to, data->Font, data->LinkTarget);
        }
        break;
    case 4: {
        const int local = std::clamp(doc_.SelFirst - first.FirstIndex, 0, first.Length());
        // answer.run stays null for a paragraph without runs.
        if (!first.Fonts.empty()) answer.run = &first.Fonts[first.RunIndexAt(local)];
        break;
    }
    case 5:
        answer.paragraph = &first;
        break;
    case 6:
        for (TSection* p : paragraphs)
            p->Alignment = static_cast<TAlignment>(std::clamp(value, 0, 3));
        break;
    default:
        break;
    }
    return answer;
}

void TRtfViewer::WriteRtf(TStream& stream, bool full, bool selectionOnly) const {
    kvelo::WriteRtf(doc_, stream, full, selectionOnly);
}

std::unique_ptr<QMimeData> TRtfViewer::SelectionMimeData() const {
    if (!doc_.HasSelection()) return nullptr;
    auto data = std::make_unique<QMimeData>();
    // Plain text is converted from code page 1251 to UTF-8. The RTF part is the selection only,
    // without the full set.
    data->setText(QString::fromStdString(cp1251::toUtf8(SelectedClipboardText(doc_))));
    const std::string rtf = WriteRtfString(doc_, false, true);
    data->setData(QStringLiteral("text/rtf"), QByteArray(rtf.data(), static_cast<int>(rtf.size())));
    return data;
}

bool TRtfViewer::CopyToClipboard() const {
    std::unique_ptr<QMimeData> data = SelectionMimeData();
    if (!data) return false;
    // Ownership passes to the clipboard.
    QGuiApplication::clipboard()->setMimeData(data.release());
    return true;
}

bool TRtfViewer::Print(QPrinter& printer, int fromPage, int toPage) {
    if (processing_ || doc_.Empty()) return false;
    TPrintJob job;
    job.marginLeftCm = PrintMarginLeft;
    job.marginRightCm = PrintMarginRight;
    job.marginTopCm = PrintMarginTop;
    job.marginBottomCm = PrintMarginBottom;
    job.marginWidthPx = marginWidthPx_;
    job.fromPage = fromPage;
    job.toPage = toPage;
    // The band callbacks are copied, so later changes to OnPrintHeader don't affect this job.
    job.header = OnPrintHeader;
    job.footer = OnPrintFooter;
    return PrintDocument(doc_, printer, job) > 0;
}

bool TRtfViewer::Print(int fromPage, int toPage) {
    // This may be a printer installed by SwapCurrentPrinter.
    return Print(CurrentPrinter(), fromPage, toPage);
}

// --- Properties -----------------------------------------------------------

void TRtfViewer::SetViewImages(bool view) {
    // An unchanged value skips the relayout.
    if (processing_ || view == doc_.Settings.ViewImages) return;
    doc_.Settings.ViewImages = view;
    Relayout();
}

void TRtfViewer::SetDefBackground(const QColor& colour) {
    background_ = colour;
    doc_.Settings.BackgroundColor = toTColor(colour);
    updateFrameColour();
    viewport()->update();
}

void TRtfViewer::SetBorderStyle(TBorderStyle style) {
    border_ = style;
    updateFrameColour();
}

void TRtfViewer::SetHistoryMaxCount(int count) {
    if (count < 0) return;
    // Raising the limit keeps the history, but lowering it clears every entry (not only the
    // excess) and notifies.
    const bool lower = count < historyMax_;
    historyMax_ = count;
    if (lower && !history_.empty()) {
        history_.clear();
        if (OnHistoryChange) OnHistoryChange();
    }
}

void TRtfViewer::SetDefFontName(const std::string& name) {
    doc_.Settings.DefFontName = name;
    // No equality check here, so every call relayouts, unless processing is on.
    Relayout();
}

void TRtfViewer::SetDefFontSize(int size) {
    // Sizes below 6 are raised to 6, and an unchanged size skips the relayout.
    size = std::max(6, size);
    if (size == doc_.Settings.DefFontSize) return;
    doc_.Settings.DefFontSize = size;
    Relayout();
}

void TRtfViewer::SetNoSelect(bool noSelect) {
    noSelect_ = noSelect;
    // Turning selection off also collapses any current selection to 0.
    if (noSelect) {
        doc_.SelFirst = doc_.SelLast = 0;
        viewport()->update();
    }
}

void TRtfViewer::SetMarginHeight(int px) {
    // Margins change both the layout width and the document height, so the view is relaid out.
    if (px < 0 || px > 50 || processing_) return;
    marginHeightPx_ = px;
    Relayout();
}

void TRtfViewer::SetMarginWidth(int px) {
    if (px < 0 || px > 50 || processing_) return;
    marginWidthPx_ = px;
    Relayout();
}

void TRtfViewer::SetServerRoot(std::string root) {
    // One trailing backslash is dropped, so root + "\path" in ExpandFileName gets a single
    // separator.
    if (!root.empty() && root.back() == '\\') root.pop_back();
    serverRoot_ = std::move(root);
}

} // namespace kvelo
