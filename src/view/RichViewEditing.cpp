// The editing side of TRichViewFrame: ToolBar1 with its drop-downs, the tools
// menu, the editing context menu and the commands behind them. Every command
// is one undo step of the editor.
#include "RichViewDialogs.h"
#include "RichViewFrame.h"
#include "RichViewTools.h"
#include "gui/QtText.h"
#include "richedit/RichDocument.h"
#include "richedit/RichEdit.h"
#include "richedit/RichMime.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace kvelo {

using namespace richedit;

namespace {

// Caption (also the tool tip until the language file gives its own) and icon
// of each command.
struct CommandLook {
    // The command's object name, matched exactly against the name passed to captionOf.
    const char* name;
    // Converted with QString::fromUtf8 by the callers, so the bytes must be UTF-8.
    const char* caption; // UTF-8
};

// Returns the caption for an action name by a linear search of the table below; a name with no
// entry gets itself back, so such an action shows its object name as caption and tool tip.
const char* captionOf(const char* name) {
    static const CommandLook looks[] = {
        {"actRvCopy", "Копировать"},
        {"actRvCut", "Вырезать"},
        {"actRvPaste", "Вставить"},
        {"actRvUndo", "Отменить"},
        {"actRvRedo", "Повторить"},
        {"actRvFont", "Шрифт..."},
        {"actRvParagraph", "Абзац..."},
        {"actRvParaBorder", "Граница абзаца..."},
        {"actRvParaList", "Список"},
        {"actRvInsertPicture", "Вставить рисунок..."},
        {"actRvInsertSymbol", "Вставить символ..."},
        {"actRvPageBreak", "Разрыв страницы"},
        {"actRvInsertTable", "Вставить таблицу"},
        {"actRvCellBorders", "Границы ячеек"},
        {"actRvDeleteTable", "Удалить таблицу"},
        {"actRvShowSpecial", "Непечатаемые символы"},
        {"actRvTableGrid", "Сетка таблиц"},
        {"actRvShowBookmarks", "Показать закладки"},
        {"actRvBackground", "Цвет фона текста..."},
        {"actRvTools", "Сервис"},
        {"actRvBold", "Полужирный"},
        {"actRvItalic", "Курсив"},
        {"actRvUnderline", "Подчёркнутый"},
        {"actRvSelectAll", "Выделить всё"},
        {"actRvBullets", "Маркированный список"},
        {"actRvNumbering", "Нумерованный список"},
        {"actRvNoList", "Без списка"},
        {"actRvBordersAll", "Все границы"},
        {"actRvBordersNone", "Без границ"},
        {"actRvBorderLeft", "Левая граница"},
        {"actRvBorderRight", "Правая граница"},
        {"actRvBorderTop", "Верхняя граница"},
        {"actRvBorderBottom", "Нижняя граница"},
        {"actRvInsertRowAbove", "Вставить строку выше"},
        {"actRvInsertRowBelow", "Вставить строку ниже"},
        {"actRvInsertColumnLeft", "Вставить столбец слева"},
        {"actRvInsertColumnRight", "Вставить столбец справа"},
        {"actRvDeleteRow", "Удалить строку"},
        {"actRvDeleteColumn", "Удалить столбец"},
        {"actRvMergeCells", "Объединить ячейки"},
        {"actRvSplitCell", "Разбить ячейку"},
    };
    // qstrcmp compares the texts rather than the pointers, so any string with the same characters
    // matches.
    for (const CommandLook& look : looks)
        if (qstrcmp(look.name, name) == 0) return look.caption;
    // Falls back to the name itself rather than null, so QString::fromUtf8 in addAction always
    // gets a string.
    return name;
}

// A tool tip names the command's key; the language file's hint comes without it.
void keepKeyInToolTip(QAction* action) {
    // Commands without a key keep the hint as it is.
    if (action->shortcut().isEmpty()) return;
    // With Ctrl+C and the tip "Копировать", for example, the suffix is " (Ctrl+C)" on most
    // desktops and the tip becomes "Копировать (Ctrl+C)"; NativeText writes the key the way the
    // platform shows it.
    const QString suffix = QStringLiteral(" (") +
                           action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')');
    // The endsWith test keeps the suffix from being added twice: setToolTip emits
    // QAction::changed, which runs this function again through the connection made in addAction,
    // and that second call finds the suffix already there and stops.
    if (!action->toolTip().endsWith(suffix)) action->setToolTip(action->toolTip() + suffix);
}

