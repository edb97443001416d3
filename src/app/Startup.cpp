/*
 * Runs the program from start to exit. It reads the settings (with an optional --root folder),
 * creates the QApplication and stops early when a folder was refused or another copy of this user
 * answers. It then shows the splash, builds the main window and its dialogs, opens the first
 * document window and runs the event loop. The main window lives in an inner scope, so it is
 * destroyed before FreeIniFiles(), which every return path calls.
 */
#include "Startup.h"

#include "Dialogs.h"
#include "MainWindow.h"
#include "ShellPrompts.h"
#include "SingleInstance.h"
#include "TestHook.h"
#include "bases/Catalogue.h"
#include "gui/InterfaceLanguage.h"
#include "gui/QtText.h"
#include "gui/TreeView.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstring>

namespace kvelo {
namespace {

SettingsPaths pathsFromArguments(int argc, char** argv) {
    SettingsPaths paths;
    // The loop stops one before the end, so argv[i + 1] always exists. The last --root wins, and a
    // --root with no folder after it is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--root") == 0) paths.programDir = argv[i + 1];
    return paths;
}

// Shows the rotating picture of DATA when there is one; true when it stays on
// screen (it closes itself after its interval).
bool showRotatingPicture(TFormLogo& splash) {
    const std::optional<SplashPicture> picture =
        NextSplashPicture(AppSettings().DataDir, AppSettings().ConfigDir);
    if (!picture) return false;
    // A picture that fails to load closes the splash at once and counts as not staying.
    if (!splash.ShowPicture(picture->path)) {
        splash.close();
        return false;
    }
    // With the splash as the timer's context, the close is dropped if the splash is destroyed
    // first.
    QTimer::singleShot(picture->intervalMs, &splash, &QWidget::close);
    return true;
}

void raiseWindow(QWidget& window) {
    // showNormal restores a minimized window before it is raised and activated.
    window.showNormal();
    window.raise();
    window.activateWindow();
}

} // namespace

void OpenStartWindow(TFrmMain& main) {
    // One window with the catalogue; no empty untitled window beside it.
    main.TreeBase()->Select(main.GetCatalogue().TreeBase.GetFirstNode());
    main.OpenNode(main.TreeBase()->Selected());
    main.TreeBase()->setFocus();
}

int RunProgram(int argc, char** argv) {
    CreateIniFiles(pathsFromArguments(argc, argv));
    QApplication app(argc, argv);
    InstallQtTranslations();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kvelo.svg")));
    if (!AppSettings().RefusedFolder.empty()) {
        QMessageBox::critical(nullptr, QString(), FromCp1251(RefusedFolderMessage()));
        FreeIniFiles();
        return 1;
    }

    // The guard is inert when TempDir is not private to this user. OtherRunning() is then false
    // and Listen() does nothing.
    SingleInstanceGuard guard(SingleInstanceProbe(), AppSettings().TempDir);
    if (guard.OtherRunning()) {
        // The language file is untrusted: its text is never a format string.
        QMessageBox::information(
            nullptr, QString(),
            LoadStr("runTwice").replace(QStringLiteral("%s"), FromCp1251(SingleInstanceProbe())));
        FreeIniFiles();
        return 0;
    }

    auto splash = std::make_unique<TFormLogo>(TFormLogo::Role::Splash);
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    int result = 0;
    {
        TFrmMain main(DialogPrompts());
        guard.Listen([&main] { raiseWindow(main); });
        const bool splashStays = showRotatingPicture(*splash);
        TFrmSetup setup(&main);
        TFormInfo::Shared(&main);
        main.showMaximized();
        main.FitTreePane();
        // When no rotating picture stays, the plain splash closes as soon as the maximized main
        // window is up.
        if (!splashStays) splash->close();
        OpenStartWindow(main);
        StartTestScript(main);
        StartTestSteps(main);
        result = QApplication::exec();
        // Destroys the splash while the main window still exists, before the inner scope ends.
        splash.reset();
    }
    FreeIniFiles();
    return result;
}

} // namespace kvelo
