// The program from start to exit: settings, single-instance guard, splash,
// main window and dialogs, the first document window, the message loop and
// the shutdown in order.
#pragma once

namespace kvelo {

class TFrmMain;

// The first start's one document window: the catalogue root, with the
// keyboard in the catalogue tree.
void OpenStartWindow(TFrmMain& main);

// Options: --root DIR (the program folder: kvel.ini, language files, DATA/).
int RunProgram(int argc, char** argv);

} // namespace kvelo
