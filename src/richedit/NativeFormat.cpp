#include "richedit/NativeFormat.h"

#include <QTextDocument>

namespace kvelo::richedit {

bool IsNativeBody(const QByteArray& bytes) {
    return bytes.startsWith(kNativeSignature);
}

QByteArray WriteNative(const QTextDocument&) {
    return kNativeSignature;
}

void ReadNative(const QByteArray&, QTextDocument&) {
    throw TNativeFormatError("not implemented");
}

} // namespace kvelo::richedit
