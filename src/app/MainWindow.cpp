/*
 * Defines the main window, which ties the catalogue, its four tree views and the document windows
 * together. The constructor builds the actions, menus and trees, then creates the catalogue from
 * the settings. It gives the catalogue the prompts and a callback that adds base icons to the
 * shared icon list. Each catalogue tree gets a TreeModel bound to its view, expansion is routed
 * through the catalogue, and editor frames get access to the catalogue. Document views live in an
 * MDI area and are mirrored in a window list that drives the numbered window-menu items.
 * Notifications from the views about activation, change and closing keep that list, the menu and
 * the command states in step. The destructor tears things down in reverse: bookmarks, views,
 * editor context, models and finally the catalogue.
 */
#include "MainWindow.h"

#include "ShellPrompts.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "gui/DocumentLauncher.h"
#include "gui/PictureFile.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"
#include "search/BookmarkPrompts.h"
#include "search/FormFind.h"
#include "search/SearchPrompts.h"
#include "settings/Settings.h"
#include "view/FrmView.h"
#include "view/OfficeFiles.h"
#include "view/RichViewFrame.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>

namespace kvelo {

TFrmMain::TFrmMain(IShellPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), TNForm(this), prompts_(prompts), launcher_(&DesktopLauncher()) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/kvelo.svg")));
    createActions();
    createMenus();
    createToolBar();
    createTrees();
    CatalogueOptions options = CatalogueOptionsFromSettings();
    options.prompts = &prompts_;
    // A negative index from the icon list means the picture could not be added, and the catalogue
    // gets no icon index.
    options.addBaseIcon = [this](const std::string& path) -> std::optional<int> {
        const int index = icons_.Append(ReadPictureFile(path));
        return index < 0 ? std::nullopt : std::optional<int>(index);
    };
    catalogue_ = std::make_unique<Catalogue>(std::move(options));
    // trees_[i] is paired with nodes[i], so both must list the base, bookmark, query and term
    // trees in the same order.
    TTreeNodes* nodes[4] = {&catalogue_->TreeBase, &catalogue_->TreeBook, &catalogue_->TreeQuery,
                            &catalogue_->TreeTerm};
    for (int i = 0; i < 4; ++i) {
        models_.push_back(std::make_unique<TreeModel>(*nodes[i], icons_));
        trees_[i]->SetTreeModel(models_.back().get());
        connectTree(trees_[i]);
    }
    // Gating is installed once the models exist and before any tree can be expanded by the user.
    gateExpansion();
    shareCatalogueWithEditors();
    // The base tree starts as the active tree, matching the first tab selected below.
    activeTree_ = TreeBase();
    pageControl_->setCurrentIndex(0);
    // The fourth tab, the term tree, is visible only when the catalogue has a term dictionary.
    pageControl_->setTabVisible(3, catalogue_->TermDictionaryPresent());
    connect(pageControl_, &QTabWidget::currentChanged, this, &TFrmMain::tabChanged);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        // Activation with no sub-window, or with a widget that is not a view, still refreshes the
        // commands.
        if (auto* view = sub ? qobject_cast<TFrmView*>(sub->widget()) : nullptr) view->Activated();
        UpdateCommands();
    });
    connect(splitter_, &QSplitter::splitterMoved, this, &TFrmMain::rememberTreePane);
    setWindowTitle(FromCp1251(MainWindowCaption()));
    createSearch();
    createBookmarks();
    Localize();
    resize(1000, 700);
    UpdateCommands();
    reportSkippedBases();
    reportUserBaseRecovery();
    // The temporary folder, when configured, is emptied at start and again on exit.
    if (!AppSettings().TempDir.empty()) ClearFolder(AppSettings().TempDir);
}

