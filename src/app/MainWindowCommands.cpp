// DoClick: every command of the main window by its Tag, one function each.
#include "MainWindow.h"

#include "Dialogs.h"
#include "DocProperties.h"
#include "LinkStats.h"
#include "PageSetup.h"
#include "ShellPrompts.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "gui/QtText.h"
#include "gui/TreeView.h"
#include "platform/Streams.h"
#include "rtfengine/viewer/RtfPrint.h"
#include "search/FormURL.h"
#include "settings/Settings.h"
#include "view/FrmView.h"
#include "view/OdtExport.h"
#include "view/OfficeFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>

namespace kvelo {

void TFrmMain::notReady() {
    prompts_.ShowMessage("notReady", MessageIcon::Information);
}

// Finds the command's row by a linear search of the command table. An unknown command shows
// "errCmd", and a row that is not ready shows "notReady". Otherwise the row's function runs, and a
// std::exception it throws is shown through showFailure instead of reaching the caller. Every path
// except a Synchronize that ran ends in UpdateCommands.
void TFrmMain::Run(Command command) {
    const auto& rows = commandTable();
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [command](const CommandRow& r) { return r.command == command; });
    if (row == rows.end()) {
        prompts_.ShowMessage("errCmd", MessageIcon::Warning);
    } else if (!row->ready) {
        notReady();
    } else {
        try {
            row->run(*this);
        } catch (const std::exception& e) {
            showFailure(e);
        }
        // A synchronize that found its node leaves the states as the selection set them.
        if (command == Command::Synchronize) return;
    }
    UpdateCommands();
}

// The bases refuse with a localized text (code page 1251); file errors name the file.
void TFrmMain::showFailure(const std::exception& failure) {
    // The exception's type picks the decoding of what(): an EBaseError is read as code page 1251,
    // and anything else as UTF-8.
    const bool localized = dynamic_cast<const EBaseError*>(&failure) != nullptr;
    prompts_.Inform(localized ? FromCp1251(failure.what()) : QString::fromUtf8(failure.what()));
}

// The tag is cast straight to a Command. A number that matches no row of the table takes Run's
// "errCmd" branch.
void TFrmMain::DoClick(int tag) {
    Run(static_cast<Command>(tag));
}

// Deletion depends on the tab whose tree is active. The term tree, or any other value of
// activeTree_, gets the "notReady" message.
void TFrmMain::deleteNode() {
    if (activeTree_ == TreeQuery())
        deleteQueryNode();
    else if (activeTree_ == TreeBook())
        deleteBookmark();
    else if (activeTree_ == TreeBase())
        deleteUserNode();
    else
        notReady();
}

void TFrmMain::closeWindow() {
    // With no current document window, nothing happens.
    if (QMdiSubWindow* sub = mdiArea_->currentSubWindow()) sub->close();
}

void TFrmMain::closeAllWindows() {
    // Closes the windows in reverse creation order, so the newest window is asked first.
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        (*it)->close();
}

void TFrmMain::saveAs() {
    TFrmView* view = ActiveView();
    if (!view) return;
    const QString pdf = QStringLiteral("PDF (*.pdf)");
    const QString odt = QStringLiteral("OpenDocument (*.odt)");
    QString filter;
    // The suggested name is the window title plus ".rtf". The filter the user picked comes back in
    // `filter`, and together with the extension it chooses one of three writers: ODT, then PDF,
    // then RTF for anything else.
    QString path = QFileDialog::getSaveFileName(
        this, QString(), view->windowTitle() + QStringLiteral(".rtf"),
        QStringLiteral("RTF (*.rtf);;") + odt + QStringLiteral(";;") + pdf, &filter);
    if (path.isEmpty()) return;
    // Example: the user picks the ODT filter and keeps "Title.rtf". The ".rtf" is chopped to give
    // "Title", and ".odt" is added to give "Title.odt". A name typed as "x.odt" under the RTF
    // filter also lands here.
    if (filter == odt || path.endsWith(QStringLiteral(".odt"), Qt::CaseInsensitive)) {
        // The proposed name ends in ".rtf"; the chosen type decides.
        if (path.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) path.chop(4);
        if (!path.endsWith(QStringLiteral(".odt"), Qt::CaseInsensitive))
            path += QStringLiteral(".odt");
        // ODT is made in two steps: the document is first rendered as RTF, and that RTF is then
        // converted to ODT bytes.
        const std::vector<uint8_t> rtf = DocumentAsRtf(*view, false);
        const QByteArray file =
            RtfToOdt(QByteArray(reinterpret_cast<const char*>(rtf.data()), qsizetype(rtf.size())));
        WriteFileAtomic(path.toStdString(), file.constData(), size_t(file.size()));
        return;
    }
    if (filter == pdf || path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        // Uses a printer of its own, so the shared CurrentPrinter keeps its settings. A new
        // QPrinter's range is all pages, so printInto prints pages 1 to 9999.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printInto(printer, *view);
        return;
    }
    // The default branch writes RTF, including names with any other extension.
    TMemoryStream stream;
    view->DocViewer().SaveToStream(stream, true, false, false);
    WriteFileAtomic(path.toStdString(), stream.Memory(), stream.Bytes().size());
}

