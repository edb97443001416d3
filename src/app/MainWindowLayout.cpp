// The layout of the main window: command components, menus, tool bar, tree tabs.
#include "MainWindow.h"

#include "bases/Catalogue.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kvelo {

namespace {

// Marks a separator in the lists of menu and tool bar entries.
constexpr Command kSeparator = static_cast<Command>(-1);

// Icons come from the desktop's icon theme by their freedesktop names, with
// Breeze (which Debian packages, all SVG, so crisp at any scale) for the
// names the desktop's theme lacks and as the theme where the desktop names none.
void useIconThemes() {
    QStringList paths = QIcon::themeSearchPaths();
    // Icon folders from the generic data locations are appended after Qt's own search paths, so
    // Qt's paths keep precedence and no folder is listed twice.
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!paths.contains(dir)) paths.append(dir);
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("breeze"));
}

} // namespace

// Adds a command (or a separator) to a menu or tool bar.
void TFrmMain::addEntry(QWidget& to, Command item) {
    // A separator is a new QAction owned by the menu or bar. A command reuses its single action,
    // so enabling, hiding or checking it changes every menu and tool bar where it appears.
    QAction* entry = item == kSeparator ? new QAction(&to) : Action(item);
    if (item == kSeparator) entry->setSeparator(true);
    to.addAction(entry);
}

// The action's object name is the menu item's component name (or the tool
// button's); the button's name is its second name, for the language files.
QAction* TFrmMain::makeAction(const CommandRow& row) {
    // The object name is the menu name, else the button name. Both names map to this one action in
    // actions_. A second row with the same command would replace the first in commands_.
    auto* action = new QAction(QString::fromUtf8(row.caption), this);
    action->setObjectName(QLatin1String(row.menuName ? row.menuName : row.buttonName));
    if (row.menuName && row.buttonName)
        action->setProperty(kSecondComponentName, QLatin1String(row.buttonName));
    if (row.shortcuts)
        action->setShortcuts(QKeySequence::listFromString(QLatin1String(row.shortcuts)));
    if (row.icon) action->setIcon(QIcon::fromTheme(QLatin1String(row.icon)));
    if (row.buttonName) {
        // Example: a button row with no hint uses its caption as the tool tip, the status tip and
        // the "hint" property.
        const QString hint = QString::fromUtf8(row.hint ? row.hint : row.caption);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        action->setProperty(kHint, hint);
    }
    const Command command = row.command;
    // Triggering the action goes through Run, so the menu, the tool bar and the shortcuts all end
    // in UpdateCommands.
    connect(action, &QAction::triggered, this, [this, command] { Run(command); });
    commands_[command] = action;
    for (const char* name : {row.menuName, row.buttonName})
        if (name) actions_[QLatin1String(name)] = action;
    return action;
}

void TFrmMain::createActions() {
    // Sets the icon themes before any icon is looked up by name. The actions must exist before
    // createMenus and createToolBar, which look them up.
    useIconThemes();
    for (const CommandRow& row : commandTable())
        makeAction(row);
    createWindowListActions();
    // The group is exclusive, so exactly one pane placement stays checked. TreeLeft starts
    // checked, to match the splitter's initial horizontal orientation.
    auto* panes = new QActionGroup(this);
    for (Command pane : {Command::TreeLeft, Command::TreeTop, Command::TreeHidden}) {
        Action(pane)->setCheckable(true);
        panes->addAction(Action(pane));
    }
    Action(Command::TreeLeft)->setChecked(true);
    // Pressed while the active document is being edited; shown only where it can be.
    Action(Command::Edit)->setCheckable(true);
    Action(Command::Edit)->setVisible(false);
}