TFrmMain::~TFrmMain() {
    // Bookmarks are flushed first, while the catalogue and its trees still exist.
    flushBookmarks(true);
    // Document windows and views go before the catalogue and its trees.
    mdiArea_->closeAllSubWindows();
    // Sub-windows still listed after closing are deleted here, so no view outlives the catalogue
    // it was built on.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        delete sub;
    // The editor context holds a pointer to the catalogue and its tree, so it is cleared before
    // the catalogue goes.
    SetProgramRichViewContext({});
    for (TTreeView* tree : trees_)
        tree->setModel(nullptr);
    models_.clear();
    catalogue_.reset();
    if (!AppSettings().TempDir.empty()) ClearFolder(AppSettings().TempDir);
}

QAction* TFrmMain::Action(Command command) const {
    const auto it = commands_.find(command);
    return it == commands_.end() ? nullptr : it->second;
}

void TFrmMain::reportSkippedBases() {
    QStringList parts;
    // Each skipped file becomes "name (reason)", and the entries are joined with "; " into the %s
    // of the status message; for example, "a.kvb (bad header); b.kvb (empty)".
    for (const SkippedBaseFile& skipped : catalogue_->SkippedFiles())
        parts << QStringLiteral("%1 (%2)").arg(QString::fromStdString(skipped.fileName),
                                               FromCp1251(skipped.reason));
    if (!parts.isEmpty())
        statusBar()->showMessage(
            LoadStr("skippedBases")
                .replace(QStringLiteral("%s"), parts.join(QStringLiteral("; "))));
}

QAction* TFrmMain::Action(const QString& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Editor frames fetch pictures and dropped documents from this catalogue,
// and take drags from its tree only.
void TFrmMain::shareCatalogueWithEditors() {
    TRichViewContext context;
    context.Catalogue = &catalogue_->Bases();
    // Drags may start from the base tree only, and it accepts no drops.
    TreeBase()->setDragEnabled(true);
    TreeBase()->setDragDropMode(QAbstractItemView::DragOnly);
    context.CatalogueTree = TreeBase();
    context.SelectedDocId = [this] {
        TTreeNode* node = TreeBase()->Selected();
        // 0 when nothing is selected or the selected node is not a document.
        return node && IsDocument(node) ? catalogue_->Bases().GetNodeDocId(node) : 0;
    };
    SetProgramRichViewContext(std::move(context));
}

void TFrmMain::connectTree(TTreeView* tree) {
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this, tree](const QPoint& pos) { popup_->popup(tree->viewport()->mapToGlobal(pos)); });
    connect(tree, &TTreeView::MouseDown, this, &TFrmMain::treeMouseDown);
    connect(tree, &TTreeView::ExpandButtonPressed, this, &TFrmMain::expandButtonPressed);
    connect(tree, &TTreeView::ExpandKeyPressed, this, &TFrmMain::expandByKey);
    connect(tree, &TTreeView::NodeDoubleClicked, this, &TFrmMain::nodeDoubleClicked);
    connect(tree, &TTreeView::SelectionChanged, this, [this] { UpdateCommands(); });
}

void TFrmMain::gateExpansion() {
    // Every expand or collapse lets the owning base read the folder first;
    // the change itself happens only while ExpandAllowed is set.
    for (TTreeNodes* tree : {&catalogue_->TreeBase, &catalogue_->TreeBook, &catalogue_->TreeQuery,
                             &catalogue_->TreeTerm}) {
        auto gate = [this](TTreeNode* node) {
            // The owning base reads the folder on every attempt, even when the change is then
            // refused.
            catalogue_->Bases().ExpandNode(node);
            return expandAllowed_;
        };
        tree->OnExpanding = gate;
        tree->OnCollapsing = gate;
    }
}

void TFrmMain::AfterLocalize() {
    // The window list's captions come from the New Window action's text without its "&" and from
    // the NWin9 item's text.
    windows_.SetCaptions(ToCp1251(Action(Command::NewWindow)->text().remove(QLatin1Char('&'))),
                         ToCp1251(Action(QStringLiteral("NWin9"))->text()));
    // A tip the language file replaced is the button's new hint.
    for (const auto& [command, action] : commands_)
        if (!action->property(kHint).isNull() && action->toolTip() != action->property(kShownTip))
            action->setProperty(kHint, action->toolTip());
    applyWindowMenu();
    UpdateCommands();
    retitleRoots();
}

