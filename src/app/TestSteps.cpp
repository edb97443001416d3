// The step list of the end-to-end tests (TestHook.h): one step a line, run
// one after another on the event loop.
#include "TestHook.h"

#include "MainWindow.h"
#include "bases/Catalogue.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"
#include "platform/Cp1251.h"
#include "platform/TreeNodes.h"
#include "view/FrmView.h"
#include "view/Viewer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <deque>
#include <memory>

namespace kvelo {
namespace {

constexpr int kStepDelayMs = 400;
constexpr int kPollMs = 100;

struct Step {
    QString verb;
    QString argument;
};

std::vector<Step> readSteps(const QString& path) {
    std::vector<Step> steps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return steps;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        steps.push_back({line.left(blank), blank < 0 ? QString() : line.mid(blank + 1)});
    }
    return steps;
}

TTreeNode* findNode(TTreeNodes& tree, const QString& text) {
    for (TTreeNode* node = tree.GetFirstNode(); node; node = node->GetNext())
        if (FromCp1251(node->Text()) == text) return node;
    return nullptr;
}

QAbstractButton* standardButton(QMessageBox& box, const QString& name) {
    const std::pair<const char*, QMessageBox::StandardButton> names[] = {
        {"Yes", QMessageBox::Yes},       {"No", QMessageBox::No},
        {"Save", QMessageBox::Save},     {"Discard", QMessageBox::Discard},
        {"Cancel", QMessageBox::Cancel}, {"Ok", QMessageBox::Ok}};
    for (const auto& [text, button] : names)
        if (name == QLatin1String(text)) return box.button(button);
    return nullptr;
}

// Selects the first node of `tree` with the text, expanding the folders on the
// way (a dialog's tree may copy a folder's children only when it is expanded).
void selectInTree(TTreeView& tree, const QString& text) {
    if (!tree.Model()) return;
    for (TTreeNode* node = tree.Model()->Nodes().GetFirstNode(); node; node = node->GetNext()) {
        if (FromCp1251(node->Text()) == text) {
            for (TTreeNode* p = node->Parent(); p; p = p->Parent())
                p->Expand();
            tree.Select(node);
            return;
        }
        if (node->HasChildren()) node->Expand();
    }
}

// The same in an item view over another model: the first item of the text.
void selectInView(QAbstractItemView& view, const QString& text) {
    QAbstractItemModel* model = view.model();
    if (!model) return;
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, text, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) view.setCurrentIndex(found.first());
}

void fillField(QWidget& dialog, const QString& name, const QString& value) {
    if (auto* edit = dialog.findChild<QLineEdit*>(name)) edit->setText(value);
    if (auto* box = dialog.findChild<QComboBox*>(name)) box->setEditText(value);
    if (auto* tree = dialog.findChild<TTreeView*>(name))
        selectInTree(*tree, value);
    else if (auto* view = dialog.findChild<QAbstractItemView*>(name))
        selectInView(*view, value);
}

// "Field=value;...;Button;Button" on `dialog`: the fields are filled at once,
// the buttons clicked in their order after the caller returns (a click may
// open the next dialog, whose answer waits for the poll).
void fillAndClick(QWidget& dialog, const QString& answer) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    for (const QString& part : answer.split(QLatin1Char(';'))) {
        if (part.contains(QLatin1Char('='))) {
            fillField(dialog, part.section(QLatin1Char('='), 0, 0),
                      part.section(QLatin1Char('='), 1));
            continue;
        }
        auto* plain = qobject_cast<QDialog*>(&dialog);
        if (part == QLatin1String("accept") && plain) {
            QTimer::singleShot(0, plain, &QDialog::accept);
            continue;
        }
        QAbstractButton* button =
            box ? standardButton(*box, part) : dialog.findChild<QAbstractButton*>(part);
        if (button) QTimer::singleShot(0, button, &QAbstractButton::click);
    }
}

// Answers queued for the modal dialogs to come, each for a dialog other
// than the one answered last.
struct DialogAnswers {
    std::deque<QString> queue;
    QPointer<QWidget> answered;
    QTimer poll;
    DialogAnswers() {
        poll.setInterval(kPollMs);
        QObject::connect(&poll, &QTimer::timeout, [this] { answerOne(); });
    }
    void answerOne() {
        QWidget* dialog = QApplication::activeModalWidget();
        if (queue.empty() || !dialog || dialog == answered) return;
        answered = dialog;
        const QString answer = queue.front();
        queue.pop_front();
        if (queue.empty()) poll.stop();
        fillAndClick(*dialog, answer);
    }
};

