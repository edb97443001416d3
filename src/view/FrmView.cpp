/*
 * Implements the document window. Navigate splits an address, asks ConfirmLeave before leaving a
 * modified document, records the history, then resolves the document part into a body stream
 * through resolve, openNode, LoadDoc or LoadFolder, which pick and load the frame; ViewerChange
 * then updates the note and the host. SelectFrame replaces frame_ only when the body needs another
 * frame class, and it reconnects the popup menu and change handler to the new viewer. tag_, base_,
 * loadedFromBase_ and title_ describe the document on screen and are rewritten during each load.
 * Every failure ends with the "noDocument" text instead of an exception.
 */
#include "FrmView.h"

#include "Address.h"
#include "FolderListing.h"
#include "FrmComment.h"
#include "ViewHost.h"
#include "bases/BodyKind.h"
#include "bases/KveloBase.h"
#include "bases/KveloBases.h"
#include "bases/NodeKinds.h"
#include "gui/QtText.h"
#include "platform/Streams.h"
#include "settings/Settings.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QVBoxLayout>

namespace kvelo {
namespace {

// Captions at this length were cut by the tree; the catalogue has the full title.
constexpr size_t kTreeCaptionLimit = 255;

std::unique_ptr<TStream> textBody(const std::string& text) {
    auto body = std::make_unique<TMemoryStream>();
    // Rewound to the start so the frame reads the whole text.
    body->WriteBytes(text);
    body->SetPosition(0);
    return body;
}

FrameClass frameClassFor(TStream* body, bool forceRichView) {
    const std::string kind = shFormatFromStream(body);
    if (IsGraphicFormat(kind)) return FrameClass::Graphic;
    // Picture bodies take precedence over forceRichView; forcing affects only non-picture bodies.
    if (forceRichView || kind == ".rvf") return FrameClass::RichView;
    return FrameClass::Rtf;
}

} // namespace

TFrmView::TFrmView(TKveloBases& catalogue, IViewHost& host, IFrameFactory& frames, QWidget* parent)
    : QWidget(parent), TNForm(this), catalogue_(catalogue), host_(host), frames_(frames),
      history_(*this) {
    setObjectName(QStringLiteral("FrmView"));
    // Closing does not delete the window; closeEvent tells the host instead.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    createPopup();
    fontSize_ = AppSettings().DefaultFontSize;
    // Creates the first frame, so DocViewer has something to refer to from construction on.
    SelectFrame(nullptr, false);
    Localize();
}

TFrmView::~TFrmView() = default;

QAction* TFrmView::addPopupItem(const char* name, const QString& caption, int tag) {
    QAction* action = popup_->addAction(caption);
    action->setObjectName(QLatin1String(name));
    // All menu items go through DoClick, identified by their tag.
    connect(action, &QAction::triggered, this, [this, tag] { DoClick(tag); });
    return action;
}

void TFrmView::createPopup() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popup_->setDefaultAction(addPopupItem("NOpen", QStringLiteral("Открыть"), 1));
    addPopupItem("NNewOpen", QStringLiteral("Открыть в новом окне"), 2);
    popup_->addSeparator();
    addPopupItem("NSelAll", QStringLiteral("Выделить все"), 3);
    addPopupItem("NNoSel", QStringLiteral("Снять выделение"), 4);
    addPopupItem("NCopy", QStringLiteral("Копировать"), 5);
    popup_->addSeparator();
    addPopupItem("NPaste", QStringLiteral("Вставить документ из буфера обмена"), 6);
    // Never offered here: paste with a link, and the two import commands.
    for (const char* hidden : {"NPastePer", "NImpGroup", "NImport"})
        addPopupItem(hidden, QString::fromLatin1(hidden), 7)->setVisible(false);
    connect(popup_, &QMenu::aboutToShow, this, &TFrmView::DoPopUp);
}

