/*
 * Moves rich content through the clipboard and drops. SelectionMimeData copies the selection into
 * a document of its own and writes it three ways: native data, the first RTF type, and plain text
 * without object characters. InsertMimeData tries native, then RTF, then plain text, and falls
 * back to the next when a body does not read. Each body is read into a scratch QTextDocument
 * before the cursor is touched, so a read that throws leaves the target as it was. The insert runs
 * inside one edit block, so it undoes in one step.
 */
#include "richedit/RichMime.h"

#include "richedit/NativeFormat.h"
#include "richedit/RichDocument.h"
#include "richedit/RtfBridge.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <exception>

namespace kvelo::richedit {

namespace {

// The RTF types other programs put on the clipboard, most common first.
const QString kRtfMimeTypes[] = {QStringLiteral("text/rtf"), QStringLiteral("text/richtext"),
                                 QStringLiteral("application/rtf")};

// Returns the body of the first RTF type present, in kRtfMimeTypes order. When no type is present,
// or the present one is empty, it returns an empty array, and callers treat both cases alike.
QByteArray RtfOf(const QMimeData& data) {
    for (const QString& type : kRtfMimeTypes)
        if (data.hasFormat(type)) return data.data(type);
    return QByteArray();
}

void InsertDocument(QTextCursor& cursor, const QTextDocument& document) {
    cursor.beginEditBlock();
    cursor.insertFragment(QTextDocumentFragment(&document));
    cursor.endEditBlock();
}

// Reads a body into a document of its own and inserts that; false when the
// body cannot be read.
template <class Read> bool TryInsert(QTextCursor& cursor, const QByteArray& body, Read read) {
    QTextDocument document;
    try {
        read(body, document);
    } catch (const std::exception&) {
        return false;
    }
    InsertDocument(cursor, document);
    return true;
}

} // namespace

std::unique_ptr<QMimeData> SelectionMimeData(const QTextCursor& cursor) {
    if (!cursor.hasSelection()) return nullptr;
    QTextDocument selection;
    QTextCursor(&selection).insertFragment(cursor.selection());
    auto data = std::make_unique<QMimeData>();
    data->setData(kNativeMimeType, WriteNative(selection));
    data->setData(kRtfMimeTypes[0], WriteRtf(selection, false));
    // Plain text drops the object characters of pictures and checkpoints, so other programs get
    // only the words.
    data->setText(VisibleText(selection).remove(QChar(kObjectChar)));
    return data;
}

bool CanInsertMimeData(const QMimeData& data) {
    return data.hasFormat(kNativeMimeType) || !RtfOf(data).isEmpty() || data.hasText();
}

bool InsertMimeData(QTextCursor& cursor, const QMimeData& data) {
    if (data.hasFormat(kNativeMimeType) &&
        TryInsert(cursor, data.data(kNativeMimeType), ReadNative))
        return true;
    const QByteArray rtf = RtfOf(data);
    if (!rtf.isEmpty() && TryInsert(cursor, rtf, ReadRtf)) return true;
    if (!data.hasText()) return false;
    cursor.beginEditBlock();
    cursor.insertText(data.text());
    cursor.endEditBlock();
    return true;
}

void InsertRtf(QTextCursor& cursor, const QByteArray& rtf) {
    QTextDocument document;
    ReadRtf(rtf, document);
    InsertDocument(cursor, document);
}

void InsertNative(QTextCursor& cursor, const QByteArray& native) {
    QTextDocument document;
    ReadNative(native, document);
    InsertDocument(cursor, document);
}

} // namespace kvelo::richedit
