/*
 * Shows a catalogue document in a rich-text editor and lets the user edit it, with two tool bars
 * stacked above the editor. A load reads the stream into a new QTextDocument that nobody shows
 * yet, hands it to the editor, and keeps ownership in body_. Zoom works through a paint device
 * whose pixels per inch scale with the requested font size, so the whole layout scales with it.
 * Keys, mouse and drags on the editor and its viewport all pass through eventFilter. In reading
 * mode keys scroll and a click on a link emits LinkActivated once the click is over. Drags are
 * accepted only from the catalogue tree and become pictures, links or copied content. Changes from
 * outside, such as font, alignment, bookmarks and links, run inside writable() so they work even
 * while the editor is read-only.
 */
#include "RichViewFrame.h"

#include "RichViewDialogs.h"
#include "RichViewPrint.h"
#include "bases/BodyKind.h"
#include "bases/KveloBase.h"
#include "gui/QtText.h"
#include "platform/Streams.h"
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"
#include "richedit/RichEdit.h"
#include "richedit/RichMime.h"
#include "richedit/Routines.h"
#include "richedit/RtfBridge.h"
#include "rtfengine/viewer/RtfPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintDevice>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace kvelo {

using namespace richedit;

namespace {

// The size at which the zoom device reports the screen's own DPI; SetFontSize(18) on a 96 DPI
// screen gives 96 * 18 / 12 = 144.
constexpr int kNaturalFontSize = 12;
constexpr int kSideMarginPx = 20;
// Added to each name on insert and remove, and stripped again in GetBookmarks; a checkpoint
// without it is listed under its full name.
const QString kBookmarkPrefix = QStringLiteral("bm_");

// One context per program, built on first use. Frames copy it into context_ when they are built,
// so a later SetProgramRichViewContext reaches only frames made after it.
TRichViewContext& programContext() {
    static TRichViewContext context;
    return context;
}

// Reads from the current position to the end; a position past the end gives an empty array. The
// array is cut to the count Read returns, so a short read yields fewer bytes rather than
// uninitialised ones.
QByteArray readAll(TStream& stream) {
    const int64_t left = std::max<int64_t>(0, stream.Size() - stream.Position());
    QByteArray bytes(static_cast<qsizetype>(left), Qt::Uninitialized);
    bytes.resize(static_cast<qsizetype>(stream.Read(bytes.data(), bytes.size())));
    return bytes;
}

// Whatever IsNativeBody rejects is handed to the RTF reader.
void readBody(const QByteArray& bytes, QTextDocument& document) {
    if (IsNativeBody(bytes))
        ReadNative(bytes, document);
    else
        ReadRtf(bytes, document);
}

// The character format of the character at `position`.
QTextCharFormat formatAt(const QTextDocument& document, int position) {
    // Searches only the fragments of the position's block. A position that no fragment holds, such
    // as a block's end, gives a default format, which then has no link tag.
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position)) return fragment.charFormat();
    }
    return {};
}