// A side switched on is drawn solid, one switched off gets no style, so hasSide sees it as absent.
QTextFrameFormat::BorderStyle borderStyleFor(bool on) {
    return on ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None;
}

// The cells a cursor covers: its selected cells, or the cell it is in.
std::vector<QTextTableCell> cellsOf(const QTextCursor& cursor, QTextTable& table) {
    std::vector<QTextTableCell> cells;
    if (cursor.hasComplexSelection()) {
        int row = 0, rows = 0, column = 0, columns = 0;
        cursor.selectedTableCells(&row, &rows, &column, &columns);
        for (int r = row; r < row + rows; ++r)
            for (int c = column; c < column + columns; ++c)
                cells.push_back(table.cellAt(r, c));
    } else {
        // Without a cell selection only the caret's cell is returned, even if ordinary text inside
        // it is selected.
        cells.push_back(table.cellAt(cursor));
    }
    return cells;
}

// Bit values match TParagraphBorder::Sides, so several sides can be ORed into one mask for
// setSide.
enum Side { Left = 1, Top = 2, Right = 4, Bottom = 8 };

// Takes a single side. A border counts only when its style is not None and its width is above
// zero; any value other than Left, Top or Right is treated as Bottom.
bool hasSide(const QTextTableCellFormat& format, int side) {
    switch (side) {
    case Left:
        return format.leftBorderStyle() != QTextFrameFormat::BorderStyle_None &&
               format.leftBorder() > 0;
    case Top:
        return format.topBorderStyle() != QTextFrameFormat::BorderStyle_None &&
               format.topBorder() > 0;
    case Right:
        return format.rightBorderStyle() != QTextFrameFormat::BorderStyle_None &&
               format.rightBorder() > 0;
    default:
        return format.bottomBorderStyle() != QTextFrameFormat::BorderStyle_None &&
               format.bottomBorder() > 0;
    }
}

// Applies every side set in the mask `side`. Switching on gives a 1-pixel solid black line;
// switching off gives width 0 and no style. Sides not in the mask are left untouched.
void setSide(QTextTableCellFormat& format, int side, bool on) {
    const qreal width = on ? 1 : 0;
    const auto style = borderStyleFor(on);
    if (side & Left) {
        format.setLeftBorder(width);
        format.setLeftBorderStyle(style);
        format.setLeftBorderBrush(Qt::black);
    }
    if (side & Top) {
        format.setTopBorder(width);
        format.setTopBorderStyle(style);
        format.setTopBorderBrush(Qt::black);
    }
    if (side & Right) {
        format.setRightBorder(width);
        format.setRightBorderStyle(style);
        format.setRightBorderBrush(Qt::black);
    }
    if (side & Bottom) {
        format.setBottomBorder(width);
        format.setBottomBorderStyle(style);
        format.setBottomBorderBrush(Qt::black);
    }
}

} // namespace

// Looks the action up by object name among all children, menus included; the result is null when
// no child has that name.
QAction* TRichViewFrame::Action(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

// Creates an action owned by the frame, so Action and findChildren can find it. The caption comes
// from captionOf, and the icon is read from ":/icons/<icon>.svg" when one is given. When `handler`
// is null, the caller wires triggered itself or uses the action only to carry a drop-down menu.
QAction* TRichViewFrame::addAction(const char* name, const char* icon, const QKeySequence& shortcut,
                                   void (TRichViewFrame::*handler)()) {
    auto* action = new QAction(QString::fromUtf8(captionOf(name)), this);
    action->setObjectName(QLatin1String(name));
    if (icon) action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    // The frame dispatches the keys itself (eventFilter): the main window's
    // commands may use the same keys outside the editor.
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetShortcut);
    // The tool tip starts as the caption until the language file sets its own hint.
    action->setToolTip(action->text());
    keepKeyInToolTip(action);
    // When the language file later replaces the hint, QAction::changed fires and the key is added
    // again.
    connect(action, &QAction::changed, this, [action] { keepKeyInToolTip(action); });
    if (handler) connect(action, &QAction::triggered, this, handler);
    return action;
}

