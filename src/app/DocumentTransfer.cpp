// The File menu's export and import of the user's documents: the folder is
// chosen with the file dialog (through the prompts), the transfer itself is
// the core's, and a progress dialog appears when it takes a while.
#include "MainWindow.h"

#include "Commands.h"
#include "ShellPrompts.h"

#include "Commands.h"
#include "ShellPrompts.h"

#include "bases/Catalogue.h"
#include "bases/ExportNames.h"
#include "bases/UserBase.h"
#include "bases/UserExport.h"
#include "gui/QtText.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace kvelo {
namespace {

// Shown only when a transfer runs longer than half a second; its Cancel
// button stops the transfer at the next document.
class TransferProgressDialog {
public:
    explicit TransferProgressDialog(QWidget* parent) : dialog_(parent) {
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        dialog_.setValue(0);
    }

    TransferProgress Callback() {
        return [this](size_t done, size_t total) {
            dialog_.setMaximum(static_cast<int>(total));
            dialog_.setValue(static_cast<int>(done)); // a modal dialog lets the window paint here
            return !dialog_.wasCanceled();
        };
    }

private:
    QProgressDialog dialog_;
};

// The chosen folder when it is empty; else a new folder in it named after
// the user's root and today's date.
QString exportFolderIn(const QString& chosen, const std::string& rootText) {
    if (QDir(chosen).isEmpty()) return chosen;
    const QString stem = chosen + QLatin1Char('/') +
                         QString::fromStdString(SafeNameStem(FromCp1251(rootText).toStdString())) +
                         QLatin1Char(' ') + QDate::currentDate().toString(Qt::ISODate);
    QString folder = stem;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = stem + QStringLiteral(" (%1)").arg(n);
    return folder;
}

QString withCount(const char* key, size_t count) {
    return LoadStr(key).replace(QStringLiteral("%d"), QString::number(count));
}

// Runs `transfer` (called with the progress callback) under a progress
// dialog that is gone again before the result is shown. The text to show:
// what `transfer` answers (empty when cancelled), or why it failed.
template <class Transfer> QString runTransfer(QWidget* parent, Transfer transfer) {
    TransferProgressDialog progress(parent);
    try {
        return transfer(progress.Callback());
    } catch (const std::exception& e) {
        return LoadStr("usrTransferFailed")
            .replace(QStringLiteral("%s"), QString::fromUtf8(e.what()));
    }
}

} // namespace

void TFrmMain::exportMyDocuments() {
    TUserBase* user = catalogue_->UserBase();
    if (!user || !user->RootNode()) return;
    const QString chosen =
        prompts_.ChooseFolder(Action(Command::ExportDocuments)->text().remove(QLatin1Char('&')));
    if (chosen.isEmpty()) return;
    const QString folder = exportFolderIn(chosen, user->RootNode()->Text());
    const QString message = runTransfer(this, [&](const TransferProgress& progress) {
        const ExportResult result =
            ExportUserDocuments(*user, catalogue_->BookBase(), folder.toStdString(), progress);
        return result.cancelled
                   ? QString()
                   : withCount("usrExported", result.documents) + QLatin1Char('\n') + folder;
    });
    if (!message.isEmpty()) prompts_.Inform(message);
}

void TFrmMain::importMyDocuments() {
    TUserBase* user = catalogue_->UserBase();
    if (!user || !user->RootNode()) return;
    const QString folder =
        prompts_.ChooseFolder(Action(Command::ImportDocuments)->text().remove(QLatin1Char('&')));
    if (folder.isEmpty()) return;
    const QString message = runTransfer(this, [&](const TransferProgress& progress) {
        const ImportResult result =
            ImportUserDocuments(*user, catalogue_->BookBase(), folder.toStdString(),
                                ToCp1251(QDir(folder).dirName()), progress);
        return result.cancelled ? QString() : withCount("usrImported", result.documents);
    });
    UpdateCommands();
    if (!message.isEmpty()) prompts_.Inform(message);
}

} // namespace kvelo