void TFrmMain::printInto(QPrinter& printer, TFrmView& view) {
    // Makes `printer` the current one while printing. The Restore destructor puts the previous
    // printer back on every exit, including the early return and a thrown exception.
    QPrinter* previous = SwapCurrentPrinter(&printer);
    struct Restore {
        QPrinter* p;
        ~Restore() { SwapCurrentPrinter(p); }
    } restore{previous};
    if (printer.printRange() == QPrinter::Selection) {
        view.DocViewer().PrintSelection();
        return;
    }
    // Example: pages 3 to 5 give Print(3, 5). A page range whose first page is 0, or the all-pages
    // range, gives Print(1, 9999).
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    view.DocViewer().Print(range ? printer.fromPage() : 1, range ? printer.toPage() : 9999);
}

// Qt's page set-up dialog serves only native printers; a PDF printer gets ours.
void TFrmMain::showPrinterSetup() {
    QPrinter& printer = CurrentPrinter();
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        QPageSetupDialog dialog(&printer, this);
        prompts_.Exec(dialog);
        return;
    }
    TFrmPageSetup dialog(printer, this);
    // The settings of our own page set-up dialog are applied only when the user accepts it.
    if (prompts_.Exec(dialog) == QDialog::Accepted) dialog.Apply();
}

// A print preview whose print button asks for the printer and the pages.
void TFrmMain::printDocument() {
    TFrmView* view = ActiveView();
    if (!view) return;
    QPrinter& printer = CurrentPrinter();
    // Resets the range to all pages, so a selection or page range chosen for an earlier print does
    // not carry over into this preview.
    printer.setPrintRange(QPrinter::AllPages);
    QPrintPreviewDialog preview(&printer, this);
    // The preview and its print button both call paintRequested, each time with the printer they
    // target, and printInto draws the active view onto it.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this, view](QPrinter* target) { printInto(*target, *view); });
    preview.exec();
}

void TFrmMain::selectAll() {
    if (TFrmView* view = ActiveView()) view->DocViewer().SelectAll();
}

void TFrmMain::deselect() {
    // A selection length of 0 removes the selection.
    if (TFrmView* view = ActiveView()) view->DocViewer().SetSelLength(0);
}

void TFrmMain::CopyToClipboard() {
    TFrmView* view = ActiveView();
    if (!view) return;
    // The clipboard takes ownership of the mime data, hence release(). When there is no selection
    // data, the clipboard is left unchanged.
    if (std::unique_ptr<QMimeData> data = view->DocViewer().SelectionMimeData())
        QGuiApplication::clipboard()->setMimeData(data.release());
}

bool TFrmMain::CopyEnabled() {
    // The view host's copy and paste states are the actions' enabled flags, as the last
    // UpdateCommands left them.
    return Action(Command::Copy)->isEnabled();
}

bool TFrmMain::PasteEnabled() {
    return Action(Command::Paste)->isEnabled();
}