// Puts the action on ToolBar1 with `menu` attached. InstantPopup makes a click open the menu
// instead of triggering the action, which carries no handler. Returns null if the toolbar made no
// QToolButton for it.
QToolButton* TRichViewFrame::addMenuButton(QAction* action, QMenu* menu) {
    action->setMenu(menu);
    toolBar1_->addAction(action);
    auto* button = qobject_cast<QToolButton*>(toolBar1_->widgetForAction(action));
    if (button) button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// Builds ToolBar1 from left to right. Each Action(name) lookup here comes after the addAction that
// creates that name, since before that it would return null.
void TRichViewFrame::createActions() {
    using K = QKeySequence;
    QToolBar& bar = *toolBar1_;
    bar.setIconSize(QSize(16, 16));
    bar.addAction(
        addAction("actRvCopy", "edit-copy", K(Qt::CTRL | Qt::Key_C), &TRichViewFrame::copy));
    bar.addAction(addAction("actRvCut", "edit-cut", K(Qt::CTRL | Qt::Key_X), &TRichViewFrame::cut));
    bar.addAction(
        addAction("actRvPaste", "edit-paste", K(Qt::CTRL | Qt::Key_V), &TRichViewFrame::paste));
    bar.addSeparator();
    bar.addAction(addAction("actRvUndo", "edit-undo", K(Qt::CTRL | Qt::Key_Z), nullptr));
    // Undo and redo go straight to the editor's own slots, so the frame has no handler of its own
    // for them.
    connect(Action("actRvUndo"), &QAction::triggered, editor_, &QTextEdit::undo);
    bar.addAction(addAction("actRvRedo", "edit-redo", K(Qt::CTRL | Qt::Key_Y), nullptr));
    connect(Action("actRvRedo"), &QAction::triggered, editor_, &QTextEdit::redo);
    bar.addSeparator();
    bar.addAction(addAction("actRvFont", "format-font", {}, &TRichViewFrame::chooseFont));
    bar.addAction(
        addAction("actRvParagraph", "format-paragraph", {}, &TRichViewFrame::editParagraph));
    bar.addAction(
        addAction("actRvParaBorder", "format-border", {}, &TRichViewFrame::editParagraphBorder));
    // The list commands are created first so their menu is filled before the list button is added.
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("ListPopup"));
    listMenu_->addAction(addAction("actRvBullets", nullptr, {}, &TRichViewFrame::bulletList));
    listMenu_->addAction(addAction("actRvNumbering", nullptr, {}, &TRichViewFrame::numberedList));
    listMenu_->addAction(addAction("actRvNoList", nullptr, {}, &TRichViewFrame::removeList));
    addMenuButton(addAction("actRvParaList", "format-list", {}, nullptr), listMenu_);
    bar.addSeparator();
    bar.addAction(
        addAction("actRvInsertPicture", "insert-picture", {}, &TRichViewFrame::choosePicture));
    bar.addAction(
        addAction("actRvInsertSymbol", "insert-symbol", {}, &TRichViewFrame::insertSymbol));
    bar.addAction(addAction("actRvPageBreak", "insert-page-break", K(Qt::CTRL | Qt::Key_Return),
                            &TRichViewFrame::insertPageBreak));
    bar.addSeparator();
    tableMenu_ = new QMenu(this);
    tableMenu_->setObjectName(QStringLiteral("TableSizePopup"));
    // The size grid lives inside the drop-down as a QWidgetAction, so the menu shows the grid in
    // place of text items.
    auto* grid = new TTableSizeGrid(tableMenu_);
    auto* gridAction = new QWidgetAction(tableMenu_);
    gridAction->setDefaultWidget(grid);
    tableMenu_->addAction(gridAction);
    // The menu is closed before the table goes in. A 0 × 0 choice, possible when the pointer never
    // entered the grid, inserts nothing.
    connect(grid, &TTableSizeGrid::Chosen, this, [this](int rows, int columns) {
        tableMenu_->close();
        if (rows > 0 && columns > 0) InsertTable(rows, columns);
    });
    addMenuButton(addAction("actRvInsertTable", "insert-table", {}, nullptr), tableMenu_);
    bordersMenu_ = new QMenu(this);
    bordersMenu_->setObjectName(QStringLiteral("PopupMenuBorders"));
    bordersMenu_->addAction(addAction("actRvBordersAll", "border-all", {}, nullptr));
    bordersMenu_->addAction(addAction("actRvBordersNone", "border-none", {}, nullptr));
    bordersMenu_->addAction(addAction("actRvBorderLeft", "border-left", {}, nullptr));
    bordersMenu_->addAction(addAction("actRvBorderRight", "border-right", {}, nullptr));
    bordersMenu_->addAction(addAction("actRvBorderTop", "border-top", {}, nullptr));
    bordersMenu_->addAction(addAction("actRvBorderBottom", "border-bottom", {}, nullptr));
    // "All" and "None" set or clear all four sides at once. The single sides toggle, following the
    // rule in toggleCellBorder.
    connect(Action("actRvBordersAll"), &QAction::triggered, this,
            [this] { setCellBorders(Left | Top | Right | Bottom, true); });
    connect(Action("actRvBordersNone"), &QAction::triggered, this,
            [this] { setCellBorders(Left | Top | Right | Bottom, false); });
    connect(Action("actRvBorderLeft"), &QAction::triggered, this,
            [this] { toggleCellBorder(Left); });
    connect(Action("actRvBorderRight"), &QAction::triggered, this,
            [this] { toggleCellBorder(Right); });
    connect(Action("actRvBorderTop"), &QAction::triggered, this, [this] { toggleCellBorder(Top); });
    connect(Action("actRvBorderBottom"), &QAction::triggered, this,
            [this] { toggleCellBorder(Bottom); });
    addMenuButton(addAction("actRvCellBorders", "border-all", {}, nullptr), bordersMenu_);
    bar.addAction(addAction("actRvDeleteTable", "delete-table", {}, &TRichViewFrame::deleteTable));
    bar.addSeparator();
    bar.addAction(addAction("actRvShowSpecial", "formatting-marks", K(Qt::CTRL | Qt::SHIFT | Qt::Key_8),
                            &TRichViewFrame::showSpecialCharacters));
    bar.addAction(addAction("actRvTableGrid", "table-grid", {}, &TRichViewFrame::showTableGrid));
    bar.addAction(
        addAction("actRvShowBookmarks", "show-bookmarks", {}, &TRichViewFrame::showBookmarks));
    // Checkable, so a click flips the check mark before triggered reaches the handler, which then
    // reads the new state.
    for (const char* name : {"actRvShowSpecial", "actRvTableGrid", "actRvShowBookmarks"})
        Action(name)->setCheckable(true);
    // The table grid button starts checked. showTableGrid reads the check state only when the
    // action is triggered.
    Action("actRvTableGrid")->setChecked(true);
    bar.addSeparator();
    bar.addAction(
        addAction("actRvBackground", "text-background", {}, &TRichViewFrame::chooseBackground));
    // The tools menu must exist before its button is added on the next line.
    createToolsMenu();
    addMenuButton(addAction("actRvTools", "tools", {}, nullptr), toolsMenu_);

    // Keys without a button.
    addAction("actRvBold", nullptr, K(Qt::CTRL | Qt::Key_B), &TRichViewFrame::toggleBold);
    // These key-only actions are added to no widget. They are reached only through commandFor.
    addAction("actRvItalic", nullptr, K(Qt::CTRL | Qt::Key_I), &TRichViewFrame::toggleItalic);
    addAction("actRvUnderline", nullptr, K(Qt::CTRL | Qt::Key_U), &TRichViewFrame::toggleUnderline);
    addAction("actRvSelectAll", nullptr, K(Qt::CTRL | Qt::Key_A), nullptr);
    connect(Action("actRvSelectAll"), &QAction::triggered, editor_, &QTextEdit::selectAll);
    // Runs last because the editing menu reuses actions created above, such as undo, cut and
    // select all, and looks them up by name.
    createEditingMenu();
}

