// The user's own folders and documents: the tree popup's editing commands
// (new document and folder, properties, delete, mark and move), pasting a
// document from the clipboard, and the question before modified documents
// are left.
#include "MainWindow.h"

#include "ShellPrompts.h"
#include "bases/Catalogue.h"
#include "bases/KveloBases.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"
#include "gui/QtText.h"
#include "gui/TreeView.h"
#include "platform/Streams.h"
#include "platform/TreeNodes.h"
#include "view/FrmView.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTimer>

namespace kvelo {
namespace {

// The node before `node` in tree order, as the tree holds it now.
TTreeNode* previousInTreeOrder(TTreeNode* node) {
    TTreeNode* previous = node->GetPrevSibling();
    if (!previous) return node->Parent();
    while (previous->HasChildren())
        previous = previous->GetLastChild();
    return previous;
}

// True when `node` is `ancestor` or lies below it.
bool isWithin(const TTreeNode* node, const TTreeNode* ancestor) {
    for (; node; node = node->Parent())
        if (node == ancestor) return true;
    return false;
}

} // namespace

QString ClipboardRtfFormat(const QMimeData* data) {
    if (!data) return {};
    for (const char* format : {"text/rtf", "text/richtext", "application/rtf"})
        if (data->hasFormat(QLatin1String(format))) return QLatin1String(format);
    return {};
}

TKveloBase* TFrmMain::editableOwner(TTreeNode* node) {
    if (!node || node->Level() == 0) return nullptr;
    TTreeNode* top = node;
    while (top->Level() > 1)
        top = top->Parent();
    TKveloBase* owner = catalogue_->Bases().FindOwner(top, -1);
    return owner && owner->CanEdit() ? owner : nullptr;
}

TKveloBase* TFrmMain::selectedUserBase() {
    return activeTree_ == TreeBase() ? editableOwner(TreeBase()->Selected()) : nullptr;
}

TTreeNode* TFrmMain::CopyMark() const {
    return copyMark_ ? TTreeNode::FromHandle(copyMark_) : nullptr;
}

void TFrmMain::newDocument() {
    TKveloBase* base = selectedUserBase();
    if (!base) return;
    TTreeNode* document = base->NewDocument(TreeBase()->Selected(), 0);
    if (!document) return;
    OpenNode(document);
    Synchronize();
}

void TFrmMain::editNode() {
    if (activeTree_ == TreeBook()) {
        Run(Command::RenameBookmark);
        return;
    }
    TKveloBase* base = selectedUserBase();
    if (!base) return;
    copyMark_ = 0;
    TTreeNode* node = TreeBase()->Selected();
    if (IsFolder(node)) {
        base->EditFolder(node);
        return;
    }
    if (!base->EditAndSort(node, 0)) return;
    // The window shows the new title, and the new body when a file was copied.
    TFrmView* view = ActiveView();
    if (view && view->Address() == "P" + std::to_string(node->Handle()))
        view->Reload();
    else
        OpenNode(node);
}

void TFrmMain::newFolder() {
    TKveloBase* base = selectedUserBase();
    TTreeNode* parent = TreeBase()->Selected();
    if (!base || !IsFolder(parent)) return;
    TTreeNode* folder = base->NewFolder(parent);
    if (!folder) return;
    Expanding([&] { parent->Expand(); });
    TreeBase()->Select(folder);
}

void TFrmMain::copyNode() {
    if (selectedUserBase()) copyMark_ = TreeBase()->Selected()->Handle();
}

void TFrmMain::pasteNode() {
    TKveloBase* base = selectedUserBase();
    TTreeNode* target = TreeBase()->Selected();
    TTreeNode* marked = CopyMark();
    if (!base || !marked || !IsFolder(target) || editableOwner(marked) != base) return;
    // A folder cannot go into itself or below itself.
    if (isWithin(target, marked)) return;
    base->ExpandNode(target);
    base->MoveNode(target, marked, false);
    SortChildren(target);
    copyMark_ = 0;
}

void TFrmMain::deleteUserNode() {
    TKveloBase* base = selectedUserBase();
    TTreeNode* node = TreeBase()->Selected();
    // The base's own root stays: without it the base has no tree.
    if (!base || node == base->RootNode()) return;
    if (IsFolder(node) && node->HasChildren()) {
        prompts_.ShowMessage("infFolder", MessageIcon::Information);
        return;
    }
    if (!prompts_.Confirm(LoadStr(IsFolder(node) ? "delFolder" : "delDoc"))) return;
    TTreeNode* before = previousInTreeOrder(node);
    if (base->DeleteNode(node)) TreeBase()->Select(before);
}

void TFrmMain::pasteIntoActive() {
    TFrmView* view = ActiveView();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!view || !view->Editable() || ClipboardRtfFormat(data).isEmpty()) return;
    const QByteArray rtf = data->data(ClipboardRtfFormat(data));
    TMemoryStream body;
    body.WriteBytes(std::string(rtf.constData(), static_cast<size_t>(rtf.size())));
    body.SetPosition(0);
    // A window that showed a picture changes to the editor frame, where the
    // user's own documents are shown.
    view->SelectFrame(&body, true);
    body.SetPosition(0);
    view->DocViewer().LoadFromStream(body);
    view->SetModified(true);
}

void TFrmMain::switchEditing() {
    TFrmView* view = ActiveView();
    IEditableViewer* editor = view && view->Editable() ? view->Frame().Editable() : nullptr;
    if (!editor) return;
    editor->SetReadOnly(!editor->GetReadOnly());
    if (!editor->GetReadOnly()) view->FocusViewer();
}

// Once the window is up: the user base had to be recovered from a damaged file.
void TFrmMain::reportUserBaseRecovery() {
    const TUserBase* user = catalogue_->UserBase();
    if (!user || user->LoadReport().message.empty()) return;
    const QString message = FromCp1251(user->LoadReport().message);
    QTimer::singleShot(0, this, [this, message] { prompts_.Inform(message); });
}

SaveChoice TFrmMain::AskSaveChanges() {
    return prompts_.AskSave(LoadStr("changeDoc") + QStringLiteral("\r\n") + LoadStr("saveChange"));
}

void TFrmMain::closeEvent(QCloseEvent* event) {
    for (TFrmView* view : Views()) {
        if (!view->IsModified()) continue;
        // The question is about the window the user sees.
        for (QMdiSubWindow* sub : mdiArea_->subWindowList())
            if (sub->widget() == view) mdiArea_->setActiveSubWindow(sub);
        if (!view->ConfirmLeave()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

} // namespace kvelo
