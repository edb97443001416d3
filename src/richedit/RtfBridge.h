// RTF in and out of an editor document, through the RTF engine's model: the
// engine reads RTF into its model and writes its model as RTF; this bridge
// converts between that model and a QTextDocument. There is no second RTF
// parser. Links become "url" item tags (bookmark part without "bm_", names
// kept as written); RTF bookmarks become checkpoints named as in the RTF.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>

class QTextDocument;

namespace kvelo {
class TSectionList;
}

namespace kvelo::richedit {

// Replaces the content of `document` by the model's blocks.
void ModelToDocument(const TSectionList& model, QTextDocument& document);
// The document as the engine's model (for WriteRtf).
std::unique_ptr<TSectionList> DocumentToModel(const QTextDocument& document);

// RTF bytes into `document` (replacing its content); throws on unreadable RTF
// as the engine's reader does.
void ReadRtf(const QByteArray& rtf, QTextDocument& document);
// The document as RTF; with `linksAndBookmarks` links are written as HYPERLINK
// fields (the bookmark part as \l "bm_...") and checkpoints as RTF bookmarks.
QByteArray WriteRtf(const QTextDocument& document, bool linksAndBookmarks);

// The bookmark names of a body (RTF or native) without showing it, as stored
// ("bm_" included), in document order.
QStringList ReadBookmarks(const QByteArray& body);

} // namespace kvelo::richedit
