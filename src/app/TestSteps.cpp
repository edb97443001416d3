// The step list of the end-to-end tests (TestHook.h): one step a line, run
// one after another on the event loop.
#include "TestHook.h"

#include "MainWindow.h"
#include "bases/Catalogue.h"
#include "gui/QtText.h"
#include "gui/TreeView.h"
#include "platform/TreeNodes.h"
#include "view/FrmView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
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

// "Field=value;Field=value;Button" on `dialog`. The click comes after the
// caller returns: it may open the next dialog, whose answer waits for the poll.
void fillAndClick(QWidget& dialog, const QString& answer) {
    const QStringList parts = answer.split(QLatin1Char(';'));
    for (const QString& part : parts.mid(0, parts.size() - 1)) {
        const QString name = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        if (auto* edit = dialog.findChild<QLineEdit*>(name)) edit->setText(value);
        if (auto* box = dialog.findChild<QComboBox*>(name)) box->setEditText(value);
    }
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    QAbstractButton* button =
        box ? standardButton(*box, parts.last()) : dialog.findChild<QAbstractButton*>(parts.last());
    if (button) QTimer::singleShot(0, button, &QAbstractButton::click);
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

// The nodes of a tree, one a line, indented by level; then the active
// window's title and text.
void dump(TFrmMain& main, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return;
    QTextStream out(&file);
    for (TTreeNodes* tree : {&main.GetCatalogue().TreeBase, &main.GetCatalogue().TreeQuery})
        for (TTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext())
            out << QString(node->Level() * 2, QLatin1Char(' ')) << FromCp1251(node->Text()) << '\n';
    if (TFrmView* view = main.ActiveView()) {
        view->DocViewer().SelectAll();
        out << "window: " << FromCp1251(view->Title()) << '\n'
            << "text: " << FromCp1251(view->DocViewer().GetSelText()) << '\n';
        view->DocViewer().SetSelLength(0);
    }
}

void runStep(TFrmMain& main, const Step& step) {
    const QString& a = step.argument;
    if (step.verb == QLatin1String("select")) {
        main.PageControl()->setCurrentIndex(0);
        if (TTreeNode* node = findNode(main.GetCatalogue().TreeBase, a)) {
            main.Expanding([&] {
                for (TTreeNode* p = node->Parent(); p; p = p->Parent())
                    p->Expand();
            });
            main.TreeBase()->Select(node);
        }
    } else if (step.verb == QLatin1String("answer")) {
        answerNextDialog(a);
    } else if (step.verb == QLatin1String("cmd")) {
        main.DoClick(a.toInt());
    } else if (step.verb == QLatin1String("clipboard-rtf")) {
        putRtfOnClipboard(a);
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
