// The editor's native format: a body that begins with "-8 ". Versioned and
// documented in docs/richedit-format.md; the reader checks every length and
// count against the bytes left and refuses what it cannot read.
#pragma once

#include <QByteArray>

#include <stdexcept>

class QTextDocument;

namespace kvelo::richedit {

// The first bytes of every native body.
inline constexpr char kNativeSignature[] = "-8 ";

class TNativeFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether `bytes` starts like a native body.
bool IsNativeBody(const QByteArray& bytes);

// How the body after the header is kept: deflated (what the program saves)
// or as is (for tools and tests that look at the records).
enum class TNativeCompression { Deflate, None };

// The whole document in native format; the same document always gives the
// same bytes.
QByteArray WriteNative(const QTextDocument& document,
                       TNativeCompression compression = TNativeCompression::Deflate);

// Replaces the content of `document` by the body (no undo step is kept);
// throws TNativeFormatError for a damaged or unknown body.
void ReadNative(const QByteArray& bytes, QTextDocument& document);

} // namespace kvelo::richedit
