// TFrmMain: the main window. It holds the four tree tabs, the tool bar, the
// menus, the status bar and the document windows, runs every command of its
// command table (Commands.h) and recomputes the enabled state of all commands
// (UpdateCommands) after each command, selection, tab or window change.
#pragma once

#include "Commands.h"
#include "WindowList.h"
#include "gui/NForm.h"
#include "gui/NodeIcons.h"
#include "view/ViewHost.h"

#include <QMainWindow>
#include <exception>
#include <map>
#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMimeData;
class QPrinter;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolBar;

namespace kvelo {

class Catalogue;
class IBookmarkPrompts;
class ISearchPrompts;
class IShellPrompts;
class TFormFind;
class IDocumentLauncher;
class TFrmView;
class TKveloBase;
class TOfficeFiles;
class TTreeNode;
class TTreeView;
class TreeModel;

class TFrmMain : public QMainWindow, public TNForm, public IViewHost {
    Q_OBJECT
public:
    // Builds the catalogue from the settings' DATA folder.
    explicit TFrmMain(IShellPrompts& prompts, QWidget* parent = nullptr);
    ~TFrmMain() override;

    // Runs a command as its menu item or tool button would, then UpdateCommands.
    void Run(Command command);
    // Runs the command with that Tag; an unknown Tag shows "errCmd".
    void DoClick(int tag);
    void UpdateCommands() override;

    QAction* Action(Command command) const;
    // The action behind a component (menu item or tool button) name; null when unknown.
    QAction* Action(const QString& name) const;
    QMenu* PopupMenu() const { return popup_; }
    TTreeView* TreeBase() const { return trees_[0]; }
    TTreeView* TreeBook() const { return trees_[1]; }
    TTreeView* TreeQuery() const { return trees_[2]; }
    TTreeView* TreeTerm() const { return trees_[3]; }
    TTreeView* ActiveTree() const { return activeTree_; }
    QTabWidget* PageControl() const { return pageControl_; }
    Catalogue& GetCatalogue() { return *catalogue_; }
    NodeIcons& ImageList1() { return icons_; }
    const TWindowList& WindowList() const { return windows_; }
    bool ExpandAllowed() const { return expandAllowed_; }

    // The tree pane's width: the one the user left, else what its tab
    // captions and open titles need (MainWindowPanes.cpp). Once shown.
    void FitTreePane();

    TFrmView* ActiveView() const;
    std::vector<TFrmView*> Views() const;
    TFrmView* NewWindow();
    void OpenNode(TTreeNode* node);
    void StepTree(TTreeView* tree, bool next);
    void Synchronize();
    // The first node of `tree`, in tree order, whose identifier is `docId`.
    TTreeNode* FindTreeNode(TTreeView* tree, int docId);
    // Runs `change` with ExpandAllowed set.
    template <typename Change> void Expanding(Change change) {
        const bool was = expandAllowed_;
        expandAllowed_ = true;
        change();
        expandAllowed_ = was;
    }

    // IViewHost
    bool SaveDocument(TFrmView& view) override;
    void CopyToClipboard() override;
    // The paste command (as from the menu) for the document window's popup.
    void PasteFromClipboard() override { Run(Command::Paste); }
    bool CopyEnabled() override;
    bool PasteEnabled() override;
    void NavigateActive(const std::string& address) override;
    TFrmView* OpenNewWindow() override { return NewWindow(); }
    void SetExcelEnabled(bool enabled) override;
    void WindowActivated(TFrmView& view) override;
    void WindowChanged(TFrmView& view) override;
    void WindowClosed(TFrmView& view) override;
    SaveChoice AskSaveChanges() override;
    // The node marked by "Копировать"; null when none (or once it is deleted).
    TTreeNode* CopyMark() const;

    // Who opens the files of the office commands (the desktop's launcher by default).
    void SetLauncher(IDocumentLauncher& launcher) { launcher_ = &launcher; }

    // The property of a command's action that holds why it is disabled (localized).
    static constexpr const char* kDisabledReason = "disabledReason";

protected:
    void AfterLocalize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Offers every modified document for saving; Cancel keeps the program running.
    void closeEvent(QCloseEvent* event) override;

private:
    // The designed or localized hint of a tool button, and the tip shown last.
    static constexpr const char* kHint = "hint";
    static constexpr const char* kShownTip = "shownTip";
    struct CommandContext;
    static const std::vector<CommandRow>& commandTable();
    void createActions();
    QAction* makeAction(const CommandRow& row);
    void createWindowListActions();
    void createMenus();
    void createToolBar();
    void createTrees();
    QWidget* createTreePage(const char* pageName, const char* treeName, int index);
    void connectTree(TTreeView* tree);
    void gateExpansion();
    void shareCatalogueWithEditors();
    QMenu* addMenu(const char* name, const QString& title, std::initializer_list<Command> items);
    void addEntry(QWidget& to, Command item);
    void showDisabledReasons(QMenu* menu);
    void retitleRoots();