void answerNextDialog(const QString& answer) {
    static DialogAnswers* answers = new DialogAnswers; // lives as long as the program
    answers->queue.push_back(answer);
    answers->poll.start();
}

void putRtfOnClipboard(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/rtf"), file.readAll());
    QGuiApplication::clipboard()->setMimeData(data);
}

// The nodes of the catalogue, search and bookmark trees, one a line, after
// the tree's name and indented by level; then the active window's address,
// title, text, first link, first bold text, numbers of tables and pictures
// and in-document bookmarks.
void dump(TFrmMain& main, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&file);
    Catalogue& catalogue = main.GetCatalogue();
    const std::pair<const char*, TTreeNodes*> trees[] = {{"base:", &catalogue.TreeBase},
                                                         {"query:", &catalogue.TreeQuery},
                                                         {"book:", &catalogue.TreeBook}};
    for (const auto& [name, tree] : trees)
        for (TTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext())
            out << name << QString(node->Level() * 2 + 1, QLatin1Char(' '))
                << FromCp1251(node->Text()) << '\n';
    TFrmView* view = main.ActiveView();
    if (!view) return;
    IViewer& viewer = view->DocViewer();
    const DocumentFacts facts = ActiveDocumentFacts(main);
    viewer.SelectAll();
    out << "address: " << QString::fromStdString(view->Address()) << '\n'
        << "window: " << FromCp1251(view->Title()) << '\n'
        << "text: " << FromCp1251(viewer.GetSelText()) << '\n'
        << "link: " << FromCp1251(facts.firstLink) << '\n'
        << "bold: " << FromCp1251(facts.firstBold) << '\n'
        << "tables: " << facts.tables << '\n'
        << "pictures: " << facts.pictures << '\n';
    viewer.SetSelLength(0);
    std::vector<std::string> bookmarks;
    viewer.GetBookmarks(bookmarks);
    for (const std::string& name : bookmarks)
        out << "bookmark: " << FromCp1251(name) << '\n';
}

// Selects the first node of that title on tab `page` of the main window.
void selectOnTab(TFrmMain& main, int page, TTreeNodes& nodes, TTreeView& tree,
                 const QString& title) {
    main.PageControl()->setCurrentIndex(page);
    TTreeNode* node = findNode(nodes, title);
    if (!node) return;
    main.Expanding([&] {
        for (TTreeNode* p = node->Parent(); p; p = p->Parent())
            p->Expand();
    });
    tree.Select(node);
}

// Whether `action` would answer its key now, as the window system decides:
// enabled, shown, and (by its context) reachable from the focused widget.
bool answersKey(const QAction& action, const QWidget& focus) {
    if (!action.isEnabled() || !action.isVisible()) return false;
    for (QObject* object : action.associatedObjects()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->window() != focus.window()) continue;
        switch (action.shortcutContext()) {
        case Qt::WidgetShortcut:
            if (widget == &focus) return true;
            break;
        case Qt::WidgetWithChildrenShortcut:
            if (widget == &focus || widget->isAncestorOf(&focus)) return true;
            break;
        default:
            if (widget->isVisible()) return true;
            break;
        }
    }
    return false;
}

// Delivers a key as a keyboard would: a focused widget that claims it gets
// it, else the one action of the window that has it as its shortcut (two
// such actions are ambiguous: nothing happens), else the focused widget.
void pressKey(QWidget& focus, const QKeySequence& sequence) {
    if (sequence.isEmpty()) return;
    const QKeyCombination key = sequence[0];
    QKeyEvent claim(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
    claim.ignore();
    QApplication::sendEvent(&focus, &claim);
    if (!claim.isAccepted()) {
        std::vector<QAction*> matches;
        for (QAction* action : focus.window()->findChildren<QAction*>())
            if (action->shortcuts().contains(sequence) && answersKey(*action, focus))
                matches.push_back(action);
        if (matches.size() > 1) qWarning("ambiguous key %s", qPrintable(sequence.toString()));
        if (matches.size() == 1) matches.front()->trigger();
        if (!matches.empty()) return;
    }
    // Only a printable key without Ctrl, Alt or Meta carries text.
    const bool printable = key.key() < Qt::Key_Escape &&
                           !(key.keyboardModifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier));
    const QChar c(static_cast<char16_t>(key.key()));
    const QString text = !printable                                    ? QString()
                         : key.keyboardModifiers() & Qt::ShiftModifier ? QString(c.toUpper())
                                                                       : QString(c.toLower());
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(&focus, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
    QApplication::sendEvent(&focus, &release);
}

// Types `text` into the focused widget, one key a character.
void typeText(QWidget& focus, const QString& text) {
    for (const QChar c : text) {
        const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&focus, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&focus, &release);
    }
}

