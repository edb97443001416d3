#include "richedit/RichEdit.h"

#include "richedit/RichDocument.h"

#include <QKeyEvent>
#include <QTextDocument>

namespace kvelo::richedit {

TRichEdit::TRichEdit(QWidget* parent) : QTextEdit(parent) {
    SetDocument(document());
}

void TRichEdit::SetDocument(QTextDocument* document) {
    setDocument(document);
    ApplyViewSwitches();
}

void TRichEdit::SetPictureResolver(IPictureResolver* resolver) {
    resolver_ = resolver;
    ApplyViewSwitches();
}

void TRichEdit::SetShowSpecialCharacters(bool show) {
    showSpecialCharacters_ = show;
    ApplyViewSwitches();
}

void TRichEdit::SetShowTableGrid(bool show) {
    showTableGrid_ = show;
    viewport()->update();
}

void TRichEdit::SetShowBookmarks(bool show) {
    showBookmarks_ = show;
    ApplyViewSwitches();
}

void TRichEdit::ApplyViewSwitches() {
    InstallObjectHandlers(*document(), resolver_);
    SetShowCheckpoints(*document(), showBookmarks_);
    viewport()->update();
}

void TRichEdit::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    PaintDecorations();
}

void TRichEdit::PaintDecorations() {}

bool TRichEdit::MoveBetweenCells(bool) {
    return false;
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
    QTextEdit::keyPressEvent(event);
}

} // namespace kvelo::richedit
