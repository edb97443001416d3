// The office commands: the active document (or its selection) handed to the
// desktop's word processor, and a document's attached table to its
// spreadsheet program, through files in the private temporary folder.
#include "MainWindow.h"

#include "ShellPrompts.h"
#include "bases/Catalogue.h"
#include "bases/Inflate.h"
#include "gui/DocumentLauncher.h"
#include "gui/QtText.h"
#include "platform/Streams.h"
#include "search/UserEdit.h"
#include "settings/Settings.h"
#include "view/FrmView.h"
#include "view/OfficeFiles.h"

#include <stdexcept>

namespace kvelo {
namespace {

bool hasSelection(TFrmView& view) {
    return view.DocViewer().GetSelLength() > 0;
}

// A file name the save dialog can propose: the title without folder separators.
QString proposedName(const TFrmView& view, const std::string& extension) {
    QString name = view.windowTitle();
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name + QString::fromStdString(extension);
}

QString saveFilter(const std::string& extension) {
    if (extension == ".rtf") return QtFileFilter(LoadStr("rtfFilter"));
    const QString pattern = QLatin1Char('*') + QString::fromStdString(extension);
    return pattern + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

} // namespace

TOfficeFiles& TFrmMain::officeFiles() {
    if (!officeFiles_) {
        if (AppSettings().TempDir.empty()) throw std::runtime_error("no temporary folder");
        officeFiles_ = std::make_unique<TOfficeFiles>(AppSettings().TempDir);
    }
    return *officeFiles_;
}

void TFrmMain::handOver(const std::string& path) {
    if (launcher_->Open(QString::fromStdString(path)) == LaunchResult::Opened) return;
    const auto dot = path.rfind('.');
    const QString pattern =
        QLatin1Char('*') + QString::fromStdString(dot == std::string::npos ? "" : path.substr(dot));
    // The language file is untrusted: its text is never a format string.
    prompts_.Inform(LoadStr("noApplication").replace(QStringLiteral("%s"), pattern));
}

// 410: the selection, or the whole document when nothing is selected.
void TFrmMain::openInWordProcessor() {
    TFrmView* view = ActiveView();
    if (!view) return;
    const TOfficeDocument document = DocumentForOffice(*view, hasSelection(*view));
    handOver(officeFiles().WriteNew("document", document.extension, document.bytes));
}

// 411: the selection (the whole document when nothing is selected, the
// picture of a picture window) joins the working document of this run, which
// is opened again.
void TFrmMain::addToWorkingDocument() {
    TFrmView* view = ActiveView();
    if (!view) return;
    handOver(officeFiles().AppendToWorkingDocument(DocumentAsRtf(*view, hasSelection(*view))));
}

// 412: a read-only copy of the whole document.
void TFrmMain::previewInOffice() {
    TFrmView* view = ActiveView();
    if (!view) return;
    const TOfficeDocument document = DocumentForOffice(*view, false);
    handOver(officeFiles().WriteNew("preview", document.extension, document.bytes, true));
}

// 413: the whole document under a name the user chooses, which outlives the
// temporary folder.
void TFrmMain::saveAndOpen() {
    TFrmView* view = ActiveView();
    if (!view) return;
    const TOfficeDocument document = DocumentForOffice(*view, false);
    QString path = prompts_.ChooseSaveFile(proposedName(*view, document.extension),
                                           saveFilter(document.extension));
    if (path.isEmpty()) return;
    const QString extension = QString::fromStdString(document.extension);
    if (!path.endsWith(extension, Qt::CaseInsensitive)) path += extension;
    WriteFileAtomic(path.toStdString(), document.bytes.data(), document.bytes.size());
    handOver(path.toStdString());
}

// 415: the document's attached table, with the extension of its source type.
void TFrmMain::openAttachedTable() {
    TFrmView* view = ActiveView();
    if (!view) return;
    TKveloBases& bases = catalogue_->Bases();
    std::unique_ptr<TStream> table =
        bases.SelectDoc(view->Tag()) ? bases.GetAttachStream() : nullptr;
    if (!table) {
        prompts_.ShowMessage("noAttach", MessageIcon::Information);
        return;
    }
    TMemoryStream bytes; // the table inflates as it is read: its size is known at the end
    CopyStream(*table, bytes);
    handOver(
        officeFiles().WriteNew("table", ExtensionOfSourceType(view->SourceType()), bytes.Bytes()));
}

} // namespace kvelo