// The widget that has the keyboard; the active document's control when the
// program is not the active application.
QWidget* keyboardFocus(TFrmMain& main) {
    if (QWidget* focus = QApplication::focusWidget()) return focus;
    TFrmView* view = main.ActiveView();
    return view ? view->DocViewer().GetControl() : nullptr;
}

// Triggers the action, or clicks the button, of that object name anywhere in
// the main window (the frames' tool bars and menus included).
void clickNamed(TFrmMain& main, const QString& name) {
    for (QAction* action : main.findChildren<QAction*>(name))
        if (action->isEnabled()) {
            action->trigger();
            return;
        }
    if (auto* button = main.findChild<QAbstractButton*>(name)) button->click();
}

// Picks rows x columns in the insert-table drop-down of the active frame.
void pickTableSize(TFrmMain& main, const QString& size) {
    TFrmView* view = main.ActiveView();
    if (!view) return;
    const QStringList parts = size.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2) return;
    for (QWidget* widget : view->Frame().findChildren<QWidget*>())
        if (widget->inherits("kvelo::TTableSizeGrid")) {
            QMetaObject::invokeMethod(widget, "Chosen", Q_ARG(int, parts[0].toInt()),
                                      Q_ARG(int, parts[1].toInt()));
            return;
        }
}

void runStep(TFrmMain& main, const Step& step) {
    const QString& a = step.argument;
    if (step.verb == QLatin1String("select")) {
        selectOnTab(main, 0, main.GetCatalogue().TreeBase, *main.TreeBase(), a);
    } else if (step.verb == QLatin1String("select-bookmark")) {
        selectOnTab(main, 1, main.GetCatalogue().TreeBook, *main.TreeBook(), a);
    } else if (step.verb == QLatin1String("find")) {
        // As the find command does: the states follow the new selection.
        if (TFrmView* view = main.ActiveView()) view->DocViewer().FindText(ToCp1251(a), false);
        main.UpdateCommands();
    } else if (step.verb == QLatin1String("follow")) {
        FollowFirstLink(main);
    } else if (step.verb == QLatin1String("answer")) {
        answerNextDialog(a);
    } else if (step.verb == QLatin1String("cmd")) {
        main.DoClick(a.toInt());
    } else if (step.verb == QLatin1String("clipboard-rtf")) {
        putRtfOnClipboard(a);
    } else if (step.verb == QLatin1String("type")) {
        if (QWidget* focus = keyboardFocus(main)) typeText(*focus, a);
    } else if (step.verb == QLatin1String("key")) {
        if (QWidget* focus = keyboardFocus(main)) pressKey(*focus, QKeySequence(a));
    } else if (step.verb == QLatin1String("click")) {
        clickNamed(main, a);
    } else if (step.verb == QLatin1String("table")) {
        pickTableSize(main, a);
    } else if (step.verb == QLatin1String("dump")) {
        dump(main, a);
    } else if (step.verb == QLatin1String("quit")) {
        main.close();
    }
}

void runFrom(TFrmMain& main, std::shared_ptr<std::vector<Step>> steps, size_t index) {
    if (index >= steps->size()) return;
    QTimer::singleShot(kStepDelayMs, &main, [&main, steps, index] {
        runStep(main, (*steps)[index]);
        runFrom(main, steps, index + 1);
    });
}

} // namespace

void StartTestSteps(TFrmMain& main) {
    const char* path = std::getenv("KVELO_TEST_STEPS");
    if (!path) return;
    runFrom(main, std::make_shared<std::vector<Step>>(readSteps(QString::fromLocal8Bit(path))), 0);
}

} // namespace kvelo
