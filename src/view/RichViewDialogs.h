// The small dialogs and drop-down pickers of the editor frame: the choice of
// what a document dropped from the catalogue becomes, the paragraph and
// paragraph border settings, the symbol grid and the table size grid. Their
// texts come from the language file.
#pragma once

#include <QColor>
#include <QString>
#include <QTextBlockFormat>
#include <QWidget>

#include <string>
#include <vector>

namespace kvelo {

// What a document dropped into the text becomes.
enum class DropEffect {
    PictureLink,   // the picture, named with the id, recorded as a link to it
    PictureEmbed,  // the picture, named with the id
    TitleLink,     // the title inserted as a link to the document
    ContentCopy,   // the body inserted at the caret
    SelectionLink, // the selection becomes a link to the document
};

struct TDropChoice {
    int Id = 0; // numbered from 200 in the order offered
    DropEffect Effect = DropEffect::TitleLink;
    QString Text;
};

// The choices for a body of `kind` (".rtf", ".png", ...): pictures may be
// linked, embedded or named by a link; other documents named by a link or,
// for ".rtf" and ".rvf", copied in; the selection becomes a link only when
// there is one.
std::vector<TDropChoice> DropChoices(const std::string& kind, bool hasSelection);

// Asks which choice to take for the document titled `title`; the chosen
// choice's Id, 0 when the dialog is cancelled.
int AskDropChoice(QWidget* parent, const QString& title, const std::vector<TDropChoice>& choices);

// Edits alignment, indents and spacing of `format`; false when cancelled.
bool EditParagraph(QWidget* parent, QTextBlockFormat& format);

struct TParagraphBorder {
    int Sides = 0; // 1 left, 2 top, 4 right, 8 bottom
    int Width = 1; // pixels
    QColor Color = Qt::black;
};
// Edits a paragraph border; false when cancelled.
bool EditParagraphBorder(QWidget* parent, TParagraphBorder& border);

// A grid of characters; the one chosen, or "" when cancelled.
QString ChooseSymbol(QWidget* parent);

// The drop-down grid of the insert-table button: the pointer picks rows x
// columns (highlighted, and named below the grid), a click takes them.
class TTableSizeGrid : public QWidget {
    Q_OBJECT
public:
    explicit TTableSizeGrid(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The highlighted size (rows, columns); 0 x 0 before the pointer enters.
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // Highlights the cell at `pos` and everything above and left of it.
    void HoverAt(const QPoint& pos);

signals:
    void Chosen(int rows, int columns);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rows_ = 0;
    int columns_ = 0;
};

} // namespace kvelo
