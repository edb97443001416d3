// The office commands in the running main window: when each is offered, and
// the files they hand to the desktop, with the desktop's launcher replaced
// by a recorder.
#include "MainWindowFixture.h"
#include "app/MainWindow.h"
#include "app/ShellPrompts.h"
#include "gui/DocumentLauncher.h"
#include "platform/Cp1251.h"
#include "platform/Streams.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/viewer/RtfViewer.h"
#include "settings/Settings.h"
#include "view/FrmView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <sys/stat.h>

using namespace kvelo;
using kvelo::testing::MainWindowFixture;

namespace {

// Stands in for the desktop: records every path it is asked to open and returns the preset
// `answer` without starting any program.
struct RecordingLauncher : IDocumentLauncher {
    std::vector<std::string> opened;
    LaunchResult answer = LaunchResult::Opened;
    LaunchResult Open(const QString& path) override {
        opened.push_back(path.toStdString());
        return answer;
    }
};

// Records message keys and informed texts, rejects every dialog, and answers every save-file
// choice with `saveAs`, which stays empty until a test sets it.
struct OfficePrompts : IShellPrompts {
    std::vector<std::string> messages;
    std::vector<QString> informed;
    QString saveAs; // the answer of ChooseSaveFile
    bool EditFolderDialog(FolderDialogState&) override { return false; }
    void ShowMessage(std::string_view key, MessageIcon) override { messages.emplace_back(key); }
    bool Confirm(const QString&) override { return false; }
    void Inform(const QString& text) override { informed.push_back(text); }
    int Exec(QDialog&) override { return QDialog::Rejected; }
    QString ChooseSaveFile(const QString&, const QString&) override { return saveAs; }
};

// These ids match the documents in officeManifest.
constexpr int kText = 201;      // an RTF document
constexpr int kTable = 202;     // a document with an attached spreadsheet
constexpr int kProtected = 203; // a document in a grey folder
// The explicit length of 17 takes every byte of the literal, its final NUL included, which a plain
// const char* would cut off at the first NUL.
const std::string kTableBytes = std::string("\xD0\xCF\x11\xE0 table\0bytes", 17);

class OfficeCommandsTest : public MainWindowFixture<OfficePrompts> {
protected:
    RecordingLauncher launcher;

    void WriteProgramFiles() override {
        // The noApplication text keeps its %s, which the program fills in with the file pattern.
        writeUtf8("kvelo.rus", "[Strings]\nkvlBase=Базы\nnoApplication=Нет программы для %s\n");
        WriteFileAtomic(root + "table.xls", kTableBytes.data(), kTableBytes.size());
        pack("office.buk", officeManifest()); // every "*.buk" joins the catalogue
    }
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The recorder is set right after the window is built, so every command a test runs hands
        // its files to it.
        main->SetLauncher(launcher);
    }
    static nlohmann::json officeManifest() {
        // 201 is RTF with two paragraphs, 202 carries table.xls as an attachment of source type
        // xls, and 203 sits in a folder with image 22, which the kProtected comment calls grey.
        return nlohmann::json::parse(R"({
          "name": "Офис", "storage": "companion",
          "tree": [{"doc": 201}, {"doc": 202},
                   {"folder": "Закрытая", "image": 22, "children": [{"doc": 203}]}],
          "documents": [
            {"id": 201, "title": "Текст",
             "text": "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 Alpha\\par Beta\\par}"},
            {"id": 202, "title": "Таблица", "text": "{\\rtf1 Sheet}", "attach": "table.xls",
             "sourceType": "xls"},
            {"id": 203, "title": "Закрытый", "text": "{\\rtf1 Closed}"}]})");
    }
    TFrmView& show(int docId) {
        // Reuses the active view, or opens a window when there is none, then refreshes the command
        // states for the new document.
        TFrmView* view = main->ActiveView() ? main->ActiveView() : main->NewWindow();
        view->Navigate(std::to_string(docId), true);
        main->UpdateCommands();
        return *view;
    }
    bool enabled(Command command) {
        // Enabled states follow the shown document only after UpdateCommands, so they are
        // refreshed before every read.
        main->UpdateCommands();
        return main->Action(command)->isEnabled();
    }
    // The paragraphs of the RTF file at `path`, read by our reader.
    std::vector<std::string> paragraphsOf(const std::string& path) {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        TSectionList document;
        RtfParseBytes(document, bytes.data(), bytes.size());
        std::vector<std::string> texts;
        // Only paragraph sections are kept, in document order.
        for (size_t i = 0; i < document.Count(); ++i)
            if (document[i].IsParagraph())
                texts.push_back(static_cast<const TSection&>(document[i]).Text);
        return texts;
    }
    // Gives an empty string when nothing was launched, so checks fail instead of reading from an
    // empty vector.
    std::string lastOpened() { return launcher.opened.empty() ? "" : launcher.opened.back(); }
};

