// Pictures of the editor frame that live as documents of the catalogue: a
// body turned into an editor picture, and the cache that answers the pictures
// a shown document names by document id without carrying their bytes.
#pragma once

#include "richedit/RichDocument.h"

#include <QHash>
#include <optional>
#include <string>

namespace kvelo {

class TKveloBase;

// The editor picture of a picture body (PNG, JPEG, BMP, GIF, WMF, EMF), sized
// as the picture; nothing for other bodies.
std::optional<richedit::TRichPicture> RichPictureFromBody(const std::string& bytes);

// Fetches pictures named by a decimal document id ("00123" is document 123;
// blanks and control characters around the name do not count) from the
// catalogue, once per name: a valid id is remembered also when the catalogue
// has no picture for it. Names that are not ids are neither fetched nor kept.
class TPictureCache : public richedit::IPictureResolver {
public:
    // `catalogue` may be null (nothing is found) and must outlive the cache.
    void SetCatalogue(TKveloBase* catalogue) { catalogue_ = catalogue; }
    bool Resolve(const QString& name, QByteArray& bytes, int& kind) override;
    void Clear() { pictures_.clear(); }
    bool Contains(const QString& name) const { return pictures_.contains(name); }
    int Count() const { return static_cast<int>(pictures_.size()); }

private:
    std::optional<richedit::TRichPicture> fetch(int32_t docId);

    TKveloBase* catalogue_ = nullptr;
    QHash<QString, std::optional<richedit::TRichPicture>> pictures_; // by trimmed name
};

// The document id a picture name stands for, 0 when it is not a decimal id.
int32_t PictureDocId(const QString& trimmedName);
// The name without blanks and control characters at either end.
QString TrimmedPictureName(const QString& name);

} // namespace kvelo
