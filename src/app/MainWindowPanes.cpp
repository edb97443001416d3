// The panes of the main window: the width of the tree pane (from its content
// at first, then as the user leaves it) and the cascade of document windows.
#include "MainWindow.h"

#include "gui/TreeView.h"
#include "platform/Streams.h"
#include "settings/Settings.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

namespace kvelo {
namespace {

const char* const TreeWidthKey = "TREEWIDTH";
constexpr int DesignTreeWidthPx = 209;

// What the pane needs to show every tab caption and the titles of the
// catalogue's open levels; at most 40 % of the window.
int treeWidthFromContent(QTabWidget& pages, TTreeView& tree, int windowWidthPx) {
    const int tabsPx = pages.tabBar()->sizeHint().width() + 8;
    const int titlesPx = tree.TitlesWidthPx();
    return std::clamp(std::max(tabsPx, titlesPx), DesignTreeWidthPx, windowWidthPx * 2 / 5);
}

} // namespace

void TFrmMain::FitTreePane() {
    const Settings& s = AppSettings();
    const int stored = s.SettingsFile ? s.SettingsFile->ReadInteger("SETUP", TreeWidthKey, 0) : 0;
    const int width =
        stored > 0 ? stored : treeWidthFromContent(*pageControl_, *TreeBase(), this->width());
    splitter_->setSizes({width, std::max(1, splitter_->width() - width)});
}

void TFrmMain::rememberTreePane() {
    Settings& s = AppSettings();
    if (!s.SettingsFile || splitter_->orientation() != Qt::Horizontal) return;
    try {
        s.SettingsFile->WriteInteger("SETUP", TreeWidthKey, splitter_->sizes().value(0));
    } catch (const EStreamError&) {
        // A settings file that cannot be written only forgets the width.
    }
}

void TFrmMain::cascadeWindows() {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList(QMdiArea::CreationOrder))
        if (!sub->isMinimized() && !sub->isHidden()) windows.push_back(sub);
    if (windows.empty()) return;
    const QSize area = mdiArea_->viewport()->size();
    const int stepPx = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    // Each window keeps at least two thirds of the area; later windows start
    // again at the top left when the steps would push them out.
    const QSize size(std::max(area.width() * 2 / 3, area.width() - stepPx * int(windows.size())),
                     std::max(area.height() * 2 / 3, area.height() - stepPx * int(windows.size())));
    const int steps = std::max(1, std::min((area.width() - size.width()) / stepPx,
                                           (area.height() - size.height()) / stepPx) +
                                      1);
    for (size_t i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* sub = windows[i];
        sub->showNormal();
        const int offsetPx = stepPx * (int(i) % steps);
        sub->setGeometry(QRect(QPoint(offsetPx, offsetPx), size));
        sub->raise();
    }
    mdiArea_->setActiveSubWindow(windows.back());
}

} // namespace kvelo
