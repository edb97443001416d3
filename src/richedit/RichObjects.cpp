// Placeholder: the object handlers that draw pictures and checkpoints.
#include "richedit/RichDocument.h"

namespace kvelo::richedit {

void InstallObjectHandlers(QTextDocument&, IPictureResolver*) {}
void SetShowCheckpoints(QTextDocument&, bool) {}

} // namespace kvelo::richedit
