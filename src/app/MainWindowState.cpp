// UpdateCommands and the tree events of the main window: command states,
// enabling rules and their reasons, expansion gate, stepping through trees,
// synchronising.
#include "MainWindow.h"

#include "bases/BookBase.h"
#include "bases/Catalogue.h"
#include "bases/DocInfo.h"
#include "bases/NodeKinds.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"
#include "view/FrmView.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QTabWidget>

namespace kvelo {
namespace {

bool clipboardHasRtf() {
    return !ClipboardRtfFormat(QGuiApplication::clipboard()->mimeData()).isEmpty();
}

// The placeholder child of a folder that was not read yet.
bool hasOnlyPlaceholder(const TTreeNode* node) {
    return node->Count() == 1 && node->GetFirstChild()->Data() == 0 &&
           !node->GetFirstChild()->HasChildren() && node->GetFirstChild()->Text().empty();
}

} // namespace

bool TFrmMain::isFree() {
    TFrmView* view = ActiveView();
    if (!view) return true;
    try {
        TTreeNode* node = catalogue_->Bases().LocateNode(view->Tag());
        return !(node && node->Parent() && node->Parent()->ImageIndex() == image::GreyFolder);
    } catch (const std::exception&) {
        return true;
    }
}

TTreeNode* TFrmMain::lastDescendant(TTreeNode* node) {
    // Folders on the way are read (and expanded) so the step lands on a real node.
    while (node && IsFolder(node)) {
        if (hasOnlyPlaceholder(node))
            Expanding([&] {
                catalogue_->Bases().ExpandNode(node);
                node->Expand();
            });
        if (!node->HasChildren() || hasOnlyPlaceholder(node)) break;
        node = node->GetLastChild();
    }
    return node;
}

TTreeNode* TFrmMain::nodeBefore(TTreeNode* node) {
    if (!node) return nullptr;
    if (TTreeNode* previous = node->GetPrevSibling()) return lastDescendant(previous);
    return node->Parent();
}

// What the enabling rules look at, gathered once per UpdateCommands.
struct TFrmMain::CommandContext {
    TFrmView* view = nullptr;
    bool selection = false;    // something is selected in the active window
    bool editable = false;     // the active window's document is in an editable base
    bool free = true;          // ... and not in a protected (grey) folder
    TTreeNode* node = nullptr; // the selected node of the active tree
    bool bookmarkNode = false;
    bool queryNode = false;
    bool userNode = false;    // a catalogue node of an editable base
    bool pasteTarget = false; // ... a folder of the same base as the copy mark
};

namespace {

// The child of the catalogue root that holds `node` (level 1); null for the root.
TTreeNode* topAncestor(TTreeNode* node) {
    if (!node || node->Level() == 0) return nullptr;
    while (node->Level() > 1)
        node = node->Parent();
    return node;
}

} // namespace

TFrmMain::CommandContext TFrmMain::commandContext() {
    CommandContext c;
    c.view = ActiveView();
    c.selection = c.view && c.view->DocViewer().GetSelLength() > 0;
    c.editable = c.view && c.view->Editable();
    c.free = isFree();
    c.node = activeTree_->Selected();
    const bool belowRoot = c.node && c.node->Level() > 0;
    c.bookmarkNode = belowRoot && activeTree_ == TreeBook();
    c.queryNode = belowRoot && activeTree_ == TreeQuery();
    if (belowRoot && activeTree_ == TreeBase()) {
        c.userNode = editableOwner(c.node) != nullptr;
        TTreeNode* top = topAncestor(CopyMark());
        c.pasteTarget =
            c.userNode && top && IsFolder(c.node) && top->Data() == topAncestor(c.node)->Data();
    }
    return c;
}

namespace {

// Null when `selected` has a node before (or after) it in tree order.
const char* stepReason(const TTreeNode* selected, bool next) {
    if (!selected) return "whyNoNode";
    const bool more = next ? selected->GetNext() != nullptr
                           : selected->GetPrevSibling() != nullptr || selected->Parent() != nullptr;
    return more ? nullptr : "whyTreeEnd";
}

} // namespace

const char* TFrmMain::whyDisabled(CommandRule rule, const CommandContext& c) {
    using R = CommandRule;
    const char* const noWindow = "whyNoWindow";
    switch (rule) {
    case R::Always:
        return nullptr;
    case R::Window:
        return c.view ? nullptr : noWindow;
    case R::WindowFree:
        return !c.view ? noWindow : !c.free ? "whyProtected" : nullptr;
    case R::WordExport:
        if (const char* reason = whyDisabled(R::WindowFree, c)) return reason;
        return c.view->SourceType() == "xls" ? "whyNotHere" : nullptr;
    case R::WindowDocument:
        return !c.view ? noWindow : c.view->Tag() == 0 ? "whyNoDocument" : nullptr;
    case R::Selection:
        return !c.view ? noWindow : !c.selection ? "whyNoSelection" : nullptr;
    case R::SelectionFree:
        if (const char* reason = whyDisabled(R::Selection, c)) return reason;
        return c.free ? nullptr : "whyProtected";
    case R::SelectionEditable:
        if (const char* reason = whyDisabled(R::Selection, c)) return reason;
        return c.editable ? nullptr : "whyNotEditable";
    case R::Paste:
        if (!c.view) return noWindow;
        if (!c.editable) return "whyNotEditable";
        return clipboardHasRtf() ? nullptr : "whyNoClipboard";
    case R::Link:
        if (!c.view) return noWindow;
        if (!c.editable) return "whyNotEditable";
        return c.view->DocViewer().CanSetLink() ? nullptr : "whyNoSelection";
    case R::Save:
        if (!c.view) return noWindow;
        if (!c.editable) return "whyNotEditable";
        return c.view->IsModified() ? nullptr : "whyNotModified";
    case R::Editing:
        if (!c.view) return noWindow;
        if (!c.editable) return "whyNotEditable";
        return c.view->Frame().Editable() ? nullptr : "whyNotHere";
    case R::HistoryBack:
        if (!c.view) return noWindow;
        return c.view->HistoryIndex() < c.view->HistoryCount() - 1 ? nullptr : "whyNoHistory";
    case R::HistoryForward:
        if (!c.view) return noWindow;
        return c.view->HistoryIndex() > 0 ? nullptr : "whyNoHistory";
    case R::TreePrevious:
    case R::TreeNext:
        return stepReason(c.node, rule == R::TreeNext);
    case R::TreeSelected:
        return c.node ? nullptr : "whyNoNode";
    case R::BookPrevious:
    case R::BookNext:
        return stepReason(TreeBook()->Selected(), rule == R::BookNext);
    case R::QueryPrevious:
    case R::QueryNext:
        return stepReason(TreeQuery()->Selected(), rule == R::QueryNext);
    case R::Results:
        return catalogue_->TreeQuery.Count() > 1 ? nullptr : "whyNoResults";
    case R::Excel:
        // The flag outlives the window that set it: with no window there is no table.
        return !c.view ? noWindow : excelSource_ ? nullptr : "whyNotHere";
    case R::BookmarkNode:
        return c.bookmarkNode ? nullptr : "whyNotHere";
    case R::EditNode:
    case R::DeleteNode:
        if (c.bookmarkNode || c.userNode || (rule == R::DeleteNode && c.queryNode)) return nullptr;
        return "whyNotHere";
    case R::NewNode:
        return c.userNode ? nullptr : "whyNotHere";
    case R::CopyNode:
        return !c.userNode ? "whyNotHere" : !c.free ? "whyProtected" : nullptr;
    case R::PasteNode:
        return c.pasteTarget ? nullptr : "whyNotHere";
    case R::Properties:
        if (c.node && IsDocument(c.node)) return nullptr; // in every tree
        return activeTree_ == TreeBase() && c.node && IsFolder(c.node) && c.node->Level() >= 2
                   ? nullptr
                   : "whyNotHere";
    case R::UserData:
        return catalogue_->UserBase() ? nullptr : "whyNotHere";
    }
    return nullptr;
}

// A tool button's tip names the command's first key, and when the command is
// disabled the tip and the status bar text say why.
void TFrmMain::applyState(QAction* action, const char* reason) {
    action->setEnabled(reason == nullptr);
    const QString why = reason ? LoadStr(reason) : QString();
    action->setProperty(kDisabledReason, why);
    QString tip = action->property(kHint).toString();
    if (tip.isEmpty()) return;
    if (!action->shortcut().isEmpty())
        tip += QStringLiteral(" (") + action->shortcut().toString(QKeySequence::NativeText) +
               QLatin1Char(')');
    action->setToolTip(why.isEmpty() ? tip : tip + QStringLiteral(" — ") + why);
    action->setProperty(kShownTip, action->toolTip());
}

void TFrmMain::UpdateCommands() {
    const CommandContext context = commandContext();
    for (const CommandRow& row : commandTable())
        applyState(Action(row.command), row.ready ? whyDisabled(row.rule, context) : "notReady");
    updateEditButton(context);
    updateRestoreBookmarks();
}

// The edit button (and its key) exists only where editing is possible, and
// is pressed while the document is being edited.
void TFrmMain::updateEditButton(const CommandContext& context) {
    QAction* edit = Action(Command::Edit);
    const bool offered = whyDisabled(CommandRule::Editing, context) == nullptr;
    edit->setVisible(offered);
    edit->setChecked(offered && !context.view->Frame().Editable()->GetReadOnly());
}

// "Восстановить" is offered on the bookmark root while a backup larger than
// the bookmark file (or one without a bookmark file) exists.
void TFrmMain::updateRestoreBookmarks() {
    const TTreeNode* n = activeTree_->Selected();
    const TBookBase* book = catalogue_->BookBase();
    Action(Command::RestoreBookmarks)
        ->setVisible(activeTree_ == TreeBook() && n && n->Level() == 0 && book &&
                     book->CanRestore());
}

void TFrmMain::tabChanged(int index) {
    activeTree_ = trees_[index == 0 ? 0 : index == 1 ? 1 : index == 2 ? 2 : 3];
    if (activeTree_ == TreeTerm()) TreeTerm()->Select(catalogue_->TreeTerm.GetFirstNode());
    UpdateCommands();
}

void TFrmMain::treeMouseDown() {
    expandAllowed_ = false;
}

void TFrmMain::expandButtonPressed(TTreeNode* node) {
    expandAllowed_ = true;
    if (node->Expanded())
        node->Collapse();
    else
        node->Expand();
    expandAllowed_ = false;
}

void TFrmMain::expandByKey(TTreeNode* node, bool expand) {
    Expanding([&] { expand ? node->Expand() : node->Collapse(); });
}

void TFrmMain::nodeDoubleClicked(TTreeNode* node, Qt::KeyboardModifiers modifiers) {
    const TTreeNode* parent = node->Parent();
    if (node->ImageIndex() == image::Archive ||
        (node->Level() > 0 && parent->ImageIndex() == image::Archive && !node->HasChildren()))
        loadArchive(node);
    if (modifiers & Qt::ControlModifier) NewWindow();
    OpenNode(node);
}

void TFrmMain::expandAncestors(TTreeNode* node) {
    std::vector<TTreeNode*> chain;
    for (TTreeNode* p = node->Parent(); p; p = p->Parent())
        chain.push_back(p);
    Expanding([&] {
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            (*it)->Expand();
    });
}

void TFrmMain::StepTree(TTreeView* tree, bool next) {
    TTreeNode* selected = tree->Selected();
    if (!selected) return;
    if (next && IsFolder(selected)) catalogue_->Bases().ExpandNode(selected);
    TTreeNode* target = next ? selected->GetNext() : nodeBefore(selected);
    if (!target) return;
    expandAncestors(target);
    tree->Select(target);
    OpenNode(target);
}

TTreeNode* TFrmMain::FindTreeNode(TTreeView* tree, int docId) {
    for (TTreeNode* n = tree->Model() ? tree->Model()->Nodes().GetFirstNode() : nullptr; n;
         n = n->GetNext())
        if (GetNum(catalogue_->Bases(), n) == docId) return n;
    return nullptr;
}

void TFrmMain::Synchronize() {
    TFrmView* view = ActiveView();
    if (!view) return;
    TTreeNode* node = nullptr;
    if (activeTree_ == TreeBase()) {
        try {
            node = catalogue_->Bases().LocateNode(view->Tag());
        } catch (const std::exception&) {
            node = nullptr;
        }
    } else {
        node = FindTreeNode(activeTree_, view->Tag());
    }
    if (!node) {
        UpdateCommands();
        return;
    }
    expandAncestors(node);
    activeTree_->Select(node);
}

} // namespace kvelo
