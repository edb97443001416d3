// A test-only drive of the running program for the end-to-end test: with
// KVELO_TEST_SCRIPT="<document address>;<marker file>" in the environment the
// program opens the address in the active window, follows the document's first
// link through the viewer (as a click would) and then writes the marker file
// with the address on screen. A third field "stay" skips the link (for
// screenshots of a given document); an address "cmd:N" runs command N of the
// main window instead (the about box is 55). Does nothing without the variable.
#pragma once

#include <string>

namespace kvelo {

class TFrmMain;

void StartTestScript(TFrmMain& main);

// What the active window's document holds, as its RTF carries it.
struct DocumentFacts {
    std::string firstLink; // target of the first link ("" for none)
    std::string firstBold; // text of the first bold run that is not blank
    int tables = 0;        // nested tables included
    int pictures = 0;
};
DocumentFacts ActiveDocumentFacts(TFrmMain& main);

// The target of the first link in the active window's document ("" for none),
// and following it as a click on it would.
std::string FirstLink(TFrmMain& main);
void FollowFirstLink(TFrmMain& main);

// With KVELO_TEST_STEPS=<file> the program runs the file's steps, one a line,
// each a verb and its argument:
//   select <title>            selects the first catalogue node of that title
//   select-bookmark <title>   the same on the bookmark tab
//   answer <F=value;...;Btn>  fills the next modal dialog's fields (a line
//                             edit, a combo box, or a tree: the node of that
//                             text) and clicks its buttons in order (a message
//                             box's: "Yes", "No", "Save", "Discard", "Cancel", "Ok";
//                             "accept" accepts a dialog whose buttons have no names)
//   cmd <N>                   runs command N of the main window
//   find <text>               selects the next occurrence in the active window
//   follow                    follows the first link of the active window
//   type <text>               types the text into the focused widget
//   key <sequence>            presses a key ("Ctrl+B") as a keyboard would:
//                             the focused widget's if it claims it, else the
//                             shortcut of the window that has it
//   click <name>              triggers the action, or clicks the button, of
//                             that object name (the frames' tool bars too)
//   table <rows> <columns>    picks that size in the active frame's
//                             insert-table drop-down
//   clipboard-rtf <file>      puts the file on the clipboard as RTF
//   dump <file>               writes the catalogue, search and bookmark trees
//                             and the active window's address, title, text,
//                             first link and in-document bookmarks
//   quit                      closes the main window
// Empty lines and lines starting with '#' are skipped.
void StartTestSteps(TFrmMain& main);

} // namespace kvelo