// The tools menu items get a caption, object name and key only. Their names do not start with
// "actRv", so updateActions never enables or disables them and commandFor never returns them.
void TRichViewFrame::createToolsMenu() {
    toolsMenu_ = new QMenu(this);
    toolsMenu_->setObjectName(QStringLiteral("ToolsPopup"));
    const auto item = [](QMenu* menu, const char* name, const char* caption,
                         const QKeySequence& key = {}) {
        // The caption is taken as UTF-8 directly, not from captionOf.
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
    };
    QMenu* conversion = toolsMenu_->addMenu(QString::fromUtf8("Преобразование"));
    conversion->setObjectName(QStringLiteral("mnuConversion"));
    item(conversion, "JPG1", "Преобразовать изображения...");
    item(conversion, "N2", "Преобразование изображений");
    item(conversion, "N4", "Пустогравка");
    QMenu* documents = toolsMenu_->addMenu(QString::fromUtf8("Конвертация документов"));
    documents->setObjectName(QStringLiteral("mnuDocConversion"));
    item(documents, "N3", "Конвертировать пустографки");
    item(documents, "N9", "Форматировать основную таблицу", QKeySequence(Qt::CTRL | Qt::Key_T));
    toolsMenu_->addSeparator();
    item(toolsMenu_, "N7", "Исправить возможные ошибки");
    item(toolsMenu_, "N8", "TEST");
    // Built last, once every item above is in the menu.
    new TRichViewTools(*toolsMenu_, *editor_, &pictures_);
}