// Selected text as a reader sees it: checkpoints and pictures left out,
// paragraphs and table cells on lines of their own (a table's start and end
// are marked by two non-characters that no code page can take).
QString plainSelection(const QTextCursor& cursor) {
    // Object characters are removed before the separators are turned into newlines, so each
    // picture or checkpoint vanishes without leaving a gap.
    QString text = cursor.selectedText();
    text.remove(QChar(kObjectChar));
    text.replace(QChar(0xFDD0), QLatin1Char('\n'));
    text.replace(QChar(0xFDD1), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

// The text keeps a distance from the left and right edges of the window.
void setSideMargins(QTextDocument& document) {
    // frameFormat returns a copy, so the margins take effect only when the format is set back on
    // the root frame.
    QTextFrameFormat format = document.rootFrame()->frameFormat();
    format.setLeftMargin(kSideMarginPx);
    format.setRightMargin(kSideMarginPx);
    document.rootFrame()->setFrameFormat(format);
}

} // namespace

// Replaces the shared context; frames that already exist keep the copy they took.
void SetProgramRichViewContext(TRichViewContext context) {
    programContext() = std::move(context);
}

const TRichViewContext& ProgramRichViewContext() {
    return programContext();
}

// The paint device the document is laid out for: the screen with its pixels
// per inch scaled by the zoom, so that every font and picture scales with it.
class TRichViewFrame::ZoomDevice : public QPaintDevice {
public:
    // Holds a reference to the editor widget, whose size, millimetres and colour data it reports
    // unchanged.
    explicit ZoomDevice(const QWidget& screen) : screen_(screen) {}
    void SetDpi(int dpi) { dpi_ = dpi; }
    // The device is only measured by the layout and never painted on, so it needs no engine.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    // Only the DPI metrics differ from the screen. At 120 DPI a 12 pt font is laid out 1.25 times
    // as large as at 96 DPI, while width and height stay the editor's.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi_;
        case PdmWidth:
            return screen_.width();
        case PdmHeight:
            return screen_.height();
        case PdmWidthMM:
            return screen_.widthMM();
        case PdmHeightMM:
            return screen_.heightMM();
        case PdmNumColors:
            return screen_.colorCount();
        case PdmDepth:
            return screen_.depth();
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    const QWidget& screen_;
    // Used only until the first SetFontSize; applyZoom does not install the device before then.
    int dpi_ = 96;
};

TRichViewFrame::TRichViewFrame(QWidget* parent, const TRichViewContext& context)
    : TViewerFrame(FrameClass::RichView, parent), editor_(new TRichEdit(this)),
      toolBar1_(new QToolBar(this)), toolBar2_(new QToolBar(this)), context_(context) {
    setObjectName(QStringLiteral("TRichViewFrame"));
    editor_->setObjectName(QStringLiteral("RichView"));
    toolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar2_->setObjectName(QStringLiteral("ToolBar2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar1_);
    layout->addWidget(toolBar2_);
    layout->addWidget(editor_);
    toolBar2_->hide();
    // Must follow the editor's creation, because the device measures the editor widget.
    zoom_ = std::make_unique<ZoomDevice>(*editor_);
    // Lets the cache fetch pictures that a body names by document id from the catalogue.
    pictures_.SetCatalogue(context_.Catalogue);

    // With rich text refused, QTextEdit's own paste and drop insert plain text instead of HTML.
    editor_->setAcceptRichText(false);
    // Tab inserts a tab character instead of moving focus out of the editor.
    editor_->setTabChangesFocus(false);
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Drops are enabled so that drag events reach the viewport filter, where dragEvent accepts or
    // refuses them.
    editor_->viewport()->setAcceptDrops(true);
    editor_->setAcceptDrops(true);
    // The first, empty document gets the same margins that every loaded body gets.
    setSideMargins(document());
    editor_->SetPictureResolver(&pictures_);
    // The editor's own events carry keys and shortcut overrides, while the viewport's carry mouse
    // and drag events.
    editor_->installEventFilter(this);
    editor_->viewport()->installEventFilter(this);
    // Without tracking, MouseMove arrives only while a button is held, so the hand cursor over
    // links would not appear.
    editor_->viewport()->setMouseTracking(true);
    connect(editor_, &QWidget::customContextMenuRequested, this, &TRichViewFrame::showContextMenu);
    // Text, selection and caret changes all refresh the actions and tell the host through
    // onChange_.
    connect(editor_, &QTextEdit::textChanged, this, &TRichViewFrame::changed);
    connect(editor_, &QTextEdit::selectionChanged, this, &TRichViewFrame::changed);
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &TRichViewFrame::changed);

    // Actions are created first because SetReadOnly looks up actRvShowSpecial and calls
    // updateActions.
    createActions();
    SetReadOnly(true);
}

// QObject children are deleted by the base destructor, which runs after members such as pictures_
// and body_ are gone, so the editor is deleted here before them.
TRichViewFrame::~TRichViewFrame() {
    // The document's object handlers ask the cache until the editor is gone.
    delete editor_;
}

QTextDocument& TRichViewFrame::document() const {
    return *editor_->document();
}

void TRichViewFrame::changed() {
    updateActions();
    if (onChange_) onChange_();
}

// Restore's destructor puts the earlier state back even when change throws. Nested calls each
// restore what they found, so an editor that was read-only is read-only again after the outermost
// call.
void TRichViewFrame::writable(const std::function<void()>& change) {
    const bool wasReadOnly = editor_->isReadOnly();
    struct Restore {
        TRichEdit* editor;
        bool readOnly;
        ~Restore() { editor->setReadOnly(readOnly); }
    } restore{editor_, wasReadOnly};
    editor_->setReadOnly(false);
    change();
}

// --- IViewer -----------------------------------------------------------------

std::string TRichViewFrame::GetCurrentLink() {
    return ToCp1251(RV_GetCurrentHyperLink(*editor_));
}

// Counted in document positions, where each picture or checkpoint counts as one; 0 without a
// selection.
int TRichViewFrame::GetSelLength() {
    const QTextCursor cursor = editor_->textCursor();
    return cursor.hasSelection() ? cursor.selectionEnd() - cursor.selectionStart() : 0;
}

std::string TRichViewFrame::GetSelText() {
    return ToCp1251(plainSelection(editor_->textCursor()));
}

int TRichViewFrame::GetScrollPos() {
    return editor_->verticalScrollBar()->value();
}

QWidget* TRichViewFrame::GetControl() {
    return editor_;
}

// Only a length of 0 is honoured; it drops the selection and leaves the caret where the
// selection's moving end was. Any other length is ignored.
void TRichViewFrame::SetSelLength(int length) {
    if (length != 0) return;
    QTextCursor cursor = editor_->textCursor();
    cursor.clearSelection();
    editor_->setTextCursor(cursor);
}

// Sizes of 0 or less and repeats are ignored. The DPI is the screen's logical DPI scaled by size /
// 12, rounded: 96 * 15 / 12 = 120.
void TRichViewFrame::SetFontSize(int size) {
    if (size == fontSize_ || size <= 0) return;
    fontSize_ = size;
    zoom_->SetDpi(
        static_cast<int>(std::lround(editor_->logicalDpiY() * double(size) / kNaturalFontSize)));
    applyZoom();
}

// Lays the document out for the zoomed device (again when the document got a
// new layout).
void TRichViewFrame::applyZoom() {
    // While no font size was set, the document keeps its default device. Marking every character
    // dirty forces a full relayout with the new metrics.
    if (fontSize_ <= 0) return;
    document().documentLayout()->setPaintDevice(zoom_.get());
    document().markContentsDirty(0, document().characterCount());
}

void TRichViewFrame::SetScrollPos(int position) {
    editor_->verticalScrollBar()->setValue(position);
}

void TRichViewFrame::SelectAll() {
    editor_->selectAll();
    editor_->viewport()->update();
}

void TRichViewFrame::LoadDocument(const std::string& name, TStream& body) {
    docName_ = name;
    LoadFromStream(body);
}

// The picture cache is cleared first, because the old body's pictures mean nothing for the new
// one.
void TRichViewFrame::LoadFromStream(TStream& stream) {
    pictures_.Clear();
    SetReadOnly(true);
    // Read into a document nobody shows yet: filling the shown one would lay
    // it out and notify the frame after every insertion (seconds for 1 MB).
    auto body = std::make_unique<QTextDocument>();
    body->setUndoRedoEnabled(false); // the loaded text is where undo starts
    readBody(readAll(stream), *body);
    setSideMargins(*body);
    body->setUndoRedoEnabled(true);
    // The device is set before the editor shows the body, so its first layout is already zoomed.
    if (fontSize_ > 0) body->documentLayout()->setPaintDevice(zoom_.get());
    editor_->SetDocument(body.get());
    // body_ is replaced only after the editor shows the new document, so the old one is destroyed
    // when nothing displays it anymore.
    body_ = std::move(body);
    // Catches the case where SetDocument gave the document a new layout that lost the zoom device.
    if (document().documentLayout()->paintDevice() != zoom_.get()) applyZoom();
    // Loading should not count as an edit.
    document().setModified(false);
    editor_->moveCursor(QTextCursor::Start);
    editor_->verticalScrollBar()->setValue(0);
    editor_->horizontalScrollBar()->setValue(0);
}

void TRichViewFrame::GotoBookmark(const std::string& name) {
    RV_GotoBookmark(*editor_, FromCp1251(name));
}

// Only the font fields named in the mask are changed on the selection; other character properties
// stay.
void TRichViewFrame::ApplyFont(const QFont& font) {
    writable([&] {
        TRichViewConversion conversion;
        conversion.FontTemplate.setFontFamilies({font.family()});
        conversion.FontTemplate.setFontPointSize(font.pointSizeF());
        conversion.FontTemplate.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
        conversion.FontTemplate.setFontItalic(font.italic());
        conversion.FontTemplate.setFontUnderline(font.underline());
        conversion.FontTemplate.setFontStrikeOut(font.strikeOut());
        // A QFont has no colour: the text keeps its own.
        conversion.FontMask =
            fmName | fmSize | fmCharset | fmBold | fmItalic | fmUnderline | fmStrikeOut;
        conversion.Apply(*editor_);
    });
}

void TRichViewFrame::GetSelFont(QFont& font) {
    // The caret's character format, which is the one the next typed character would get.
    font = editor_->textCursor().charFormat().font();
}

void TRichViewFrame::Print(int fromPage, int toPage) {
    PrintRichDocument(document(), CurrentPrinter(), fromPage, toPage, &pictures_);
}

void TRichViewFrame::PrintSelection() {
    QTextDocument selection;
    // The selection is copied into a temporary document, and the page range 1 to INT32_MAX prints
    // all of it.
    QTextCursor(&selection).insertFragment(editor_->textCursor().selection());
    PrintRichDocument(selection, CurrentPrinter(), 1, INT32_MAX, &pictures_);
}

void TRichViewFrame::SetAlignment(int alignment) {
    // Indices 0 to 3 map to left, centre, right and justify. AlignAbsolute keeps left and right
    // from being mirrored in right-to-left text.
    static const Qt::Alignment alignments[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignHCenter,
                                               Qt::AlignRight | Qt::AlignAbsolute,
                                               Qt::AlignJustify};
    if (alignment < 0 || alignment > 3) return;
    writable([&] {
        TRichViewConversion conversion;
        conversion.ParaTemplate.setAlignment(alignments[alignment]);
        conversion.ParaMask = pmAlignment;
        conversion.Apply(*editor_);
    });
}

// QTextEdit::find searches forward from the caret without wrapping; on success it selects the
// match.
bool TRichViewFrame::FindText(const std::string& text, bool matchCase) {
    QTextDocument::FindFlags flags;
    if (matchCase) flags |= QTextDocument::FindCaseSensitively;
    return editor_->find(FromCp1251(text), flags);
}

// Appends to `names` without clearing it first.
void TRichViewFrame::GetBookmarks(std::vector<std::string>& names) {
    for (const TCheckpoint& checkpoint : RV_GetBookmarks(document())) {
        const QString& name = checkpoint.Name;
        names.push_back(
            ToCp1251(name.startsWith(kBookmarkPrefix) ? name.mid(kBookmarkPrefix.size()) : name));
    }
}

void TRichViewFrame::AddBookmark(const std::string& name) {
    writable([&] { RV_InsertBookMark(*editor_, kBookmarkPrefix + FromCp1251(name)); });
}

void TRichViewFrame::DeleteBookmark(const std::string& name) {
    writable([&] { RV_RemoveBookmark(*editor_, kBookmarkPrefix + FromCp1251(name)); });
}

// An empty target removes the link at the caret instead of setting one.
void TRichViewFrame::SetLink(const std::string& target) {
    writable([&] {
        if (target.empty())
            RV_DeleteHyperLink(*editor_);
        else
            RV_SetHyperLink(*editor_, FromCp1251(target));
    });
}

// A link can be made of a selection, and the link around the caret can be
// changed or removed.
bool TRichViewFrame::CanSetLink() {
    return editor_->textCursor().hasSelection() || !RV_GetCurrentHyperLink(*editor_).isEmpty();
}

// The native format is written only when native output is wanted and it is not for the clipboard;
// otherwise RTF is written, with the native flag passed on to WriteRtf.
void TRichViewFrame::SaveToStream(TStream& stream, bool native, bool selectionOnly,
                                  bool forClipboard) {
    std::unique_ptr<QTextDocument> selection;
    const QTextDocument* source = &document();
    if (selectionOnly) {
        selection = std::make_unique<QTextDocument>();
        QTextCursor(selection.get()).insertFragment(editor_->textCursor().selection());
        source = selection.get();
    }
    const QByteArray bytes =
        native && !forClipboard ? WriteNative(*source) : WriteRtf(*source, native);
    stream.WriteBuffer(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Copies keep everything between editors (native data) and give other
// programs RTF and plain text.
std::unique_ptr<QMimeData> TRichViewFrame::SelectionMimeData() {
    return richedit::SelectionMimeData(editor_->textCursor());
}

// --- IEditableViewer ---------------------------------------------------------

bool TRichViewFrame::GetModified() {
    return document().isModified();
}

bool TRichViewFrame::GetReadOnly() {
    return editor_->isReadOnly();
}

void TRichViewFrame::SetModified(bool modified) {
    document().setModified(modified);
}

// Going read-only hides the editing tool bar and turns off the special-character display together
// with its check mark.
void TRichViewFrame::SetReadOnly(bool readOnly) {
    editor_->setReadOnly(readOnly);
    toolBar1_->setVisible(!readOnly);
    if (readOnly) {
        editor_->SetShowSpecialCharacters(false);
        Action("actRvShowSpecial")->setChecked(false);
    }
    updateActions();
}

// --- links -------------------------------------------------------------------

QString TRichViewFrame::linkAt(const QPoint& viewportPos) const {
    // The hit point is in viewport pixels, so the scroll offsets are added to get document
    // coordinates. ExactHit returns -1 off the text, and then there is no link.
    const QPointF at(viewportPos.x() + editor_->horizontalScrollBar()->value(),
                     viewportPos.y() + editor_->verticalScrollBar()->value());
    const int position = document().documentLayout()->hitTest(at, Qt::ExactHit);
    if (position < 0) return {};
    return RV_GetItemProperty(ItemTagOf(formatAt(document(), position)), QStringLiteral("url"));
}

// The window may replace this frame when it follows the link, so the link is
// followed once the click is over.
void TRichViewFrame::followLink(const QString& link) {
    pendingLink_ = link;
    QMetaObject::invokeMethod(this, &TRichViewFrame::followPendingLink, Qt::QueuedConnection);
}

void TRichViewFrame::followPendingLink() {
    if (pendingLink_.isEmpty()) return;
    // A link starting with '#' points inside this document, so the document's name is put in
    // front: name "A" and link "#x" give "A#x".
    emit LinkActivated(pendingLink_.startsWith(QLatin1Char('#'))
                           ? FromCp1251(docName_) + pendingLink_
                           : pendingLink_);
}

// --- events ------------------------------------------------------------------

bool TRichViewFrame::eventFilter(QObject* watched, QEvent* event) {
    // An enabled frame command takes the key first. In reading mode the scrolling keys are
    // consumed; any other key goes on to the read-only editor.
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (QAction* command = commandFor(key)) {
            command->trigger();
            return true;
        }
        return editor_->isReadOnly() && readingKey(key);
    }
    // The frame's enabled commands win over the main window's keys.
    if (watched == editor_ && event->type() == QEvent::ShortcutOverride &&
        commandFor(static_cast<const QKeyEvent&>(*event))) {
        event->accept();
        return true;
    }
    // Everything below concerns the viewport only.
    if (watched != editor_->viewport()) return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return dragEvent(event);
    case QEvent::MouseMove: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        // Links are followed in reading mode, or with Ctrl held while editing, so that plain
        // clicks can still place the caret.
        const bool following = editor_->isReadOnly() || (mouse.modifiers() & Qt::ControlModifier);
        if (following && !linkAt(mouse.position().toPoint()).isEmpty())
            editor_->viewport()->setCursor(Qt::PointingHandCursor);
        else
            editor_->viewport()->setCursor(editor_->isReadOnly() ? Qt::ArrowCursor
                                                                 : Qt::IBeamCursor);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        const bool following = editor_->isReadOnly() || (mouse.modifiers() & Qt::ControlModifier);
        // Only a left-button release counts as a click on a link.
        if (mouse.button() != Qt::LeftButton || !following) return false;
        if (editor_->textCursor().hasSelection()) return false; // the end of a selection
        const QString link = linkAt(mouse.position().toPoint());
        if (!link.isEmpty()) followLink(link);
        return false;
    }
    default:
        return false;
    }
}

// The keys of reading mode page through the document instead of moving a caret.
bool TRichViewFrame::readingKey(const QKeyEvent& key) {
    // A page is the viewport height rounded down to whole steps: a height of 530 with a step of 20
    // scrolls 520. Home goes to the left edge (plus the top with Ctrl); End goes to the right
    // edge, or with Ctrl to the bottom and left edge.
    QScrollBar& vertical = *editor_->verticalScrollBar();
    QScrollBar& horizontal = *editor_->horizontalScrollBar();
    const int step = std::max(1, vertical.singleStep());
    const int page = editor_->viewport()->height() / step * step;
    const bool ctrl = key.modifiers() & Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_PageUp:
        vertical.setValue(vertical.value() - page);
        return true;
    case Qt::Key_PageDown:
        vertical.setValue(vertical.value() + page);
        return true;
    case Qt::Key_Up:
        vertical.setValue(vertical.value() - step);
        return true;
    case Qt::Key_Down:
        vertical.setValue(vertical.value() + step);
        return true;
    case Qt::Key_Left:
        horizontal.setValue(horizontal.value() - horizontal.singleStep());
        return true;
    case Qt::Key_Right:
        horizontal.setValue(horizontal.value() + horizontal.singleStep());
        return true;
    case Qt::Key_Home:
        horizontal.setValue(0);
        if (ctrl) vertical.setValue(0);
        return true;
    case Qt::Key_End:
        if (ctrl) {
            vertical.setValue(vertical.maximum());
            horizontal.setValue(0);
        } else {
            horizontal.setValue(horizontal.maximum());
        }
        return true;
    default:
        return false;
    }
}