// "NWin0" to "NWin8" name the first nine document windows, "NWin9" lists them all.
void TFrmMain::createWindowListActions() {
    // These actions go into actions_ only, not commands_, so they have no table row and are
    // reached by name. Each starts hidden and checkable. After a switch, applyWindowMenu refreshes
    // them.
    for (int i = 0; i < TWindowList::MenuItems; ++i) {
        const bool others = i == TWindowList::OwnItems;
        auto* win = new QAction(
            others ? QStringLiteral("Другие окна") : QStringLiteral("Новое окно"), this);
        win->setObjectName(QStringLiteral("NWin%1").arg(i));
        win->setCheckable(true);
        win->setVisible(false);
        connect(win, &QAction::triggered, this, [this, i, others] {
            others ? showOtherWindows() : switchToWindow(i);
            applyWindowMenu();
        });
        actions_[win->objectName()] = win;
    }
}

QMenu* TFrmMain::addMenu(const char* name, const QString& title,
                         std::initializer_list<Command> items) {
    // The menu's object name identifies it for localization, and its event filter makes disabled
    // items explain themselves.
    QMenu* menu = menuBar()->addMenu(title);
    menu->setObjectName(QLatin1String(name));
    for (Command item : items)
        addEntry(*menu, item);
    showDisabledReasons(menu);
    return menu;
}

void TFrmMain::createMenus() {
    using C = Command;
    const C sep = kSeparator;
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    addMenu("NFile", QStringLiteral("&Файл"),
            {C::Close, C::CloseAll, sep, C::SaveAs, C::SaveAndOpen, sep, C::PrinterSetup, C::Print,
             sep, C::ExportDocuments, C::ImportDocuments, sep, C::Exit});
    addMenu("NEditMenu", QStringLiteral("&Редактировать"),
            {C::SelectAll, C::Deselect, sep, C::Copy, C::Word, C::AddToWord, C::Excel,
             C::OfficePreview, C::PrintInOffice, sep, C::Paste});
    // PrintInOffice sits in the Edit menu but starts hidden.
    Action(C::PrintInOffice)->setVisible(false);
    addMenu("NSearchMenu", QStringLiteral("&Поиск"),
            {C::FindLocal, C::FindNext, sep, C::GlobalSearch, C::ShowResults, C::NextFound,
             C::PreviousFound, sep, C::ClearResults});
    addMenu("NBookMenu", QStringLiteral("&Закладки"),
            {C::NewBookmark, C::PreviousBookmark, C::NextBookmark, sep, C::RenameBookmark,
             C::DeleteBookmark});
    addMenu("NSetupMenu", QStringLiteral("&Настройки"),
            {C::FontLarger, C::FontSmaller, sep, C::Setup});
    windowMenu_ = addMenu("NWindows", QStringLiteral("&Окна"),
                          {C::NewWindow, sep, C::Tile, C::Cascade, C::ArrangeIcons, sep});
    // The window list actions follow the Windows menu's trailing separator.
    for (int i = 0; i < TWindowList::MenuItems; ++i)
        windowMenu_->addAction(Action(QStringLiteral("NWin%1").arg(i)));
    addMenu("NHelpMenu", QStringLiteral("По&мощь"),
            {C::Contents, sep, C::RenewDates, C::DocumentCount, sep, C::About, C::Contacts});

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu"));
    for (C item : {C::RestoreBookmarks, C::Open, C::OpenNew, sep, C::CopyNode, C::PasteNode, sep,
                   C::NewFolder, C::NewDocument, C::EditNode, C::DeleteNode, sep, C::Properties})
        addEntry(*popup_, item);
    showDisabledReasons(popup_);
    // Each time the popup opens, UpdateCommands runs first, so its entries match the current
    // selection.
    connect(popup_, &QMenu::aboutToShow, this, &TFrmMain::UpdateCommands);
}

