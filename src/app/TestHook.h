// A test-only drive of the running program for the end-to-end test: with
// KVELO_TEST_SCRIPT="<document address>;<marker file>" in the environment the
// program opens the address in the active window, follows the document's first
// link through the viewer (as a click would) and then writes the marker file
// with the address on screen. A third field "stay" skips the link (for
// screenshots of a given document); an address "cmd:N" runs command N of the
// main window instead (the about box is 55). Does nothing without the variable.
#pragma once

namespace kvelo {

class TFrmMain;

void StartTestScript(TFrmMain& main);

// With KVELO_TEST_STEPS=<file> the program runs the file's steps, one a line,
// each a verb and its argument:
//   select <title>            selects the first catalogue node of that title
//   answer <F=value;...;Btn>  fills the next modal dialog's fields and clicks
//                             Btn (a message box: "Yes", "No", "Save",
//                             "Discard", "Cancel", "Ok")
//   cmd <N>                   runs command N of the main window
//   clipboard-rtf <file>      puts the file on the clipboard as RTF
//   dump <file>               writes the catalogue and search trees and the
//                             active window's title and text
//   quit                      closes the main window
// Empty lines and lines starting with '#' are skipped.
void StartTestSteps(TFrmMain& main);

} // namespace kvelo
