/*
 * Wires the editor frame's tools menu to clean-up commands on one QTextEdit. The constructor sets
 * default message and dialog seams and finds each menu action by object name. It enables the
 * action and connects it to its command, and also makes a widget-scoped Ctrl+T action for the main
 * table. Each command does nothing while the editor is read-only and otherwise hands the editor to
 * a richedit routine. The blank-form conversions report problems through notifyBlank and
 * ShowMessage.
 */
#include "view/RichViewTools.h"

#include "gui/QtText.h"
#include "richedit/Cleanup.h"
#include "view/FormConvertPicture.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextEdit>

namespace kvelo {

using namespace richedit;

TRichViewTools::TRichViewTools(QMenu& tools, QTextEdit& editor, IPictureResolver* pictures)
    : QObject(&tools), editor_(editor), pictures_(pictures) {
    setObjectName(QStringLiteral("RichViewTools"));
    ShowMessage = [this](const QString& text) {
        QMessageBox::information(editor_.window(), QString(), text);
    };
    // The default runs the dialog modally; only an accepted dialog counts as true.
    RunDialog = [](TFormConvertPicture& dialog) { return dialog.exec() == QDialog::Accepted; };
    using Command = void (TRichViewTools::*)();
    // Object names of the menu items paired with the member each one triggers, built once for all
    // instances.
    static const std::pair<const char*, Command> commands[] = {
        {"JPG1", &TRichViewTools::ConvertPictures},
        {"N2", &TRichViewTools::ConvertPicturesToBest},
        {"N4", &TRichViewTools::ConvertSelectionToBlank},
        {"N3", &TRichViewTools::ConvertBlankForms},
        {"N9", &TRichViewTools::FormatMainTable},
        {"N7", &TRichViewTools::FixErrors},
        {"N8", &TRichViewTools::ConvertOldDocument},
    };
    // The frame takes the keys of its "actRv" commands in editing mode.
    auto* mainTableKey = new QAction(this);
    mainTableKey->setObjectName(QStringLiteral("actRvMainTable"));
    mainTableKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // A widget shortcut fires only in the widget the action is added to; it is not added here, and
    // it can be found by its "actRv" object name.
    mainTableKey->setShortcutContext(Qt::WidgetShortcut);
    connect(mainTableKey, &QAction::triggered, this, &TRichViewTools::FormatMainTable);
    for (const auto& [name, command] : commands) {
        QAction* action = tools.findChild<QAction*>(QLatin1String(name));
        // Items missing from the menu are skipped; those found are enabled whatever state the menu
        // gave them.
        if (!action) continue;
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, command);
    }
}

bool TRichViewTools::editing() const {
    return !editor_.isReadOnly();
}

void TRichViewTools::notifyBlank(TBlankMessage message) {
    // Any message other than PlaceError shows the no-end text.
    ShowMessage(LoadStr(message == TBlankMessage::PlaceError ? "rvBlankPlace" : "rvBlankNoEnd"));
}

void TRichViewTools::ConvertPictures() {
    if (!editing()) return;
    TFormConvertPicture dialog(editor_, pictures_, editor_.window());
    // Replacements are applied only when the dialog is accepted; a cancelled dialog changes
    // nothing.
    if (RunDialog(dialog)) ReplacePictures(editor_, dialog.Replacements());
}

void TRichViewTools::ConvertPicturesToBest() {
    if (editing()) ConvertBmpToJpg(editor_);
}

void TRichViewTools::ConvertSelectionToBlank() {
    if (editing()) ConvertToDOSBlank(editor_);
}

void TRichViewTools::ConvertBlankForms() {
    if (editing()) ConvertAllBlanks(editor_, [this](TBlankMessage m) { notifyBlank(m); });
}

void TRichViewTools::FormatMainTable() {
    // The document is marked modified only when the formatting reports a change.
    if (editing() && richedit::FormatMainTable(editor_)) editor_.document()->setModified(true);
}

void TRichViewTools::FixErrors() {
    if (!editing()) return;
    if (FixHyperlinks(editor_)) ShowMessage(LoadStr("rvLinksFixed"));
    // The document is marked modified whether or not a link was fixed; the message shows only when
    // FixHyperlinks returns true.
    editor_.document()->setModified(true);
}

void TRichViewTools::ConvertOldDocument() {
    if (!editing()) return;
    richedit::ConvertOldDocument(editor_, kTestConversionOptions,
                                 [this](TBlankMessage m) { notifyBlank(m); });
}

} // namespace kvelo