void TFrmView::DoPopUp() {
    // The open commands are enabled only while the viewer reports a link under the cursor.
    const bool link = !DocViewer().GetCurrentLink().empty();
    popup_->findChild<QAction*>(QStringLiteral("NOpen"))->setEnabled(link);
    popup_->findChild<QAction*>(QStringLiteral("NNewOpen"))->setEnabled(link);
    popup_->findChild<QAction*>(QStringLiteral("NNoSel"))
        ->setEnabled(DocViewer().GetSelLength() != 0);
    popup_->findChild<QAction*>(QStringLiteral("NCopy"))->setEnabled(host_.CopyEnabled());
    popup_->findChild<QAction*>(QStringLiteral("NPaste"))->setEnabled(host_.PasteEnabled());
}

std::string TFrmView::linkTarget() {
    std::string link = DocViewer().GetCurrentLink();
    // A link inside the same document is made absolute: with address "17", "#sec" becomes
    // "17#sec".
    if (!link.empty() && link[0] == '#') link = address_ + link;
    return link;
}

void TFrmView::DoClick(int tag) {
    switch (tag) {
    case 1:
        Navigate(linkTarget(), true);
        break;
    case 2:
        if (TFrmView* view = host_.OpenNewWindow()) view->Navigate(linkTarget(), true);
        break;
    case 3:
        DocViewer().SelectAll();
        break;
    case 4:
        DocViewer().SetSelLength(0);
        break;
    case 5:
        host_.CopyToClipboard();
        break;
    case 6:
        host_.PasteFromClipboard();
        break;
    default:
        break;
    }
    // Runs for every tag, including ones that do nothing.
    host_.UpdateCommands();
}

void TFrmView::SelectFrame(TStream* body, bool forceRichView) {
    const FrameClass wanted = frameClassFor(body, forceRichView);
    // A body of the same class reuses the current frame, keeping its state.
    if (frame_ && frame_->Class() == wanted) return;
    std::unique_ptr<TViewerFrame> frame = frames_.CreateFrame(wanted, this);
    layout()->addWidget(frame.get());
    frame->show();
    connect(
        frame.get(), &TViewerFrame::LinkActivated, this,
        [this](const QString& target) { host_.NavigateActive(ToCp1251(target)); },
        Qt::QueuedConnection);
    // The new frame takes its place before the old one is destroyed, and from here on DocViewer
    // refers to the new one.
    std::swap(frame_, frame);
    frame_->update();
    frame.reset();
    // The popup menu and change handler belong to the viewer, so every new frame needs them again.
    DocViewer().SetPopupMenu(popup_);
    DocViewer().SetOnChange([this] { host_.UpdateCommands(); });
    Localize(); // the new frame's tool bar takes the language file's texts
}

void TFrmView::Reload() {
    // Asked before address_ is cleared, so a cancelled reload leaves the address intact.
    if (!ConfirmLeave()) return;
    const std::string address = address_;
    // With the address empty, Navigate treats the same address as a new document and reads it
    // again.
    address_.clear();
    Navigate(address, false);
}

