// The editor's clean-up conversions: they bring documents taken over from
// older sources into the form the program shows best. Blank forms (text
// between two "~" markers, laid out with blanks) become borderless one-cell
// tables that do not wrap; bitmaps and metafiles become the smaller of JPEG
// and PNG; damaged link tags are repaired; tables get relative widths; a
// two-column main table gets fixed column widths. Each conversion is one undo
// step of the editor.
#pragma once

#include "richedit/PictureConversion.h"

#include <QString>
#include <QVector>

#include <functional>

class QTextDocument;
class QTextEdit;

namespace kvelo::richedit {

// What the blank-form conversion tells the user.
enum class TBlankMessage {
    PlaceError, // the closing marker is not in the opening one's table cell (or text)
    NoEnd,      // no closing marker: converted to the end of its cell (or text)
};
using TBlankNotify = std::function<void(TBlankMessage)>;

// The selection becomes a blank form: a borderless centred one-cell table as
// wide as its widest line plus one blank, whose text is left-aligned and does
// not wrap. Nothing happens without a selection.
void ConvertToDOSBlank(QTextEdit& editor);

// Converts every text between a "~" and the next one (in the same cell or in
// the main text) into a blank form and removes the markers; a marker without
// its closing one converts to the end of its cell or text. A pair that crosses
// a cell boundary stops the whole conversion at once, markers left in place.
void ConvertAllBlanks(QTextEdit& editor, const TBlankNotify& notify);

// Replaces every bitmap and metafile picture (tables included) by the
// smallest of its BMP, JPEG and PNG forms; JPEG, PNG and pictures that cannot
// be read stay. The pictures keep their names, tags and display sizes.
// Returns the number of pictures replaced.
int ConvertBmpToJpg(QTextEdit& editor);

// Repairs item tags: text with a "url" is given the link flag, and blanks and
// control characters before the first "#" of a tag are trimmed. True when an
// item changed.
bool FixHyperlinks(QTextEdit& editor);

// Options of ConvertOldDocument.
enum TOldDocumentOption : int {
    odBlankForms = 1,      // ConvertAllBlanks
    odPictures = 2,        // ConvertBmpToJpg
    odFontNames = 4,       // the two Uzbek "Vazuri" font names become their standard ones
    odCentreTables = 8,    // every top-level table centred
    odRelativeWidths = 16, // tables get widths relative to the page
};
constexpr int kTestConversionOptions =
    odBlankForms | odPictures | odCentreTables | odRelativeWidths; // the tools menu's "TEST"

// Brings an old document into shape by `options`. A top-level table whose
// first cell starts with "*" loses the "*" and keeps its widths.
void ConvertOldDocument(QTextEdit& editor, int options, const TBlankNotify& notify);

// Main table column widths in pixels: a row with both cells is 605 + 100, a
// cell spanning both columns 705.
constexpr int kMainTableTextPx = 605;
constexpr int kMainTableMarginPx = 100;

// Formats the main table: every table inside a cell gets 100 % width; a
// top-level table of two columns gets the column widths above and 100 %
// width. True when a table changed.
bool FormatMainTable(QTextEdit& editor);

// A picture of the document as the conversion dialog lists it: its stored
// name, or "Pic_" + its number among all pictures (named ones counted).
struct TPictureEntry {
    QString Name;
    int Position = 0; // of its object character
};
QVector<TPictureEntry> ListPictures(const QTextDocument& document);

struct TPictureReplacement {
    int Position = 0; // of the picture's object character
    TRichPicture Converted;
};
// Puts each converted picture in place of the picture at its position, as
// one undo step; see ReplacedPictureFormat for what the picture keeps.
void ReplacePictures(QTextEdit& editor, const QVector<TPictureReplacement>& replacements);

} // namespace kvelo::richedit