// The roots titled from the language file follow a change of language.
void TFrmMain::retitleRoots() {
    // No catalogue means there are no roots to retitle yet.
    if (!catalogue_) return;
    catalogue_->Root()->SetText(kvLoadStr("kvlBase"));
    // The first nodes of the query and bookmark trees are their roots; a tree without one is left
    // alone.
    if (TTreeNode* results = catalogue_->TreeQuery.GetFirstNode())
        results->SetText(kvLoadStr("resFind"));
    if (TTreeNode* bookmarks = catalogue_->TreeBook.GetFirstNode())
        bookmarks->SetText(kvLoadStr("usrBook"));
}

TFrmView* TFrmMain::ActiveView() const {
    QMdiSubWindow* sub = mdiArea_->currentSubWindow();
    // Null when no sub-window is current or its widget is not a document view.
    return sub ? qobject_cast<TFrmView*>(sub->widget()) : nullptr;
}

std::vector<TFrmView*> TFrmMain::Views() const {
    std::vector<TFrmView*> views;
    // Views are returned in creation order, and sub-windows holding other widgets are skipped.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (auto* view = qobject_cast<TFrmView*>(sub->widget())) views.push_back(view);
    return views;
}

TFrmView* TFrmMain::NewWindow() {
    auto* view = new TFrmView(catalogue_->Bases(), *this);
    windows_.Add(view);
    QMdiSubWindow* sub = mdiArea_->addSubWindow(view);
    // Closing the sub-window frees it together with its view.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(windowIcon());
    sub->showMaximized();
    mdiArea_->setActiveSubWindow(sub);
    applyWindowMenu();
    return view;
}

void TFrmMain::OpenNode(TTreeNode* node) {
    if (!node) return;
    TFrmView* view = ActiveView();
    if (!view) view = NewWindow();
    // The view reuses the active window, or a new one when there is none, and gets "P" plus the
    // node's handle; for example, handle 42 gives "P42".
    view->Navigate("P" + std::to_string(node->Handle()), true);
}

void TFrmMain::NavigateActive(const std::string& address) {
    TFrmView* view = ActiveView();
    if (!view) view = NewWindow();
    view->Navigate(address, true);
}

void TFrmMain::SetExcelEnabled(bool enabled) {
    excelSource_ = enabled;
}

void TFrmMain::WindowActivated(TFrmView& view) {
    windows_.Activate(&view);
    const int index = windows_.IndexOf(&view);
    // Excel commands are enabled only for a window whose source type is "xls"; a view missing from
    // the list (index -1) disables them.
    SetExcelEnabled(index >= 0 && windows_.SourceType(index) == "xls");
    applyWindowMenu();
}

void TFrmMain::WindowChanged(TFrmView& view) {
    windows_.Change(&view, view.Title(), view.SourceType());
    applyWindowMenu();
}

void TFrmMain::WindowClosed(TFrmView& view) {
    windows_.Remove(&view);
    applyWindowMenu();
    // Deferred until control returns to the event loop, so ActiveView sees the window that is
    // current after the close.
    QTimer::singleShot(0, this, [this] {
        if (TFrmView* next = ActiveView()) WindowActivated(*next);
        UpdateCommands();
    });
}

void TFrmMain::applyWindowMenu() {
    // Each numbered window item NWin0.. takes its visibility, check mark and caption from the
    // window list's entry of the same index.
    for (int i = 0; i < TWindowList::MenuItems; ++i) {
        QAction* item = Action(QStringLiteral("NWin%1").arg(i));
        const TWindowList::MenuItem& state = windows_.Item(i);
        item->setVisible(state.visible);
        item->setChecked(state.checked);
        item->setText(FromCp1251(state.caption));
    }
}

void TFrmMain::switchToWindow(int index) {
    // Indexes out of range, or the one already active, are ignored; otherwise the sub-window
    // holding that list entry's view is activated.
    if (index < 0 || index >= windows_.Count() || index == windows_.ActiveIndex()) return;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->widget() == windows_.Window(index)) mdiArea_->setActiveSubWindow(sub);
}

} // namespace kvelo
