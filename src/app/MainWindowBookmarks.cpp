// The main window's bookmark tab: a new document bookmark (Tag 23), renaming
// (52) and deleting (53) in TreeBook, the in-document bookmarks of the active
// window (202), restoring the bookmark file from its backup (422), and
// writing the bookmark file shortly after every change and at exit.
#include "MainWindow.h"

#include "ShellPrompts.h"
#include "bases/BookBase.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"
#include "search/BookmarkPrompts.h"
#include "search/FormEditBookMark.h"
#include "search/FormUserBookMark.h"
#include "view/FrmView.h"

#include <QShortcut>
#include <QTabWidget>
#include <QTimer>

namespace kvelo {
namespace {

// Long enough to write a burst of changes (a drag, a run of deletions) once.
constexpr int FlushDelayMs = 300;

// The shell's dialogs and message boxes for the bookmark dialogs.
class ShellBookmarkPrompts : public IBookmarkPrompts {
public:
    explicit ShellBookmarkPrompts(IShellPrompts& shell) : shell_(shell) {}
    bool EditFolderDialog(FolderDialogState& state) override {
        return shell_.EditFolderDialog(state);
    }
    bool Confirm(const QString& text) override { return shell_.Confirm(text); }
    void Inform(std::string_view key) override {
        shell_.ShowMessage(key, MessageIcon::Information);
    }

private:
    IShellPrompts& shell_;
};

} // namespace

void TFrmMain::createBookmarks() {
    bookmarkPrompts_ = std::make_unique<ShellBookmarkPrompts>(prompts_);
    bookmarkFlush_ = new QTimer(this);
    bookmarkFlush_->setSingleShot(true);
    bookmarkFlush_->setInterval(FlushDelayMs);
    connect(bookmarkFlush_, &QTimer::timeout, this, [this] { flushBookmarks(false); });
    TreeBook()->Model()->SetRenameHandler([this](TTreeNode* node, const QString& text) {
        node->SetText(BookmarkText(text));
        bookmarksChanged();
    });
    // Only while the tree itself has the focus: an open editor keeps its keys.
    const auto onKey = [this](QKeySequence keys, Command command) {
        auto* shortcut = new QShortcut(keys, TreeBook(), nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            if (Action(command)->isEnabled()) Run(command);
        });
    };
    onKey(QKeySequence(Qt::Key_F2), Command::RenameBookmark);
    onKey(QKeySequence(QKeySequence::Delete), Command::DeleteBookmark);
}

void TFrmMain::bookmarksChanged() {
    if (TBookBase* book = catalogue_->BookBase()) book->SetModified();
    bookmarkFlush_->start();
}

// A failed write keeps the changes marked; the user hears of it once, not at every retry.
void TFrmMain::flushBookmarks(bool quietly) {
    bookmarkFlush_->stop();
    TBookBase* book = catalogue_->BookBase();
    if (!book || !book->Modified()) return;
    const bool written = book->Flush();
    const bool report = !written && !bookmarkFlushFailed_ && !quietly;
    bookmarkFlushFailed_ = !written;
    if (report) prompts_.ShowMessage("errBookSave", MessageIcon::Warning);
}

void TFrmMain::newBookmark() {
    TFrmView* view = ActiveView();
    if (!view || view->Tag() == 0 || !catalogue_->TreeBook.GetFirstNode()) return;
    TFormUserBookMark::Hooks hooks;
    hooks.expanding = [this](const std::function<void()>& change) { Expanding(change); };
    hooks.modified = [this] { bookmarksChanged(); };
    TFormUserBookMark dialog(catalogue_->TreeBook, icons_, view->Tag(), view->windowTitle(),
                             *bookmarkPrompts_, std::move(hooks), this);
    prompts_.Exec(dialog);
    if (TTreeNode* added = dialog.NewBookmark()) showBookmark(added);
}

// Makes the bookmark tab and tree active and selects `node` there.
void TFrmMain::showBookmark(TTreeNode* node) {
    {
        const QSignalBlocker blocker(pageControl_);
        pageControl_->setCurrentIndex(1);
    }
    activeTree_ = TreeBook();
    expandAncestors(node);
    TreeBook()->Select(node);
}

// The edit the user may still cancel counts as a change: the file is written
// either way, which does no harm.
void TFrmMain::renameBookmark() {
    TTreeNode* node = TreeBook()->Selected();
    if (!node) return;
    bookmarksChanged();
    TreeBook()->setFocus();
    TreeBook()->edit(TreeBook()->Model()->IndexOf(node));
}

void TFrmMain::deleteBookmark() {
    TTreeNode* node = TreeBook()->Selected();
    if (!node || node->Level() == 0) return; // the root belongs to the bookmark base
    if (!prompts_.Confirm(LoadStr(IsDocument(node) ? "delBook" : "delFolder"))) return;
    catalogue_->TreeBook.Delete(node);
    bookmarksChanged();
}

void TFrmMain::showDocumentBookmarks() {
    TFrmView* view = ActiveView();
    if (!view) return;
    const bool editable = view->Base() && view->Base()->CanEdit();
    TFormEditBookMark dialog(
        view->DocViewer(), editable, [view] { view->SetModified(true); }, *bookmarkPrompts_, this);
    prompts_.Exec(dialog);
}

void TFrmMain::restoreBookmarks() {
    TBookBase* book = catalogue_->BookBase();
    if (!book || !book->CanRestore()) return;
    if (!prompts_.Confirm(LoadStr("restoreBook"))) return;
    bookmarkFlush_->stop(); // the changes of this run give way to the backup
    if (!book->Restore()) {
        prompts_.ShowMessage("errBookRestore", MessageIcon::Warning);
        return;
    }
    TTreeNode* root = catalogue_->TreeBook.GetFirstNode();
    Expanding([&] { root->Expand(); });
    TreeBook()->Select(root);
}

} // namespace kvelo