void TRichViewFrame::showContextMenu(const QPoint& pos) {
    // The host's popup is used in reading mode and the editing menu otherwise; with no menu set,
    // nothing appears.
    QMenu* menu = editor_->isReadOnly() ? popup_ : editingMenu_;
    if (!menu) return;
    updateActions();
    menu->popup(editor_->mapToGlobal(pos));
}

// --- drag of a catalogue document -------------------------------------------

bool TRichViewFrame::AcceptsDragFrom(const QObject* source) const {
    // The drag must come from the catalogue tree, a selected document id must be available and
    // positive, and the text must be editable.
    return source && source == context_.CatalogueTree.data() && context_.SelectedDocId &&
           context_.SelectedDocId() > 0 && !editor_->isReadOnly();
}

// The editor itself takes no drops: only catalogue documents come in.
bool TRichViewFrame::dragEvent(QEvent* event) {
    // Every drag event is consumed here; refused ones are ignored so the editor never sees them.
    auto* drag = static_cast<QDropEvent*>(event);
    if (!AcceptsDragFrom(drag->source())) {
        drag->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (event->type() != QEvent::Drop) return true;
    // Without a selection, the caret moves to the drop point; an existing selection stays so a
    // choice can turn it into a link.
    if (!editor_->textCursor().hasSelection())
        editor_->setTextCursor(editor_->cursorForPosition(drag->position().toPoint()));
    DropDocument(context_.SelectedDocId());
    return true;
}

bool TRichViewFrame::DropDocument(int32_t docId) {
    TKveloBase* catalogue = context_.Catalogue;
    // Refuses when there is no catalogue, when the text is read-only, or when the document cannot
    // be selected.
    if (!catalogue || editor_->isReadOnly() || !catalogue->SelectDoc(docId)) return false;
    const QString title = FromCp1251(catalogue->GetTitle());
    const std::unique_ptr<TStream> body = catalogue->GetDocStream();
    if (!body) return false;
    const std::string kind = shFormatFromStream(body.get());
    const QByteArray bytes = readAll(*body);
    const std::vector<TDropChoice> choices =
        DropChoices(kind, editor_->textCursor().hasSelection());
    // The AskDropChoice member is tried first and the dialog is shown otherwise. A chosen id that
    // matches no choice, such as a cancel, leaves the text unchanged and returns false.
    const int chosen =
        AskDropChoice ? AskDropChoice(title, choices) : kvelo::AskDropChoice(this, title, choices);
    for (const TDropChoice& choice : choices)
        if (choice.Id == chosen) {
            applyDrop(choice, docId, title, bytes.toStdString(), kind);
            return true;
        }
    return false;
}

void TRichViewFrame::applyDrop(const TDropChoice& choice, int32_t docId, const QString& title,
                               const std::string& body, const std::string& kind) {
    // The decimal id serves both as the picture's name and as the link target.
    const QString id = QString::number(docId);
    switch (choice.Effect) {
    case DropEffect::PictureLink:
    case DropEffect::PictureEmbed: {
        // A body that yields no picture inserts nothing.
        std::optional<TRichPicture> picture = RichPictureFromBody(body);
        if (!picture) return;
        picture->Name = id;
        // A linked picture is fetched from the catalogue by its id whenever shown.
        picture->External = choice.Effect == DropEffect::PictureLink;
        QTextCursor cursor = editor_->textCursor();
        // The edit block makes the insertion one undo step.
        cursor.beginEditBlock();
        InsertPicture(cursor, *picture);
        cursor.endEditBlock();
        return;
    }
    case DropEffect::TitleLink:
        RV_InsertHyperLink(*editor_, title, id);
        return;
    case DropEffect::ContentCopy:
        insertBody(body, kind);
        return;
    case DropEffect::SelectionLink:
        RV_SetHyperLink(*editor_, id);
        return;
    }
}

void TRichViewFrame::insertBody(const std::string& body, const std::string& kind) {
    QTextCursor cursor = editor_->textCursor();
    const QByteArray bytes = QByteArray::fromStdString(body);
    // Only the ".rvf" kind is read as native data; every other kind is handed to the RTF reader.
    if (kind == ".rvf")
        InsertNative(cursor, bytes);
    else
        InsertRtf(cursor, bytes);
}

} // namespace kvelo
