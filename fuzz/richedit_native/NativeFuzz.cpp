// libFuzzer target: arbitrary bytes read as a native editor document. The
// reader either refuses them with TNativeFormatError or gives a document
// whose writing reads back and writes again to the very same bytes.
#include "richedit/NativeFormat.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

// Qt's font database keeps fontconfig patterns for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv); // documents need an application for fonts
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvelo::richedit;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument first;
    try {
        ReadNative(input, first);
    } catch (const TNativeFormatError&) {
        return 0;
    }
    const QByteArray written = WriteNative(first, TNativeCompression::None);
    QTextDocument second;
    ReadNative(written, second); // what the writer wrote must read
    if (WriteNative(second, TNativeCompression::None) != written) std::abort();
    return 0;
}