    // Commands
    void closeWindow();
    void closeAllWindows();
    void saveAs();
    void showPrinterSetup();
    void printDocument();
    void printInto(QPrinter& printer, TFrmView& view);
    bool askFindText();
    void selectAll();
    void deselect();
    void findLocal(bool again);
    void showSearchResults();
    void changeFontSize(int delta);
    void showSetup();
    // Cascades the document windows at a readable size (MainWindowPanes.cpp).
    void cascadeWindows();
    void rememberTreePane();
    void stepBack(bool back);
    void placeTreePane(Command placement);
    void clearSearchResults();
    void openSelected(bool newWindow);
    void showAbout();
    void showRenewDates();
    void showDocumentCount();
    void showContacts();
    void changeFont();
    void alignSelection(int alignment);
    void showLinkDialog();
    void showFolderInfo();
    void exportMyDocuments(); // DocumentTransfer.cpp
    void importMyDocuments();
    void deleteNode();
    // The office commands (MainWindowOffice.cpp).
    void openInWordProcessor();
    void addToWorkingDocument();
    void previewInOffice();
    void saveAndOpen();
    void openAttachedTable();
    TOfficeFiles& officeFiles();
    // Opens `path` with the desktop's application; says so when there is none.
    void handOver(const std::string& path);
    // The user's own folders and documents (MainWindowUser.cpp).
    // The base that owns `node` when it is editable (the user base), else null.
    TKveloBase* editableOwner(TTreeNode* node);
    // editableOwner of the catalogue's selected node while the catalogue tab is active.
    TKveloBase* selectedUserBase();
    void newDocument();
    void editNode();
    void newFolder();
    void copyNode();
    void pasteNode();
    void deleteUserNode();
    void saveActive();
    // Puts the clipboard's RTF in place of the active document's body.
    void pasteIntoActive();
    // Switches the active document between reading and editing.
    void switchEditing();
    // Tells the user once, after start, that the user base was recovered from a damaged file.
    void reportUserBaseRecovery();
    void showDocumentProperties(TTreeNode* node);
    void notReady();
    // Tells the user why a command failed.
    void showFailure(const std::exception& failure);
    void loadArchive(TTreeNode* node);
    void switchToWindow(int index);
    void showOtherWindows();
    // Tells the user once, in the status bar, which base files were left out and why.
    void reportSkippedBases();
    // The global search and the term dictionary (MainWindowSearch.cpp).
    void createSearch();
    void showFind();
    void showResultFolder(TTreeNode* folder);
    void openFoundTerm();
    void deleteQueryNode();
    // The bookmark tab (MainWindowBookmarks.cpp).
    void createBookmarks();
    void newBookmark();
    void renameBookmark();
    void deleteBookmark();
    void showDocumentBookmarks();
    void restoreBookmarks();
    // Marks the bookmarks modified and writes them shortly (once for a burst of changes).
    void bookmarksChanged();
    void flushBookmarks(bool quietly);
    void showBookmark(TTreeNode* node);

    // Command states
    CommandContext commandContext();
    // Null when the rule lets the command run now; otherwise the language-file key of the reason.
    const char* whyDisabled(CommandRule rule, const CommandContext& context);
    void applyState(QAction* action, const char* reason);
    void updateEditButton(const CommandContext& context);
    void updateRestoreBookmarks();
    void applyWindowMenu();

    // Tree events
    void treeMouseDown();
    void expandButtonPressed(TTreeNode* node);
    void expandByKey(TTreeNode* node, bool expand);
    void nodeDoubleClicked(TTreeNode* node, Qt::KeyboardModifiers modifiers);
    void tabChanged(int index);
    TTreeNode* nodeBefore(TTreeNode* node);
    TTreeNode* lastDescendant(TTreeNode* node);
    void expandAncestors(TTreeNode* node);
    bool isFree();

    IShellPrompts& prompts_;
    NodeIcons icons_;
    std::unique_ptr<Catalogue> catalogue_;
    std::vector<std::unique_ptr<TreeModel>> models_;
    TTreeView* trees_[4] = {};
    TTreeView* activeTree_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* panel1_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    std::map<Command, QAction*> commands_;
    std::map<QString, QAction*> actions_; // by every component name, window list included
    TWindowList windows_;
    bool expandAllowed_ = false;
    bool excelSource_ = false;
    IDocumentLauncher* launcher_;
    std::unique_ptr<TOfficeFiles> officeFiles_; // made on first use
    int copyMark_ = 0; // the marked node's handle: a deleted node resolves to none
    QString lastFind_;
    bool lastFindMatchCase_ = false;
    std::unique_ptr<ISearchPrompts> searchPrompts_;
    std::unique_ptr<TFormFind> formFind_;
    std::unique_ptr<IBookmarkPrompts> bookmarkPrompts_;
    QTimer* bookmarkFlush_ = nullptr;
    // A failed write of the bookmarks was reported; retries stay silent until one succeeds.
    bool bookmarkFlushFailed_ = false;
};

// The format under which `data` holds RTF: "text/rtf", or one of the names
// other programs use; empty when none (or no data).
QString ClipboardRtfFormat(const QMimeData* data);

} // namespace kvelo