// Fills the editing context menu in the order of the list below. Existing actions are shared with
// the toolbar, so their enabled state and keys are the same in both places.
void TRichViewFrame::createEditingMenu() {
    editingMenu_ = new QMenu(this);
    editingMenu_->setObjectName(QStringLiteral("RVAPopupMenu1"));
    // Each empty string marks a separator.
    for (const char* name : {"actRvUndo", "actRvRedo", "", "actRvCut", "actRvCopy", "actRvPaste",
                             "actRvSelectAll", "", "actRvInsertRowAbove", "actRvInsertRowBelow",
                             "actRvInsertColumnLeft", "actRvInsertColumnRight", "actRvDeleteRow",
                             "actRvDeleteColumn", "actRvMergeCells", "actRvSplitCell"}) {
        // Tests for the empty string by its first byte.
        if (!*name) {
            editingMenu_->addSeparator();
            continue;
        }
        // Table commands are created only when no action of that name exists yet, so a name is
        // never created twice.
        if (!Action(name)) {
            using Handler = void (TRichViewFrame::*)();
            static const std::pair<const char*, Handler> tableCommands[] = {
                {"actRvInsertRowAbove", &TRichViewFrame::insertRowAbove},
                {"actRvInsertRowBelow", &TRichViewFrame::insertRowBelow},
                {"actRvInsertColumnLeft", &TRichViewFrame::insertColumnLeft},
                {"actRvInsertColumnRight", &TRichViewFrame::insertColumnRight},
                {"actRvDeleteRow", &TRichViewFrame::deleteRow},
                {"actRvDeleteColumn", &TRichViewFrame::deleteColumn},
                {"actRvMergeCells", &TRichViewFrame::mergeCells},
                {"actRvSplitCell", &TRichViewFrame::splitCell}};
            // Finds this name's handler in the table above and creates the action with it.
            for (const auto& [command, handler] : tableCommands)
                if (qstrcmp(command, name) == 0) addAction(name, nullptr, {}, handler);
        }
        // After the lookup above, every name in the list has an action to add.
        editingMenu_->addAction(Action(name));
    }
}

// Commands are enabled only while the document is edited, table commands only
// inside a table.
void TRichViewFrame::updateActions() {
    // The blanket rule comes first; the lines after it then narrow particular commands. Reversing
    // the order would undo those exceptions.
    const bool editing = !editor_->isReadOnly();
    const QTextCursor cursor = editor_->textCursor();
    const bool inTable = cursor.currentTable() != nullptr;
    for (QAction* action : findChildren<QAction*>()) {
        if (action->objectName().startsWith(QLatin1String("actRv"))) action->setEnabled(editing);
    }
    const bool selection = cursor.hasSelection();
    // Copy depends only on a selection, so text can be copied from a read-only document too.
    Action("actRvCopy")->setEnabled(selection);
    Action("actRvCut")->setEnabled(editing && selection);
    Action("actRvUndo")->setEnabled(editing && document().isUndoAvailable());
    Action("actRvRedo")->setEnabled(editing && document().isRedoAvailable());
    // Select all is enabled even in read-only mode.
    Action("actRvSelectAll")->setEnabled(true);
    for (const char* name :
         {"actRvCellBorders", "actRvDeleteTable", "actRvInsertRowAbove", "actRvInsertRowBelow",
          "actRvInsertColumnLeft", "actRvInsertColumnRight", "actRvDeleteRow", "actRvDeleteColumn",
          "actRvBordersAll", "actRvBordersNone", "actRvBorderLeft", "actRvBorderRight",
          "actRvBorderTop", "actRvBorderBottom"})
        Action(name)->setEnabled(editing && inTable);
    // Merge needs a selection across cells. Selected text inside one cell is not enough.
    Action("actRvMergeCells")->setEnabled(editing && inTable && cursor.hasComplexSelection());
    bool spanned = false;
    // Split is offered only for a merged cell. For example, rowSpan 2 with columnSpan 1 counts as
    // spanned, while a plain 1 × 1 cell does not.
    if (inTable) {
        const QTextTableCell cell = cursor.currentTable()->cellAt(cursor);
        spanned = cell.rowSpan() > 1 || cell.columnSpan() > 1;
    }
    Action("actRvSplitCell")->setEnabled(editing && spanned);
}

