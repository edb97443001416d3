// libFuzzer target: arbitrary bytes read as a native editor document. The
// reader either refuses them with TNativeFormatError or gives a document
// that lays out as the editor shows it, and whose writing reads back and
// writes again to the very same bytes.
#include "QtFuzzStart.h"
#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"

#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvelo::richedit;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument first;
    try {
        ReadNative(input, first);
    } catch (const TNativeFormatError&) {
        return 0;
    }
    InstallObjectHandlers(first, nullptr);
    first.setTextWidth(400);
    first.size(); // lays the whole document out
    const QByteArray written = WriteNative(first, TNativeCompression::None);
    QTextDocument second;
    ReadNative(written, second); // what the writer wrote must read
    if (WriteNative(second, TNativeCompression::None) != written) std::abort();
    return 0;
}
