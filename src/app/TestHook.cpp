#include "TestHook.h"

#include "MainWindow.h"
#include "gui/QtText.h"
#include "platform/Streams.h"
#include "rtfengine/reader/RtfReader.h"
#include "rtfengine/viewer/RtfViewer.h"
#include "view/FrmView.h"
#include "view/RtfFrame.h"

#include <QFile>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace kvelo {
namespace {

constexpr int kStepDelayMs = 700;

// The facts of a document as the RTF engine's model holds them.
DocumentFacts factsOf(const TSectionList& document) {
    DocumentFacts facts;
    ForEachBlockDeep(document, [&](const TSectionBase& block) {
        if (block.Kind() == TBlockKind::Table) ++facts.tables;
        if (!block.IsParagraph()) return;
        const auto& paragraph = static_cast<const TSection&>(block);
        facts.pictures += static_cast<int>(paragraph.Images.size());
        for (size_t i = 0; i < paragraph.Fonts.size(); ++i) {
            const TFontObj& run = paragraph.Fonts[i];
            if (run.IsLink() && facts.firstLink.empty()) facts.firstLink = run.LinkTarget;
            const std::string text = paragraph.Text.substr(
                static_cast<size_t>(run.Start), static_cast<size_t>(paragraph.RunLength(i)));
            if (run.Font.Bold() && facts.firstBold.empty() &&
                text.find_first_not_of(' ') != std::string::npos)
                facts.firstBold = text;
        }
    });
    return facts;
}

void writeMarker(TFrmMain& main, const QString& path) {
    QFile marker(path);
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    TFrmView* view = main.ActiveView();
    const std::string text = view ? view->Address() + "\n" : std::string("no window\n");
    marker.write(text.data(), static_cast<qint64>(text.size()));
}

} // namespace

// The RTF engine frame's own model; any other frame's document as its RTF for
// the clipboard carries it (links included).
DocumentFacts ActiveDocumentFacts(TFrmMain& main) {
    TFrmView* view = main.ActiveView();
    if (!view) return {};
    if (auto* frame = dynamic_cast<TRtfFrame*>(&view->Frame()))
        return factsOf(frame->Control().Document());
    try {
        TMemoryStream rtf;
        view->DocViewer().SaveToStream(rtf, true, false, true);
        TSectionList document;
        RtfParseBytes(document, rtf.Memory(), rtf.Bytes().size());
        return factsOf(document);
    } catch (const std::exception&) {
        return {};
    }
}

std::string FirstLink(TFrmMain& main) {
    return ActiveDocumentFacts(main).firstLink;
}

// As a click on the link would: the RTF engine follows it itself, other
// frames tell their window (links naming only a bookmark stay in the document).
void FollowFirstLink(TFrmMain& main) {
    TFrmView* view = main.ActiveView();
    const std::string link = FirstLink(main);
    if (!view || link.empty()) return;
    if (auto* frame = dynamic_cast<TRtfFrame*>(&view->Frame())) {
        frame->Control().FollowLink(link);
        return;
    }
    const std::string target = link[0] == '#' ? view->Address() + link : link;
    emit view->Frame().LinkActivated(FromCp1251(target));
}

void StartTestScript(TFrmMain& main) {
    const char* script = std::getenv("KVELO_TEST_SCRIPT");
    if (!script) return;
    const std::string value(script);
    const size_t semicolon = value.find(';');
    if (semicolon == std::string::npos) return;
    const std::string address = value.substr(0, semicolon);
    std::string rest = value.substr(semicolon + 1);
    const size_t second = rest.find(';');
    const bool follow = second == std::string::npos || rest.substr(second + 1) != "stay";
    const QString marker = QString::fromLocal8Bit(rest.substr(0, second).c_str());
    QTimer::singleShot(kStepDelayMs, &main, [&main, address] {
        // "cmd:N" runs the main window's command N (the information dialogs);
        // "ID+N" opens document ID and then runs command N (print preview: 5).
        const size_t plus = address.find('+');
        if (address.rfind("cmd:", 0) == 0) {
            main.DoClick(std::atoi(address.c_str() + 4));
            return;
        }
        if (TFrmView* view = main.ActiveView()) view->Navigate(address.substr(0, plus), true);
        if (plus != std::string::npos) main.DoClick(std::atoi(address.c_str() + plus + 1));
    });
    if (follow) QTimer::singleShot(2 * kStepDelayMs, &main, [&main] { FollowFirstLink(main); });
    QTimer::singleShot(3 * kStepDelayMs, &main, [&main, marker] { writeMarker(main, marker); });
}

} // namespace kvelo