// The local search's dialog: the text and the match-case option.
bool TFrmMain::askFindText() {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FindDialog"));
    // The title is the FindLocal action's caption with its '&' mnemonic marks removed.
    dialog.setWindowTitle(Action(Command::FindLocal)->text().remove(QLatin1Char('&')));
    auto* edit = new QLineEdit(lastFind_, &dialog);
    edit->selectAll(); // typing replaces the last text instead of appending to it
    auto* matchCase = new QCheckBox(QStringLiteral("С учетом регистра"), &dialog);
    matchCase->setObjectName(QStringLiteral("CheckMatchCase"));
    matchCase->setChecked(lastFindMatchCase_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(edit);
    layout->addRow(matchCase);
    layout->addRow(buttons);
    TNForm(&dialog).Localize(); // section "FindDialog" of the language file
    // Cancel or an empty text returns false and leaves lastFind_ and the match-case choice as they
    // were.
    if (prompts_.Exec(dialog) != QDialog::Accepted || edit->text().isEmpty()) return false;
    lastFind_ = edit->text();
    lastFindMatchCase_ = matchCase->isChecked();
    return true;
}

void TFrmMain::findLocal(bool again) {
    TFrmView* view = ActiveView();
    if (!view) return;
    // Example: FindNext with an empty lastFind_ still asks for the text, while FindNext with a
    // text already set searches at once. FindLocal always asks first.
    if ((!again || lastFind_.isEmpty()) && !askFindText()) return;
    if (!view->DocViewer().FindText(ToCp1251(lastFind_), lastFindMatchCase_))
        // The language file is untrusted: its text is never a format string.
        prompts_.Inform(LoadStr("noLocFind").replace(QStringLiteral("%s"), lastFind_));
}

void TFrmMain::showSearchResults() {
    // With the tab widget's signals blocked, no handler of currentChanged runs for this switch to
    // tab 2.
    const QSignalBlocker blocker(pageControl_);
    pageControl_->setCurrentIndex(2);
}

void TFrmMain::changeFontSize(int delta) {
    // The step is relative to the view's current size. For example, 10 with a delta of +1 becomes
    // 11.
    if (TFrmView* view = ActiveView()) view->ApplyFontSize(view->FontSize() + delta);
}

void TFrmMain::showSetup() {
    TFrmSetup dialog(this);
    // The setup dialog's settings are applied only when the user accepts it.
    if (prompts_.Exec(dialog) == QDialog::Accepted) dialog.Apply();
}

void TFrmMain::stepBack(bool back) {
    TFrmView* view = ActiveView();
    // Back moves to history index + 1 and forward to - 1, so higher indexes are older. Example:
    // back from index 2 goes to 3.
    if (view) view->HistoryGoTo(view->HistoryIndex() + (back ? 1 : -1));
}

void TFrmMain::placeTreePane(Command placement) {
    // Hidden only hides the tab pane and keeps the splitter's orientation. Left and top set the
    // orientation. The action is checked in the exclusive pane group, which unchecks the other
    // two.
    pageControl_->setVisible(placement != Command::TreeHidden);
    if (placement == Command::TreeLeft) splitter_->setOrientation(Qt::Horizontal);
    if (placement == Command::TreeTop) splitter_->setOrientation(Qt::Vertical);
    Action(placement)->setChecked(true);
}

void TFrmMain::clearSearchResults() {
    TTreeNode* root = catalogue_->TreeQuery.GetFirstNode();
    // Deletes the root's children from the last one backwards until none remain. The root itself
    // stays, and a tree with no root is left untouched.
    while (root && root->HasChildren())
        catalogue_->TreeQuery.Delete(root->GetLastChild());
}

void TFrmMain::openSelected(bool newWindow) {
    TTreeNode* node = activeTree_->Selected();
    if (!node) return;
    // With newWindow, a fresh document window is made before OpenNode runs. activeTree_ must not
    // be null here.
    if (newWindow) NewWindow();
    OpenNode(node);
}

void TFrmMain::showAbout() {
    TFormLogo about(TFormLogo::Role::About, this);
    prompts_.Exec(about);
}

void TFrmMain::showRenewDates() {
    TFrmDateRenew dialog(*catalogue_, this);
    prompts_.Exec(dialog);
}

void TFrmMain::showDocumentCount() {
    TFrmCount dialog(*catalogue_, this);
    prompts_.Exec(dialog);
}

void TFrmMain::showContacts() {
    TFrmContacts dialog(this);
    // The contacts dialog is shown only when Load succeeds.
    if (dialog.Load()) prompts_.Exec(dialog);
}

void TFrmMain::changeFont() {
    TFrmView* view = ActiveView();
    // Needs a selection. The font dialog starts from the selection's font, and Cancel leaves the
    // document unchanged and unmodified.
    if (!view || view->DocViewer().GetSelLength() == 0) return;
    QFont font;
    view->DocViewer().GetSelFont(font);
    bool ok = false;
    font = QFontDialog::getFont(&ok, font, this);
    if (!ok) return;
    view->DocViewer().ApplyFont(font);
    view->SetModified(true);
}

void TFrmMain::alignSelection(int alignment) {
    TFrmView* view = ActiveView();
    // Needs a selection. The alignment is applied to it and the document is marked modified.
    if (!view || view->DocViewer().GetSelLength() == 0) return;
    view->DocViewer().SetAlignment(alignment);
    view->SetModified(true);
}

void TFrmMain::showFolderInfo() {
    TTreeNode* node = activeTree_->Selected();
    // A document gets its properties dialog. In the base tree, a folder at level 0 or 1 is
    // ignored. Any deeper folder, or any folder of another tree, goes to the shared info window.
    if (node && IsDocument(node)) {
        showDocumentProperties(node);
        return;
    }
    if (!node || !IsFolder(node)) return;
    if (activeTree_ == TreeBase() && node->Level() < 2) return;
    TFormInfo::Shared(this).Run(*catalogue_, node, *this);
}

void TFrmMain::showDocumentProperties(TTreeNode* node) {
    TFrmDocProperties dialog(
        ReadDocumentFacts(catalogue_->Bases(), GetNum(catalogue_->Bases(), node)), this);
    prompts_.Exec(dialog);
}

void TFrmMain::loadArchive(TTreeNode* node) {
    // Nothing happens for a null node or a node that no base owns.
    if (TKveloBase* owner = node ? catalogue_->Bases().FindOwner(node, -1) : nullptr)
        owner->LoadArchive(node);
}

void TFrmMain::showOtherWindows() {
    TFrmWinNames dialog(windows_.Titles(), this);
    if (prompts_.Exec(dialog) != QDialog::Accepted) return;
    const int index = dialog.ChosenIndex();
    // The chosen index must lie within the window list, and choosing the already active window
    // does nothing. The sub-window whose widget is that window becomes active.
    if (index >= 0 && index < windows_.Count() && index != windows_.ActiveIndex())
        for (QMdiSubWindow* sub : mdiArea_->subWindowList())
            if (sub->widget() == windows_.Window(index)) mdiArea_->setActiveSubWindow(sub);
}

void TFrmMain::showLinkDialog() {
    TFrmView* view = ActiveView();
    if (!view) return;
    TFormURL dialog(*view, catalogue_->Bases(), icons_, this);
    prompts_.Exec(dialog);
}

void TFrmMain::saveActive() {
    if (TFrmView* view = ActiveView()) SaveDocument(*view);
}

bool TFrmMain::SaveDocument(TFrmView& view) {
    // The language file is untrusted: its text is never a format string.
    const auto refuse = [this](const QString& reason) {
        // The reason is put in place of "%s" in the "errSave" text, and saving returns false.
        prompts_.Inform(LoadStr("errSave").replace(QStringLiteral("%s"), reason));
        return false;
    };
    // A window with Tag 0 has no document. SelectDoc must succeed first, because SetDocStream
    // writes to the document it selected.
    if (view.Tag() == 0 || !catalogue_->Bases().SelectDoc(view.Tag()))
        return refuse(LoadStr("noDocument"));
    TMemoryStream stream;
    view.DocViewer().SaveToStream(stream, true, false, false);
    // A bookmark cache kept for this document is dropped, so it is rebuilt from the saved text.
    if (view.BookmarkCache.docId == view.Tag()) view.BookmarkCache = {};
    // The stream is rewound, because SetDocStream reads it from its current position.
    stream.SetPosition(0);
    try {
        catalogue_->Bases().SetDocStream(stream);
    } catch (const std::exception& e) {
        // When writing fails, the window stays modified and the user is told why.
        return refuse(QString::fromUtf8(e.what()));
    }
    view.SetModified(false);
    UpdateCommands();
    RecordLinksAfterSave(view.Title());
    return true;
}

} // namespace kvelo
