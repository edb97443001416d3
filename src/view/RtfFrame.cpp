/*
 * Adapts the program's RTF viewer to the IViewer interface of a document frame. The constructor
 * fills the frame with the viewer and forwards its processing and mouse-up callbacks to the
 * frame's change callback. Link clicks go out as LinkActivated. Font and link commands read the
 * selection's run with ApplyToSelection(4), change a copy and apply it back with
 * ApplyToSelection(3), then relayout; alignment goes through ApplyToSelection(6). Printing a
 * selection writes it as RTF into a hidden second viewer with the same settings and prints all of
 * it.
 */
#include "RtfFrame.h"

#include "gui/QtText.h"
#include "platform/Streams.h"
#include "rtfengine/viewer/RtfViewer.h"

#include <QFont>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>
#include <algorithm>

namespace kvelo {
namespace {

// Maps the QFont flags onto the viewer's style bits; bold plus underline sets fsBold |
// fsUnderline.
uint8_t styleOf(const QFont& font) {
    uint8_t style = 0;
    if (font.bold()) style |= fsBold;
    if (font.italic()) style |= fsItalic;
    if (font.underline()) style |= fsUnderline;
    if (font.strikeOut()) style |= fsStrikeOut;
    return style;
}

} // namespace

TRtfFrame::TRtfFrame(QWidget* parent)
    : TViewerFrame(FrameClass::Rtf, parent), viewer_(new TRtfViewer(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer_);
    viewer_->setObjectName(QStringLiteral("Viewer"));
    // The viewer's default background follows the frame palette's base colour.
    viewer_->SetDefBackground(palette().color(QPalette::Base));
    viewer_->SetBorderStyle(TBorderStyle::bsFocused);
    viewer_->SetHistoryMaxCount(30);
    // 2 cm on every side: a right margin of 0 printed the text to the edge of
    // the paper (Windows printers hid that with their unprintable border).
    viewer_->PrintMarginLeft = viewer_->PrintMarginRight = 2;
    viewer_->PrintMarginTop = viewer_->PrintMarginBottom = 2;
    viewer_->SetMarginWidth(20);
    // Processing and mouse-up both go to onChange_; the processing flag is ignored.
    viewer_->OnProcessing = [this](bool) { changed(); };
    viewer_->OnMouseUp = [this] { changed(); };
    viewer_->OnLinkClick = [this](const std::string& file, const std::string& bookmark) {
        return followLink(file, bookmark);
    };
    viewer_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(viewer_, &QWidget::customContextMenuRequested, this, &TRtfFrame::showContextMenu);
}

void TRtfFrame::changed() {
    // The callback may be unset, and then a change is ignored.
    if (onChange_) onChange_();
}

void TRtfFrame::showContextMenu(const QPoint& pos) {
    // Without a popup menu the request is ignored; pos is in viewer coordinates, hence
    // mapToGlobal.
    if (popup_) popup_->popup(viewer_->mapToGlobal(pos));
}

// The window navigates once the click is over (its connection is queued),
// which may replace this very frame.
LinkResult TRtfFrame::followLink(const std::string& file, const std::string& bookmark) {
    // file "doc" with bookmark "b" becomes "doc#b", and an empty bookmark gives just "doc"; the
    // code page 1251 text is converted for the signal.
    emit LinkActivated(FromCp1251(bookmark.empty() ? file : file + "#" + bookmark));
    // Always reports the link as followed, whatever the window does with it later.
    return LinkResult::Followed;
}

void TRtfFrame::LoadDocument(const std::string& name, TStream& body) {
    viewer_->LoadDocument(name, body);
}

std::string TRtfFrame::GetCurrentLink() {
    return viewer_->CurrentUrl();
}

int TRtfFrame::GetSelLength() {
    return viewer_->SelLength();
}

int TRtfFrame::GetFontSize() {
    return viewer_->DefFontSize();
}

std::string TRtfFrame::GetSelText() {
    return viewer_->SelText();
}

std::string TRtfFrame::GetSelLink() {
    // As in ApplyFont and SetLink, ApplyToSelection(4) gives the selection's run; a null run gives
    // an empty link.
    const TFontObj* run = viewer_->ApplyToSelection(4).run;
    return run ? run->LinkTarget.str() : std::string();
}

int TRtfFrame::GetScrollPos() {
    return viewer_->VScrollPosition();
}

QWidget* TRtfFrame::GetControl() {
    return viewer_;
}

void TRtfFrame::SetSelLength(int length) {
    viewer_->SetSelLength(length);
}

void TRtfFrame::SetFontSize(int size) {
    viewer_->SetDefFontSize(size);
}

void TRtfFrame::SetScrollPos(int position) {
    viewer_->SetVScrollPosition(position);
}

void TRtfFrame::SelectAll() {
    viewer_->SelectAll();
}

void TRtfFrame::GotoBookmark(const std::string& name) {
    // A leading "bm_" is dropped and underscores become spaces before lookup: "bm_Part_One" is
    // looked up as "Part One".
    std::string bookmark = name.rfind("bm_", 0) == 0 ? name.substr(3) : name;
    std::replace(bookmark.begin(), bookmark.end(), '_', ' ');
    viewer_->GoToBookmark(bookmark);
}

void TRtfFrame::ApplyFont(const QFont& font) {
    const TFontObj* current = viewer_->ApplyToSelection(4).run;
    if (!current) return;
    // The current run is copied, and only the edited copy goes back into the selection.
    TFontObj run = *current;
    run.Font.Name = ToCp1251(font.family());
    // Sizes are kept in half-points: 12 pt gives 24. pointSize is -1 for a font sized in pixels,
    // and the raise to 1 then gives 2.
    run.Font.SizeHalfPoints = std::max(1, font.pointSize()) * 2;
    run.Font.Style = styleOf(font);
    TFontTable& table = viewer_->FontTable();
    run.Font.FontTableIndex = -1;
    // Looks for a table entry with the same name and charset; the charset is the run's own, which
    // is left unchanged.
    for (size_t i = 0; i < table.Count(); ++i)
        if (table[i].Font.Name == run.Font.Name && table[i].Font.Charset == run.Font.Charset) {
            run.Font.FontTableIndex = static_cast<int32_t>(i);
            break;
        }
    if (run.Font.FontTableIndex < 0) {
        // When nothing matches, a new entry takes the run's name and charset, so the index the run
        // carries always exists when it is applied.
        run.Font.FontTableIndex = table.Add("");
        table[run.Font.FontTableIndex].Font.Name = run.Font.Name;
        table[run.Font.FontTableIndex].Font.Charset = run.Font.Charset;
    }
    // Mode 3 applies the edited run to the selection, and Relayout then shows the new metrics.
    viewer_->ApplyToSelection(3, 0, &run);
    viewer_->Relayout();
}

void TRtfFrame::GetSelFont(QFont& font) {
    const TFontObj* run = viewer_->ApplyToSelection(4).run;
    if (!run) return;
    font.setFamily(FromCp1251(run->Font.Name));
    // Half-points back to whole points, at least 1: 21 half-points give 10 pt.
    font.setPointSize(std::max(1, run->Font.SizeHalfPoints / 2));
    font.setBold(run->Font.Bold());
    font.setItalic(run->Font.Italic());
    font.setUnderline(run->Font.Underline());
    font.setStrikeOut(run->Font.Style & fsStrikeOut);
}

void TRtfFrame::Print(int fromPage, int toPage) {
    viewer_->Print(fromPage, toPage);
}

void TRtfFrame::PrintSelection() {
    // A hidden viewer on the stack takes the font size, margins and image setting of the shown
    // one, so the selection prints the way it looks; it is destroyed on return.
    TRtfViewer second(this);
    second.hide();
    second.SetDefFontSize(viewer_->DefFontSize());
    second.PrintMarginLeft = viewer_->PrintMarginLeft;
    second.PrintMarginRight = viewer_->PrintMarginRight;
    second.PrintMarginTop = viewer_->PrintMarginTop;
    second.PrintMarginBottom = viewer_->PrintMarginBottom;
    second.SetMarginHeight(viewer_->MarginHeight());
    second.SetMarginWidth(viewer_->MarginWidth());
    second.SetViewImages(true);
    TMemoryStream rtf;
    // Writes only the selection as native RTF, rewinds so LoadFromStream reads from the start, and
    // loads it into the hidden viewer.
    viewer_->WriteRtf(rtf, true, true);
    rtf.SetPosition(0);
    second.LoadFromStream(rtf);
    // Pages 1 to 9999 cover every page the selection fills.
    second.Print(1, 9999);
}

void TRtfFrame::SetAlignment(int alignment) {
    // Mode 6 applies the alignment number to the selection; Relayout then shows it.
    viewer_->ApplyToSelection(6, alignment);
    viewer_->Relayout();
}

bool TRtfFrame::FindText(const std::string& text, bool matchCase) {
    return viewer_->FindText(text, matchCase);
}

void TRtfFrame::GetBookmarks(std::vector<std::string>& names) {
    for (const auto& entry : viewer_->BookmarkList().Entries())
        names.push_back(entry.first);
}

void TRtfFrame::AddBookmark(const std::string& name) {
    // The bookmark is attached to the paragraph ApplyToSelection(5) reports for the selection.
    TSection* paragraph = viewer_->ApplyToSelection(5).paragraph;
    viewer_->BookmarkList().Add(name, paragraph);
}

void TRtfFrame::DeleteBookmark(const std::string& name) {
    viewer_->BookmarkList().Remove(name);
}

void TRtfFrame::SetLink(const std::string& target) {
    const TFontObj* current = viewer_->ApplyToSelection(4).run;
    if (!current) return;
    TFontObj run = *current;
    run.LinkTarget = target;
    if (target.empty()) {
        // Removing a link gives the text back its plain look.
        run.Font.Style &= static_cast<uint8_t>(~fsUnderline);
        // Removing the link restores the document's default font colour.
        run.Font.Color = viewer_->Document().Settings.FontColor;
    } else {
        run.Font.Style |= fsUnderline;
        // Linked text is shown underlined in pure blue.
        run.Font.Color = RgbColor(0, 0, 255);
    }
    viewer_->ApplyToSelection(3, 0, &run);
    viewer_->Relayout();
}

bool TRtfFrame::CanSetLink() {
    // Only a non-empty selection can take a link.
    return viewer_->SelLength() > 0;
}

void TRtfFrame::SaveToStream(TStream& stream, bool native, bool selectionOnly, bool) {
    // The forClipboard flag is ignored; native and selectionOnly go straight to WriteRtf.
    viewer_->WriteRtf(stream, native, selectionOnly);
}

void TRtfFrame::LoadFromStream(TStream& stream) {
    viewer_->LoadFromStream(stream);
}

std::unique_ptr<QMimeData> TRtfFrame::SelectionMimeData() {
    return viewer_->SelectionMimeData();
}

} // namespace kvelo