// The enabled editing command whose key `key` is; null when none.
QAction* TRichViewFrame::commandFor(const QKeyEvent& key) const {
    // The pressed key combination becomes a one-key sequence, so only actions whose whole shortcut
    // is that one key can match.
    const QKeySequence pressed(key.keyCombination());
    // Disabled actions, actions without a key and non-"actRv" items are skipped; the first match
    // in child order wins.
    for (QAction* action : findChildren<QAction*>())
        if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == pressed &&
            action->objectName().startsWith(QLatin1String("actRv")))
            return action;
    return nullptr;
}

// --- commands ------------------------------------------------------------------

void TRichViewFrame::copy() {
    // Nothing is copied when SelectionMimeData gives null. Otherwise ownership of the data passes
    // to the clipboard through release().
    if (std::unique_ptr<QMimeData> data = SelectionMimeData())
        QApplication::clipboard()->setMimeData(data.release());
}

void TRichViewFrame::cut() {
    // Copies first, so the removed text is already on the clipboard. With no selection, nothing is
    // removed.
    copy();
    editor_->textCursor().removeSelectedText();
}

void TRichViewFrame::paste() {
    // Works on a copy of the caret. It is written back only when InsertMimeData reports success,
    // which moves the visible caret to where the insertion left it.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QTextCursor cursor = editor_->textCursor();
    if (data && InsertMimeData(cursor, *data)) editor_->setTextCursor(cursor);
}

