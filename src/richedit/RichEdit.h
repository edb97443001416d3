// The editor control the document frame hosts: a QTextEdit whose document
// draws pictures and checkpoints with the program's own picture code, with
// the view switches of a word processor (special characters, table grid,
// bookmarks), paragraph borders, and Tab moving between table cells.
#pragma once

#include <QTextEdit>

class QPainter;
class QTextBlock;
class QTextDocument;
class QTextTable;

namespace kvelo::richedit {

class IPictureResolver;

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget* parent = nullptr);

    // Shows `document` (not owned, as QTextEdit::setDocument) and installs
    // the object handlers and the current view switches on it.
    void SetDocument(QTextDocument* document);

    // Answers pictures the document names but does not carry; may be null;
    // must outlive the editor.
    void SetPictureResolver(IPictureResolver* resolver);

    // Tabs, spaces and paragraph marks drawn; page breaks drawn as a dashed line.
    void SetShowSpecialCharacters(bool show);
    bool ShowSpecialCharacters() const { return showSpecialCharacters_; }
    // Dotted lines around the cells of tables without borders.
    void SetShowTableGrid(bool show);
    bool ShowTableGrid() const { return showTableGrid_; }
    // Checkpoints drawn as small markers.
    void SetShowBookmarks(bool show);
    bool ShowBookmarks() const { return showBookmarks_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyViewSwitches();
    void PaintDecorations();
    void PaintParagraphBorder(QPainter& painter, const QTextBlock& block);
    void PaintPageBreak(QPainter& painter, const QTextBlock& block);
    void PaintTableGrid(QPainter& painter, QTextTable& table);
    bool MoveBetweenCells(bool backwards);

    IPictureResolver* resolver_ = nullptr;
    bool showSpecialCharacters_ = false;
    bool showTableGrid_ = true;
    bool showBookmarks_ = false;
};

} // namespace kvelo::richedit