// A disabled menu item says in the status bar why it is disabled.
void TFrmMain::showDisabledReasons(QMenu* menu) {
    // eventFilter acts only on mouse moves over a QMenu and passes every other event on.
    menu->installEventFilter(this);
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event) {
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || event->type() != QEvent::MouseMove)
        return QMainWindow::eventFilter(watched, event);
    // The text is chosen by the item under the pointer: an enabled item gives its status tip, and
    // a disabled one gives its reason. No item gives an empty text, which clears the status bar.
    const QAction* action = menu->actionAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // Queued: the menu's own handling of the move clears the status bar for disabled items.
    const QString text = !action               ? QString()
                         : action->isEnabled() ? action->statusTip()
                                               : action->property(kDisabledReason).toString();
    QMetaObject::invokeMethod(
        this, [this, text] { statusBar()->showMessage(text); }, Qt::QueuedConnection);
    // Returns false so the menu still handles the move itself.
    return false;
}

void TFrmMain::createToolBar() {
    using C = Command;
    // The name "Panel1" is both the bar's title and its object name. The bar is fixed in place
    // with 22-pixel icons.
    panel1_ = addToolBar(QStringLiteral("Panel1"));
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setMovable(false);
    panel1_->setIconSize(QSize(22, 22));
    const std::initializer_list<std::initializer_list<Command>> groups = {
        {C::Back, C::Forward},
        {C::PreviousDocument, C::NextDocument, C::Synchronize},
        {C::Copy},
        {C::PrinterSetup, C::Print},
        {C::TreeLeft, C::TreeTop, C::TreeHidden},
        {C::FontLarger, C::FontSmaller},
        {C::GlobalSearch, C::PreviousFound, C::NextFound},
        {C::NewBookmark, C::PreviousBookmark, C::NextBookmark},
        {C::ClearResults},
        {C::Save, C::Link, C::DocumentBookmarks},
        {C::ChangeFont, C::AlignLeft, C::AlignCentre, C::AlignRight, C::Justify},
        {C::Word, C::AddToWord, C::OfficePreview, C::SaveAndOpen, C::Excel, C::Edit}};
    for (const auto& group : groups) {
        // A separator goes in front of every group except the first. Example: Back and Forward are
        // added directly, and a separator comes before PreviousDocument.
        if (!panel1_->actions().isEmpty()) panel1_->addSeparator();
        for (Command item : group)
            panel1_->addAction(Action(item));
    }
}

QWidget* TFrmMain::createTreePage(const char* pageName, const char* treeName, int index) {
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(pageName));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the term tab (index 3) has a search label and edit above its tree. The label's buddy
    // lets its mnemonic move the focus to the edit.
    if (index == 3) {
        auto* label = new QLabel(QStringLiteral("Поиск"), page);
        label->setObjectName(QStringLiteral("Label1"));
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("EditTerm"));
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
    }
    auto* tree = new TTreeView(page);
    tree->setObjectName(QLatin1String(treeName));
    layout->addWidget(tree);
    // The index must be 0 to 3. It picks which of TreeBase, TreeBook, TreeQuery and TreeTerm this
    // tree becomes.
    trees_[index] = tree;
    return page;
}

void TFrmMain::createTrees() {
    pageControl_ = new QTabWidget;
    pageControl_->setObjectName(QStringLiteral("PageControl"));
    // The tab order matches the trees_ indexes. Tab 1 is the one showBookmark selects and tab 2
    // the one showSearchResults selects.
    pageControl_->addTab(createTreePage("TabBase", "TreeBase", 0), QStringLiteral("&Базы"));
    pageControl_->addTab(createTreePage("TabBook", "TreeBook", 1), QStringLiteral("За&кладки"));
    pageControl_->addTab(createTreePage("TabQuery", "TreeQuery", 2), QStringLiteral("По&иск"));
    pageControl_->addTab(createTreePage("TabTerm", "TreeTerm", 3), QStringLiteral("&Словарь"));
    mdiArea_ = new QMdiArea;
    mdiArea_->setObjectName(QStringLiteral("MdiArea"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("Splitter"));
    splitter_->setHandleWidth(4);
    splitter_->addWidget(pageControl_);
    splitter_->addWidget(mdiArea_);
    // Extra width goes to the document area. 209 and 800 are only the starting widths of the two
    // panes.
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({209, 800});
    setCentralWidget(splitter_);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
}

} // namespace kvelo