void TRichViewFrame::toggleBold() {
    QTextCharFormat format;
    // Any weight of Bold or more counts as bold and becomes Normal. Anything lighter, DemiBold for
    // example, becomes Bold.
    format.setFontWeight(editor_->fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
    // The merge changes only the weight, on the selection, or on the format of the next typed text
    // when nothing is selected.
    editor_->mergeCurrentCharFormat(format);
}

void TRichViewFrame::toggleItalic() {
    QTextCharFormat format;
    format.setFontItalic(!editor_->fontItalic());
    editor_->mergeCurrentCharFormat(format);
}

void TRichViewFrame::toggleUnderline() {
    QTextCharFormat format;
    format.setFontUnderline(!editor_->fontUnderline());
    editor_->mergeCurrentCharFormat(format);
}

void TRichViewFrame::chooseFont() {
    bool ok = false;
    // When the dialog is cancelled, `ok` stays false and nothing changes.
    const QFont font = QFontDialog::getFont(&ok, editor_->currentFont(), this);
    if (!ok) return;
    QTextCharFormat format;
    // FontPropertiesSpecifiedOnly writes only the properties set on the chosen font. Character
    // properties that a QFont does not hold, such as colour, stay as they are in the text.
    format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    editor_->mergeCurrentCharFormat(format);
}

void TRichViewFrame::editParagraph() {
    QTextCursor cursor = editor_->textCursor();
    // The dialog starts from the current block's format. mergeBlockFormat then applies the result
    // to every block the selection touches.
    QTextBlockFormat format = cursor.blockFormat();
    if (!EditParagraph(this, format)) return;
    cursor.mergeBlockFormat(format);
}

void TRichViewFrame::editParagraphBorder() {
    QTextCursor cursor = editor_->textCursor();
    const QTextBlockFormat current = cursor.blockFormat();
    TParagraphBorder border;
    // intProperty gives 0 when the property is absent, so a block without a border opens with no
    // sides set. Width and colour keep the defaults of TParagraphBorder unless the block has its
    // own.
    border.Sides = current.intProperty(ParaBorderSides);
    if (current.hasProperty(ParaBorderWidth)) border.Width = current.intProperty(ParaBorderWidth);
    if (current.hasProperty(ParaBorderColor)) border.Color = current.colorProperty(ParaBorderColor);
    if (!EditParagraphBorder(this, border)) return;
    // A fresh format holding only the three border properties, so merging it leaves alignment,
    // indents and spacing of each block as they are.
    QTextBlockFormat format;
    format.setProperty(ParaBorderSides, border.Sides);
    format.setProperty(ParaBorderWidth, border.Width);
    format.setProperty(ParaBorderColor, border.Color);
    cursor.mergeBlockFormat(format);
}

void TRichViewFrame::bulletList() {
    // Turns the selected blocks, or the caret's block, into a new list. Blocks already in another
    // list are moved into it.
    editor_->textCursor().createList(QTextListFormat::ListDisc);
}

void TRichViewFrame::numberedList() {
    editor_->textCursor().createList(QTextListFormat::ListDecimal);
}

void TRichViewFrame::removeList() {
    QTextCursor cursor = editor_->textCursor();
    cursor.beginEditBlock();
    // `end` is the block after the last selected one, so the loop includes the last block. For a
    // selection across blocks 3 to 5, it stops at block 6.
    const QTextBlock end = document().findBlock(cursor.selectionEnd()).next();
    for (QTextBlock block = document().findBlock(cursor.selectionStart()); block != end;
         block = block.next()) {
        // Detaches the block from its list, if it is in one. The indent is then cleared for every
        // block in the range, listed or not.
        if (QTextList* list = block.textList()) list->remove(block);
        QTextCursor at(block);
        QTextBlockFormat format = block.blockFormat();
        format.setIndent(0);
        at.setBlockFormat(format);
    }
    cursor.endEditBlock();
}

void TRichViewFrame::choosePicture() {
    // A ChoosePictureFile set from outside takes the place of the file dialog. An empty path from
    // either source means cancel.
    const QString path = ChoosePictureFile
                             ? ChoosePictureFile()
                             : QFileDialog::getOpenFileName(this, LoadStr("rvPictureTitle"), {},
                                                            LoadStr("rvPictureFilter"));
    if (!path.isEmpty()) InsertPictureFile(path);
}

// Returns false when the file cannot be opened, or when RichPictureFromBody does not accept its
// bytes as a picture. In both cases the document is not touched.
bool TRichViewFrame::InsertPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    std::optional<TRichPicture> picture = RichPictureFromBody(file.readAll().toStdString());
    if (!picture) return false;
    QTextCursor cursor = editor_->textCursor();
    cursor.beginEditBlock();
    InsertPicture(cursor, *picture);
    cursor.endEditBlock();
    return true;
}

// An empty string means the grid was closed without a choice.
void TRichViewFrame::insertSymbol() {
    const QString symbol = ChooseSymbol(this);
    if (!symbol.isEmpty()) editor_->textCursor().insertText(symbol);
}

void TRichViewFrame::insertPageBreak() {
    QTextCursor cursor = editor_->textCursor();
    cursor.beginEditBlock();
    // The format is read before the split. The new block, holding the text after the caret, gets
    // that format plus the break, so in "abc|def" the "def" part starts a new page.
    QTextBlockFormat format = cursor.blockFormat();
    cursor.insertBlock();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(format);
    cursor.endEditBlock();
}

void TRichViewFrame::InsertTable(int rows, int columns) {
    QTextTableFormat format;
    // The table spans the full text width, with a 1-pixel solid border, no spacing between cells
    // and 2 pixels of padding inside them.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    format.setCellPadding(2);
    editor_->textCursor().insertTable(rows, columns, format);
}

// Applies the sides in `sides` to every cell cellsOf returns. Outside a table it does nothing. The
// edit block keeps all the cell changes together as a single undo step.
void TRichViewFrame::setCellBorders(int sides, bool on) {
    QTextCursor cursor = editor_->textCursor();
    QTextTable* table = cursor.currentTable();
    if (!table) return;
    cursor.beginEditBlock();
    for (QTextTableCell& cell : cellsOf(cursor, *table)) {
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        setSide(format, sides, on);
        cell.setFormat(format);
    }
    cursor.endEditBlock();
}

