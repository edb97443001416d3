// libFuzzer target: arbitrary bytes read as RTF into an editor document. The
// engine's reader either refuses them or the bridge gives a document whose
// RTF reads again and keeps its words a second time round (the same words;
// their order may change where a table's grid is rebuilt from cell edges).
// Laying the document out is left to the native format's target: Qt's table
// layout takes seconds on a cell spanning hundreds of rows, which is Qt's
// cost, not a fault of the bridge.
#include "QtFuzzStart.h"
#include "richedit/RichDocument.h"
#include "richedit/RtfBridge.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

QStringList Words(const QTextDocument& document) {
    QStringList words = kvelo::richedit::VisibleText(document).split(
        QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    words.sort();
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvelo::richedit;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument first;
    try {
        ReadRtf(input, first);
    } catch (const std::runtime_error&) {
        return 0; // the reader's refusal
    }
    QTextDocument second;
    ReadRtf(WriteRtf(first, true), second); // what the writer wrote must read
    QTextDocument third;
    ReadRtf(WriteRtf(second, true), third);
    if (Words(second) != Words(third)) std::abort();
    return 0;
}