bool TFrmView::ConfirmLeave() {
    if (!IsModified()) return true;
    // Save leaves only when the save succeeds; Discard clears both modified flags so the check
    // does not ask again.
    switch (host_.AskSaveChanges()) {
    case SaveChoice::Save:
        return host_.SaveDocument(*this);
    case SaveChoice::Discard:
        SetModified(false);
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void TFrmView::Navigate(const std::string& address, bool addToHistory) {
    const DocumentAddress parts = SplitAddress(address);
    // Moving to a bookmark of the same document leaves nothing.
    const bool leaving = parts.document != address_;
    if (leaving && !ConfirmLeave()) return;
    // Records the address being left, not the new one; bookmark jumps within a document are
    // recorded as well.
    if (addToHistory) history_.Add(address_, title_, DocViewer().GetScrollPos());
    if (leaving) {
        loadedFromBase_ = false;
        SetModified(false);
        std::unique_ptr<TStream> body;
        try {
            // A thrown error is treated like a missing document.
            body = resolve(parts.document);
        } catch (const std::exception&) {
            body.reset();
        }
        if (!body) {
            tag_ = 0;
            loadedFromBase_ = false;
            body = textBody(kvLoadStr("noDocument"));
            SelectFrame(body.get(), false);
        }
        // Set even after a failure, so the window keeps the address that was asked for.
        address_ = parts.document;
        loadIntoFrame(parts.document, *body);
        // Each load may bring a new frame or document, so the window's font size is applied again.
        DocViewer().SetFontSize(fontSize_);
        ViewerChange();
    }
    if (!parts.bookmark.empty())
        DocViewer().GotoBookmark(parts.bookmark);
    else
        DocViewer().SetScrollPos(0);
    const TFrmComment* note = TFrmComment::Existing();
    // Focus goes to the viewer only while no note window is visible.
    if (!note || note->isHidden()) FocusViewer();
    host_.UpdateCommands();
}

// A body the frame cannot read shows "noDocument" instead; nothing escapes.
void TFrmView::loadIntoFrame(const std::string& document, TStream& body) {
    try {
        DocViewer().LoadDocument(document, body);
        return;
    } catch (const std::exception&) {
        loadedFromBase_ = false;
    }
    std::unique_ptr<TStream> notice = textBody(kvLoadStr("noDocument"));
    // A plain-text body, so SelectFrame may switch back from a RichView or picture frame.
    SelectFrame(notice.get(), false);
    try {
        DocViewer().LoadDocument(document, *notice);
    } catch (const std::exception&) {
        // Plain text always reads; a frame that still fails stays empty.
    }
}

std::unique_ptr<TStream> TFrmView::resolve(const std::string& document) {
    const std::string name = FileNamePart(document);
    // "P42" opens tree node 42; "17" opens document 17; any other name, the empty one included,
    // gives null and so "noDocument".
    if (!name.empty() && name[0] == 'P') {
        const std::optional<int> handle = ParseDecimal(name.substr(1));
        return handle ? openNode(*handle) : nullptr;
    }
    const std::optional<int> id = ParseDecimal(name);
    if (!id) return nullptr;
    std::unique_ptr<TStream> body = LoadDoc(*id);
    // Relies on LoadDoc having set loadedFromBase_; a document that was not found gets an empty
    // title.
    title_ = loadedFromBase_ ? catalogue_.GetTitle() : std::string();
    setWindowTitle(FromCp1251(title_));
    return body;
}

std::unique_ptr<TStream> TFrmView::openNode(int handle) {
    TTreeNode* node = TTreeNode::FromHandle(handle);
    if (!node) return nullptr;
    setWindowTitle(FromCp1251(node->Text()));
    // For a document this id is loaded; for a folder LoadFolder resets tag_ to 0.
    tag_ = catalogue_.GetNodeDocId(node);
    std::unique_ptr<TStream> body = IsDocument(node) ? LoadDoc(tag_) : LoadFolder(node);
    title_ = node->Text();
    return body;
}

std::unique_ptr<TStream> TFrmView::LoadDoc(int id) {
    std::unique_ptr<TStream> body;
    const bool selected = catalogue_.SelectDoc(id);
    if (selected) body = catalogue_.GetDocStream();
    // base_ follows the selection result, so a failed selection clears it.
    base_ = selected ? catalogue_.Current() : nullptr;
    // A document of the user's own that has no body yet is an empty page to
    // paste into, not a missing document.
    if (!body || body->Size() == 0)
        body = textBody(selected && base_ && base_->CanEdit()
                            ? std::string("{\\rtf1\\ansi\\ansicpg1251\\deff0 }")
                            : kvLoadStr("noDocument"));
    // The user's own documents open in the editor frame, RTF bodies included.
    const bool ownDocument = selected && base_ && base_->CanEdit();
    // An own document or a RichView body is forced into the RichView frame.
    SelectFrame(body.get(), selected && (catalogue_.IsRichViewBody() || ownDocument));
    tag_ = id;
    loadedFromBase_ = selected;
    return body;
}

std::string TFrmView::listingTitle(TTreeNode* child) {
    // Only a document caption of exactly kTreeCaptionLimit characters is looked up; if the
    // catalogue cannot select it, the caption is kept.
    if (!IsDocument(child) || child->Text().size() != kTreeCaptionLimit) return child->Text();
    // SelectDoc moves the catalogue's current document; ViewerChange does not read the catalogue
    // for folders, since loadedFromBase_ is false for them.
    if (!catalogue_.SelectDoc(catalogue_.GetNodeDocId(child))) return child->Text();
    return catalogue_.GetTitle();
}

std::unique_ptr<TStream> TFrmView::LoadFolder(TTreeNode* node) {
    // Expanded first so the node's children are there to be listed.
    catalogue_.ExpandNode(node);
    std::vector<FolderEntry> entries;
    for (int i = 0; i < node->Count(); ++i)
        entries.push_back({node->Item(i)->Handle(), listingTitle(node->Item(i))});
    std::unique_ptr<TStream> body = textBody(FolderListingRtf(entries, kvLoadStr("emptyFolder")));
    SelectFrame(body.get(), false);
    // A folder has no document id or base, so Editable is false for it.
    tag_ = 0;
    base_ = nullptr;
    return body;
}

void TFrmView::ViewerChange() {
    // The note belongs to the document shown: every change of document hides
    // the previous one, and only a document with a note shows it again.
    TFrmComment::Shared().hide();
    sourceType_.clear();
    host_.SetExcelEnabled(false);
    // Only a document read from the catalogue has a note or a source type.
    if (loadedFromBase_) {
        showNote();
        sourceType_ = catalogue_.GetSourceType();
        if (sourceType_ == "xls") host_.SetExcelEnabled(true);
    }
    host_.WindowChanged(*this);
    host_.UpdateCommands();
}

void TFrmView::showNote() {
    const std::string note = catalogue_.GetComment();
    // Only a comment starting with "NB" is shown; it takes precedence over the exclusion warning,
    // and with neither the note stays hidden.
    if (note.rfind("NB", 0) == 0)
        TFrmComment::Shared().ShowText(note, TFrmComment::Kind::Note);
    else if (catalogue_.IsExcluded())
        TFrmComment::Shared().ShowText(kvLoadStr("docExcl"), TFrmComment::Kind::Warning);
}

bool TFrmView::Editable() const {
    // tag_ is 0 for folders and documents that were not found, so those are never editable.
    return base_ && base_->CanEdit() && tag_ != 0;
}

bool TFrmView::IsModified() {
    if (modified_) return true;
    // Either flag counts: the window's own one or the flag of the frame's editor, when the frame
    // has one.
    IEditableViewer* editable = frame_->Editable();
    return editable && editable->GetModified();
}

void TFrmView::SetModified(bool modified) {
    modified_ = modified;
    if (IEditableViewer* editable = frame_->Editable()) editable->SetModified(modified);
}

void TFrmView::ApplyFontSize(int size) {
    // An unchanged size does not reach the viewer.
    if (size == fontSize_) return;
    fontSize_ = size;
    DocViewer().SetFontSize(size);
}

void TFrmView::FocusViewer() {
    if (QWidget* control = DocViewer().GetControl()) control->setFocus();
}

void TFrmView::Activated() {
    // The note belongs to the previously active window's document, so it is hidden when another
    // window becomes active.
    if (TFrmComment* note = TFrmComment::Existing()) note->hide();
    host_.WindowActivated(*this);
}

bool TFrmView::focusNextPrevChild(bool next) {
    QMdiArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QMdiArea*>(w);
    if (!area) return QWidget::focusNextPrevChild(next);
    // Walks the focus chain outward from the MDI area and stops on the first visible, enabled
    // widget outside it that takes Tab focus.
    for (QWidget* w = next ? area->nextInFocusChain() : area->previousInFocusChain(); w != area;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
        if (takesTab && !area->isAncestorOf(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // When a full turn of the chain finds no such widget, Qt's default handling applies.
    return QWidget::focusNextPrevChild(next);
}

void TFrmView::closeEvent(QCloseEvent* event) {
    if (!ConfirmLeave()) {
        // The window stays open and the host is not told when the user cancels or the save fails.
        event->ignore();
        return;
    }
    host_.WindowClosed(*this);
    event->accept();
}

} // namespace kvelo