// A side is added to every cell when some cell lacks it, else removed from all.
void TRichViewFrame::toggleCellBorder(int side) {
    // For example, if two of three selected cells have a left border, `all` ends false, so all
    // three get one. Only when every cell already has it is the side removed from all of them.
    QTextCursor cursor = editor_->textCursor();
    QTextTable* table = cursor.currentTable();
    if (!table) return;
    bool all = true;
    for (const QTextTableCell& cell : cellsOf(cursor, *table))
        all = all && hasSide(cell.format().toTableCellFormat(), side);
    setCellBorders(side, !all);
}

void TRichViewFrame::deleteTable() {
    QTextCursor cursor = editor_->textCursor();
    // Removes every row, starting at row 0. Outside a table nothing happens.
    if (QTextTable* table = cursor.currentTable()) table->removeRows(0, table->rows());
}

void TRichViewFrame::showSpecialCharacters() {
    // The action is checkable and has already flipped its check when triggered, so this passes the
    // new state to the editor.
    editor_->SetShowSpecialCharacters(Action("actRvShowSpecial")->isChecked());
}

void TRichViewFrame::showTableGrid() {
    editor_->SetShowTableGrid(Action("actRvTableGrid")->isChecked());
}

void TRichViewFrame::showBookmarks() {
    editor_->SetShowBookmarks(Action("actRvShowBookmarks")->isChecked());
}

void TRichViewFrame::chooseBackground() {
    const QColor color =
        QColorDialog::getColor(editor_->textBackgroundColor(), this, LoadStr("rvBackground"));
    // An invalid colour means the dialog was cancelled.
    if (!color.isValid()) return;
    QTextCharFormat format;
    format.setBackground(color);
    editor_->mergeCurrentCharFormat(format);
}

void TRichViewFrame::insertRowAbove() {
    QTextCursor cursor = editor_->textCursor();
    // New rows go in at the caret cell's row, so the caret's row moves down by one.
    if (QTextTable* table = cursor.currentTable())
        table->insertRows(table->cellAt(cursor).row(), 1);
}

void TRichViewFrame::insertRowBelow() {
    QTextCursor cursor = editor_->textCursor();
    if (QTextTable* table = cursor.currentTable()) {
        const QTextTableCell cell = table->cellAt(cursor);
        // Rows are inserted after the last row the caret cell covers. For example, a cell at row 2
        // with rowSpan 2 inserts at row 4.
        table->insertRows(cell.row() + cell.rowSpan(), 1);
    }
}

void TRichViewFrame::insertColumnLeft() {
    QTextCursor cursor = editor_->textCursor();
    if (QTextTable* table = cursor.currentTable())
        table->insertColumns(table->cellAt(cursor).column(), 1);
}

void TRichViewFrame::insertColumnRight() {
    QTextCursor cursor = editor_->textCursor();
    if (QTextTable* table = cursor.currentTable()) {
        const QTextTableCell cell = table->cellAt(cursor);
        // Columns are inserted after the last column the caret cell covers. For example, a cell at
        // column 1 with columnSpan 3 inserts at column 4.
        table->insertColumns(cell.column() + cell.columnSpan(), 1);
    }
}

void TRichViewFrame::deleteRow() {
    QTextCursor cursor = editor_->textCursor();
    if (QTextTable* table = cursor.currentTable())
        table->removeRows(table->cellAt(cursor).row(), 1);
}

void TRichViewFrame::deleteColumn() {
    QTextCursor cursor = editor_->textCursor();
    if (QTextTable* table = cursor.currentTable())
        table->removeColumns(table->cellAt(cursor).column(), 1);
}

void TRichViewFrame::mergeCells() {
    QTextCursor cursor = editor_->textCursor();
    // Merges the cells the cursor selects. The action is enabled only when the selection spans
    // cells.
    if (QTextTable* table = cursor.currentTable()) table->mergeCells(cursor);
}

void TRichViewFrame::splitCell() {
    QTextCursor cursor = editor_->textCursor();
    if (QTextTable* table = cursor.currentTable()) {
        const QTextTableCell cell = table->cellAt(cursor);
        // Splitting to 1 × 1 undoes the whole span. For example, a cell spanning 2 rows and 3
        // columns becomes six single cells.
        table->splitCell(cell.row(), cell.column(), 1, 1);
    }
}

} // namespace kvelo
