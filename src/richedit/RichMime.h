// The editor's clipboard and drops: a selection as "text/rtf" and plain text,
// with the native format under a private type so that copies between editors
// keep everything; mime data or a whole body inserted at a cursor.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QMimeData;
class QTextCursor;

namespace kvelo::richedit {

// The private type of native-format clipboard data.
inline const QString kNativeMimeType = QStringLiteral("application/x-kvelo-richedit");

// The cursor's selection as native data, RTF without links and bookmarks (as
// other programs get it) and plain text; null without a selection.
std::unique_ptr<QMimeData> SelectionMimeData(const QTextCursor& cursor);

// Whether InsertMimeData finds something to insert in `data`.
bool CanInsertMimeData(const QMimeData& data);
// Replaces the cursor's selection by the data: native when present and
// readable, else RTF, else plain text; one undo step. False (and nothing
// changed) when the data holds none of them.
bool InsertMimeData(QTextCursor& cursor, const QMimeData& data);

// A whole body inserted at the cursor as one undo step ("copy the
// document's content"); they throw as ReadRtf and ReadNative do, and then
// change nothing.
void InsertRtf(QTextCursor& cursor, const QByteArray& rtf);
void InsertNative(QTextCursor& cursor, const QByteArray& native);

} // namespace kvelo::richedit