TEST_F(OfficeCommandsTest, EachCommandIsOfferedAsItsRuleSays) {
    // "P" followed by the root node's handle is the address of the catalogue listing.
    const std::string listing = "P" + std::to_string(main->GetCatalogue().Root()->Handle());
    const struct {
        std::vector<std::string> addresses; // shown one after the other in one window
        bool closeWindows;
        bool word, add, preview, saveAndOpen, excel;
    } cases[] = {
        {{}, false, false, false, false, false, false},
        {{listing}, false, true, true, true, true, false},
        {{"201"}, false, true, true, true, true, false},
        {{"202"}, false, false, false, true, true, true},
        {{"203"}, false, false, false, true, true, false},
        {{"202", "201"}, false, true, true, true, true, false},
        {{"202"}, true, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        const std::string label =
            ::testing::PrintToString(c.addresses) + (c.closeWindows ? " closed" : "");
        for (const std::string& address : c.addresses) {
            TFrmView* view = main->ActiveView() ? main->ActiveView() : main->NewWindow();
            view->Navigate(address, true);
        }
        if (c.closeWindows) main->Run(Command::CloseAll);
        // Lets queued events from navigating and closing run before the command states are read.
        QApplication::processEvents();
        EXPECT_EQ(enabled(Command::Word), c.word) << label;
        EXPECT_EQ(enabled(Command::AddToWord), c.add) << label;
        EXPECT_EQ(enabled(Command::OfficePreview), c.preview) << label;
        EXPECT_EQ(enabled(Command::SaveAndOpen), c.saveAndOpen) << label;
        EXPECT_EQ(enabled(Command::Excel), c.excel) << label;
        // Every window is closed after each row, so the next row starts with none and the empty
        // first row sees no document.
        main->Run(Command::CloseAll);
        QApplication::processEvents();
    }
}

TEST_F(OfficeCommandsTest, ThePrintCommandIsNeverShownAndTheOthersHaveMenuItemsAndButtons) {
    EXPECT_FALSE(main->Action(Command::PrintInOffice)->isVisible());
    // Each office command must also appear as a button on the toolbar named Panel1.
    const QList<QAction*> tools = main->findChild<QToolBar*>(QStringLiteral("Panel1"))->actions();
    for (Command command : {Command::Word, Command::AddToWord, Command::OfficePreview,
                            Command::SaveAndOpen, Command::Excel}) {
        QAction* action = main->Action(command);
        EXPECT_TRUE(action->isVisible()) << action->objectName().toStdString();
        EXPECT_TRUE(tools.contains(action)) << action->objectName().toStdString();
        EXPECT_TRUE(action->text().contains(QLatin1Char('&'))) << "an access letter";
        EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    }
}

TEST_F(OfficeCommandsTest, OpenInWordProcessorHandsOverTheSelectionOrTheWholeDocument) {
    TFrmView& view = show(kText);
    main->Run(Command::Word);
    const std::string whole = lastOpened();
    // rfind with position 0 only matches at the start, so this checks that the file lies in the
    // program's temporary folder.
    EXPECT_EQ(whole.rfind(AppSettings().TempDir, 0), 0u) << whole;
    EXPECT_EQ(whole.substr(whole.size() - 4), ".rtf");
    EXPECT_EQ(paragraphsOf(whole), (std::vector<std::string>{"Alpha", "Beta"}));

    auto* viewer = dynamic_cast<TRtfViewer*>(view.DocViewer().GetControl());
    ASSERT_NE(viewer, nullptr);
    viewer->SetSelection(5, 9); // "Beta"
    main->Run(Command::Word);
    ASSERT_EQ(launcher.opened.size(), 2u);
    // A second hand-over writes a new file; the first, holding the whole document, must still have
    // both paragraphs.
    EXPECT_NE(lastOpened(), whole) << "a new file for every hand-over";
    EXPECT_EQ(paragraphsOf(lastOpened()), (std::vector<std::string>{"Beta"}));
    EXPECT_EQ(paragraphsOf(whole).size(), 2u) << "the earlier file is left alone";
}

TEST_F(OfficeCommandsTest, AddedSelectionsGatherInOneWorkingDocument) {
    TFrmView& view = show(kText);
    auto* viewer = dynamic_cast<TRtfViewer*>(view.DocViewer().GetControl());
    ASSERT_NE(viewer, nullptr);
    viewer->SetSelection(0, 5); // "Alpha"
    main->Run(Command::AddToWord);
    viewer->SetSelection(5, 9); // "Beta"
    main->Run(Command::AddToWord);
    ASSERT_EQ(launcher.opened.size(), 2u);
    // Both launches name the same working file, which now holds the two selections in the order
    // they were added.
    EXPECT_EQ(launcher.opened[0], launcher.opened[1]);
    EXPECT_EQ(paragraphsOf(launcher.opened[1]), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(OfficeCommandsTest, PreviewOpensAReadOnlyCopyOfTheWholeDocument) {
    TFrmView& view = show(kText);
    // The selection is set but the preview must still carry the whole document.
    dynamic_cast<TRtfViewer*>(view.DocViewer().GetControl())->SetSelection(0, 5);
    main->Run(Command::OfficePreview);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(paragraphsOf(lastOpened()), (std::vector<std::string>{"Alpha", "Beta"}));
    struct stat info {};
    ASSERT_EQ(::stat(lastOpened().c_str(), &info), 0);
    // Mask 0222 covers the write bits of owner, group and others; all must be clear.
    EXPECT_EQ(info.st_mode & 0222, 0u) << "no one may write it";
}

TEST_F(OfficeCommandsTest, SaveAndOpenWritesWhereTheUserChoseAndOpensThatFile) {
    show(kText);
    // saveAs is still empty here, which the command treats as a cancelled choice.
    main->Run(Command::SaveAndOpen); // the user cancels
    EXPECT_TRUE(launcher.opened.empty());

    prompts.saveAs = QString::fromStdString(root + "kept");
    main->Run(Command::SaveAndOpen);
    ASSERT_EQ(launcher.opened.size(), 1u);
    // The chosen name has no extension, so ".rtf" is appended and that file is the one opened.
    EXPECT_EQ(lastOpened(), root + "kept.rtf") << "the extension is added";
    EXPECT_EQ(paragraphsOf(root + "kept.rtf"), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(OfficeCommandsTest, TheAttachedTableIsHandedOverByteForByteWithItsExtension) {
    show(kTable);
    main->Run(Command::Excel);
    ASSERT_EQ(launcher.opened.size(), 1u);
    EXPECT_EQ(lastOpened().substr(lastOpened().size() - 4), ".xls");
    const std::vector<uint8_t> written = ReadWholeFile(lastOpened());
    // The launched file must equal kTableBytes exactly, embedded and final NULs included.
    EXPECT_EQ(std::string(written.begin(), written.end()), kTableBytes);
}

TEST_F(OfficeCommandsTest, WithoutAnApplicationTheUserIsToldWhichFilesCannotBeOpened) {
    launcher.answer = LaunchResult::NoApplication;
    show(kTable);
    main->Run(Command::Excel);
    ASSERT_EQ(prompts.informed.size(), 1u);
    // A NoApplication answer produces one Inform: the language file's noApplication text with %s
    // replaced by "*.xls".
    EXPECT_EQ(prompts.informed[0].toStdString(), "Нет программы для *.xls");
}

} // namespace
