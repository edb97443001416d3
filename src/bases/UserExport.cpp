/*
 * Exports the user base's document tree to a folder as body files plus a manifest, and imports
 * such a folder back into a user base under fresh identifiers. Exporter walks the non-hidden nodes
 * depth-first, writes one body file per document identifier under a name claimed within its
 * folder, syncs, and writes the manifest last. Importer reads the manifest, checks body sizes and
 * maps old identifiers to new ones before touching the tree. It then grafts the nodes under the
 * root, writes the bodies with RTF links renumbered, syncs them and saves the tree, undoing its
 * nodes and bodies on cancel or error. Bookmarks of imported documents then go under one new
 * folder of the bookmark base.
 */
#include "bases/UserExport.h"

#include "bases/BodyKind.h"
#include "bases/BookBase.h"
#include "bases/ExportFiles.h"
#include "bases/ExportManifest.h"
#include "bases/ExportNames.h"
#include "bases/Inflate.h"
#include "bases/LinkTargets.h"
#include "bases/NodeKinds.h"
#include "bases/TreeSerial.h"
#include "bases/UserBase.h"
#include "bases/UserFiles.h"
#include "platform/Cp1251.h"
#include "platform/TreeNodes.h"

#include <optional>
#include <set>
#include <unistd.h>
#include <unordered_map>

namespace kvelo {
namespace {

// The user answered false to a progress call.
struct Cancelled {};

// An empty folder means the top of the export, so no leading slash: ("", "a.rtf") gives "a.rtf",
// ("x", "a.rtf") gives "x/a.rtf".
std::string joinPath(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

bool ownsBody(const TTreeNode& node) {
    return IsDocument(&node) && !IsShorcut(&node);
}

// The children a tree file keeps: every one that is not hidden.
std::vector<const TTreeNode*> keptChildren(const TTreeNode& node) {
    std::vector<const TTreeNode*> children;
    for (int i = 0; i < node.Count(); ++i)
        if (!IsHide(node.Item(i))) children.push_back(node.Item(i));
    return children;
}

// The progress total for export. Every non-shortcut document is counted, copies included, because
// exportDocument reports one step for each of them.
size_t countBodies(const TTreeNode& node) {
    size_t count = 0;
    for (const TTreeNode* child : keptChildren(node))
        count += (ownsBody(*child) ? 1 : 0) + countBodies(*child);
    return count;
}

// Rewinds first, so the whole body is read whatever position the stream was left at.
std::vector<uint8_t> readAll(TStream& stream) {
    stream.SetPosition(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.Size()));
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// Only bodies that start with "{\rtf" go through link renumbering on import.
bool isRtf(const std::vector<uint8_t>& bytes) {
    static const std::string head = "{\\rtf";
    return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

// Truncates by bytes, so a limit of 10 keeps the first 10 bytes of a longer text.
std::string cut(std::string text, size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

// ---- export -----------------------------------------------------------------

class Exporter {
public:
    // Only references are held, so the user base and the progress callback must outlive the
    // Exporter.
    Exporter(TUserBase& user, const TransferProgress& progress)
        : user_(user), progress_(progress) {}

    // On cancel the result is returned before any manifest is written; body files already written
    // stay in the folder. Bookmarks are exported after the documents and report no progress, so
    // they cannot be cancelled.
    ExportResult Run(TBookBase* bookmarks, const OutputFolder& folder) {
        const TTreeNode& root = *user_.RootNode();
        total_ = countBodies(root);
        ExportManifest manifest;
        manifest.rootText = root.Text();
        try {
            FolderNames names;
            // Reserves the manifest's name in the top folder, so no document body can claim it.
            names.Claim("manifest", ".json");
            manifest.documents = exportChildren(root, folder, "", names);
        } catch (const Cancelled&) {
            result_.cancelled = true;
            return result_;
        }
        if (bookmarks && bookmarks->RootNode())
            manifest.bookmarks = exportBookmarks(*bookmarks->RootNode());
        folder.Sync(); // the bodies are on disk before the manifest that lists them
        const std::string text = WriteManifest(manifest);
        folder.WriteFile(ManifestFileName, std::vector<uint8_t>(text.begin(), text.end()));
        // A second sync makes the manifest itself durable before success is returned.
        folder.Sync();
        return result_;
    }

private:
    // `names` is the name table of one output folder, so names only have to be unique among
    // siblings.
    std::vector<ExportNode> exportChildren(const TTreeNode& parent, const OutputFolder& folder,
                                           const std::string& path, FolderNames& names) {
        std::vector<ExportNode> nodes;
        for (const TTreeNode* child : keptChildren(parent))
            nodes.push_back(exportNode(*child, folder, path, names));
        return nodes;
    }

    // Image indices keep only their low byte. A node without a record gets identifier 0.
    ExportNode exportNode(const TTreeNode& node, const OutputFolder& folder,
                          const std::string& path, FolderNames& names) {
        ExportNode out;
        out.text = node.Text();
        out.image = node.ImageIndex() & 0xFF;
        out.selected = node.SelectedIndex() & 0xFF;
        const TDocInfo* record = NodeRecord(&node);
        out.id = record ? record->DocId : 0;
        if (!IsDocument(&node)) {
            out.kind = ExportNodeKind::Folder;
        } else if (IsShorcut(&node) || out.id <= 0) {
            out.kind = ExportNodeKind::Shortcut;
        } else {
            out.kind = ExportNodeKind::Document;
            exportDocument(node, *record, out, folder, path, names);
        }
        // Any node with kept children, not only a folder, gets a subfolder. A document can
        // therefore have both a body file and a subfolder, each claimed separately in the same
        // name table.
        if (out.kind == ExportNodeKind::Folder || !keptChildren(node).empty()) {
            const std::string name = names.Claim(cp1251::toUtf8(node.Text()), "");
            out.folder = joinPath(path, name);
            // Each subfolder starts an empty name table.
            FolderNames inner;
            out.children = exportChildren(node, folder.MakeFolder(name), out.folder, inner);
            ++result_.folders;
        }
        return out;
    }

    // Copies of a document share its identifier; the first one met carries the body.
    void exportDocument(const TTreeNode& node, const TDocInfo& record, ExportNode& out,
                        const OutputFolder& folder, const std::string& path, FolderNames& names) {
        out.date = record.Date;
        if (const auto* user = dynamic_cast<const TUserDocInfo*>(&record))
            out.number = user->Number;
        // A repeated identifier still advances progress, matching countBodies.
        if (!withBody_.insert(out.id).second) return report();
        // SelectDoc changes the base's current document as a side effect. A document without a
        // body is listed in problems and the export goes on.
        std::unique_ptr<TStream> body = user_.SelectDoc(out.id) ? user_.GetDocStream() : nullptr;
        if (!body) {
            result_.problems.push_back(cp1251::toUtf8(node.Text()) + " (" + std::to_string(out.id) +
                                       "): no body");
            return report();
        }
        // The detected format serves as the file extension; an unknown format becomes ".bin".
        const std::string kind = shFormatFromStream(body.get());
        const std::string name =
            names.Claim(cp1251::toUtf8(node.Text()), kind.empty() ? ".bin" : kind);
        folder.WriteFile(name, readAll(*body));
        out.file = joinPath(path, name);
        ++result_.documents;
        report();
    }

    // Only document nodes become bookmarks and carry an identifier; other nodes keep ExportNode's
    // default kind and are walked for their children.
    std::vector<ExportNode> exportBookmarks(const TTreeNode& parent) {
        std::vector<ExportNode> nodes;
        for (const TTreeNode* child : keptChildren(parent)) {
            ExportNode out;
            out.text = child->Text();
            out.image = child->ImageIndex() & 0xFF;
            out.selected = child->SelectedIndex() & 0xFF;
            if (IsDocument(child)) {
                out.kind = ExportNodeKind::Bookmark;
                const TDocInfo* record = NodeRecord(child);
                out.id = record ? record->DocId : 0;
                ++result_.bookmarks;
            }
            out.children = exportBookmarks(*child);
            nodes.push_back(std::move(out));
        }
        return nodes;
    }

    // Cancelled unwinds through every recursive call to the catch in Run.
    void report() {
        ++done_;
        if (progress_ && !progress_(done_, total_)) throw Cancelled();
    }

    TUserBase& user_;
    const TransferProgress& progress_;
    ExportResult result_;
    std::set<int32_t> withBody_;
    size_t done_ = 0, total_ = 0;
};

// ---- import -----------------------------------------------------------------

class Importer {
public:
    // Only references to the user base and the progress callback are held, so both must outlive
    // the Importer.
    Importer(TUserBase& user, const std::string& folder, const TransferProgress& progress)
        : user_(user), input_(folder), progress_(progress) {}

    // Reading and checking come before the try block, so their TransferError leaves the tree and
    // the body files as they were. On cancel every count is zero and cancelled is set. Bookmarks
    // are added outside the try, after the tree is saved, so their failure does not take back the
    // documents.
    ImportResult Run(TBookBase* bookmarks, const std::string& bookmarkFolder) {
        const ExportManifest manifest = readManifest();
        checkBodies(manifest.documents);
        assignIds(manifest.documents);
        try {
            for (const ExportNode& node : manifest.documents)
                addNode(user_.RootNode(), node);
            syncBodies();
            user_.SaveTree(user_.RootNode());
        } catch (const Cancelled&) {
            rollBack();
            return ImportResult{0, 0, 0, 0, true};
        } catch (...) {
            rollBack();
            throw;
        }
        if (bookmarks) addBookmarks(*bookmarks, manifest.bookmarks, bookmarkFolder);
        return result_;
    }

private:
    ExportManifest readManifest() {
        try {
            // Reading is capped at MaxManifestBytes, and ManifestError is rethrown as
            // TransferError for the caller.
            const std::vector<uint8_t> bytes = input_.ReadFile(ManifestFileName, MaxManifestBytes);
            return ReadManifest(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const ManifestError& e) {
            throw TransferError(e.what());
        }
    }

    // Every body file is there, a regular file and not too large.
    void checkBodies(const std::vector<ExportNode>& nodes) {
        for (const ExportNode& node : nodes) {
            if (!node.file.empty()) {
                if (input_.FileSize(node.file) > MaxInflatedBodyBytes)
                    throw TransferError(node.file + " is too large for a document");
                ++total_;
            }
            checkBodies(node.children);
        }
    }

    // New identifiers in the order of the old ones, so documents keep their
    // order of creation (and their identifiers, in an empty user base that
    // starts where the exported one did).
    void assignIds(const std::vector<ExportNode>& nodes) {
        std::set<int32_t> oldIds;
        collectIds(nodes, oldIds);
        // Guards NewDocId against passing INT32_MAX: with NextId 2147483000, 647 identifiers fit
        // but 700 throw.
        if (oldIds.size() > size_t(INT32_MAX - user_.NextId()))
            throw TransferError("the user base has no identifiers left for " +
                                std::to_string(oldIds.size()) + " documents");
        for (const int32_t id : oldIds)
            newIds_[id] = user_.NewDocId();
    }

    void collectIds(const std::vector<ExportNode>& nodes, std::set<int32_t>& ids) {
        for (const ExportNode& node : nodes) {
            if (node.kind == ExportNodeKind::Document) ids.insert(node.id);
            collectIds(node.children, ids);
        }
    }

    // Empty for identifiers that were not imported documents, such as those of shortcuts, folders
    // or documents of other bases.
    std::optional<int32_t> newIdOf(int32_t oldId) const {
        const auto it = newIds_.find(oldId);
        return it == newIds_.end() ? std::nullopt : std::optional<int32_t>(it->second);
    }

    // Nodes whose identifier has no new one keep the old one. Only top-level nodes go into added_,
    // since deleting them takes their subtrees along.
    void addNode(TTreeNode* parent, const ExportNode& node) {
        TTreeNode* added =
            user_.RootNode()->Owner().AddChild(parent, cut(node.text, TreeNodeTextLimit));
        added->SetImageIndex(node.image);
        added->SetSelectedIndex(node.selected);
        // The user base's record factory builds the payload type, so the Number field exists only
        // when it builds a TUserDocInfo.
        std::unique_ptr<TDocInfo> record = user_.GetRecordClass()();
        record->DocId = newIdOf(node.id).value_or(node.id);
        record->Date = node.date;
        if (auto* user = dynamic_cast<TUserDocInfo*>(record.get()))
            user->Number = cut(node.number, TUserDocInfo::NumberCapacity);
        added->SetObject(std::move(record));
        if (parent == user_.RootNode()) added_.push_back(added);
        if (node.kind == ExportNodeKind::Folder) ++result_.folders;
        if (node.kind == ExportNodeKind::Document) ++result_.documents;
        // Only documents carry a file, and each of them was given a new identifier by assignIds.
        if (!node.file.empty()) writeBody(node.file, *newIdOf(node.id));
        for (const ExportNode& child : node.children)
            addNode(added, child);
    }

    // Progress advances once per body written, towards the total counted in checkBodies.
    void writeBody(const std::string& file, int32_t newId) {
        std::vector<uint8_t> bytes = input_.ReadFile(file, MaxInflatedBodyBytes);
        if (isRtf(bytes)) {
            size_t renumbered = 0;
            const std::string text = RenumberDocumentLinks(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                [this](int32_t id) { return newIdOf(id); }, &renumbered);
            result_.linksRenumbered += renumbered;
            bytes.assign(text.begin(), text.end());
        }
        writeNewBody(newId, bytes);
        // Recorded before the progress call, so a cancel there also removes this body.
        written_.push_back(newId);
        ++done_;
        if (progress_ && !progress_(done_, total_)) throw Cancelled();
    }

    // The bodies of new identifiers are new files: nothing is replaced, so
    // they need not be written one by one through a synced temporary file.
    // They are synced all at once (syncBodies) before the tree that names them
    // is saved, so the saved tree never names a body that is not whole.
    void writeNewBody(int32_t id, const std::vector<uint8_t>& bytes) {
        const std::string path = user_.DocFilePath(id);
        const size_t slash = path.rfind('/');
        // A file already at the new identifier is replaced atomically instead of being written
        // directly.
        if (FileExists(path)) return WriteFileAtomic(path, bytes.data(), bytes.size());
        // Opened once, from the folder of the first new body; every body shares the user base's
        // body folder.
        if (!bodyFolder_) bodyFolder_.emplace(OutputFolder::Open(path.substr(0, slash)));
        bodyFolder_->WriteFile(path.substr(slash + 1), bytes);
    }

    void syncBodies() {
        if (bodyFolder_) bodyFolder_->Sync();
    }

    // Takes back the nodes and bodies of an import that did not finish; the
    // tree file was not written yet.
    void rollBack() {
        for (TTreeNode* node : added_)
            node->Owner().Delete(node);
        for (int32_t id : written_)
            ::unlink(user_.DocFilePath(id).c_str());
    }

    // The bookmarks of imported documents, with their folders; folders left empty are dropped.
    std::vector<ExportNode> keptBookmarks(const std::vector<ExportNode>& nodes) {
        std::vector<ExportNode> kept;
        for (const ExportNode& node : nodes) {
            ExportNode copy = node;
            copy.children = keptBookmarks(node.children);
            if (node.kind == ExportNodeKind::Bookmark) {
                const std::optional<int32_t> newId = newIdOf(node.id);
                if (!newId) continue;
                copy.id = *newId;
            } else if (copy.children.empty()) {
                continue;
            }
            kept.push_back(std::move(copy));
        }
        return kept;
    }

    // Everything kept goes under one new folder named folderName; nothing is added when nothing is
    // kept. SetModified comes before Flush so the flush writes the change.
    void addBookmarks(TBookBase& book, const std::vector<ExportNode>& nodes,
                      const std::string& folderName) {
        const std::vector<ExportNode> kept = keptBookmarks(nodes);
        if (kept.empty() || !book.RootNode()) return;
        ExportNode folder;
        folder.text = folderName;
        folder.image = image::Folder;
        folder.selected = image::FolderOpen;
        folder.children = kept;
        addBookmark(book, book.RootNode(), folder);
        book.SetModified();
        book.Flush();
    }

    // Nodes that are not bookmarks get DocId 0.
    void addBookmark(TBookBase& book, TTreeNode* parent, const ExportNode& node) {
        TTreeNode* added = parent->Owner().AddChild(parent, cut(node.text, TreeNodeTextLimit));
        added->SetImageIndex(node.image);
        added->SetSelectedIndex(node.selected);
        std::unique_ptr<TDocInfo> record = book.GetRecordClass()();
        record->DocId = node.kind == ExportNodeKind::Bookmark ? node.id : 0;
        added->SetObject(std::move(record));
        if (node.kind == ExportNodeKind::Bookmark) ++result_.bookmarks;
        for (const ExportNode& child : node.children)
            addBookmark(book, added, child);
    }

    TUserBase& user_;
    InputFolder input_;
    const TransferProgress& progress_;
    ImportResult result_;
    std::unordered_map<int32_t, int32_t> newIds_;
    std::vector<TTreeNode*> added_;
    std::vector<int32_t> written_;
    std::optional<OutputFolder> bodyFolder_;
    size_t done_ = 0, total_ = 0;
};

} // namespace

ExportResult ExportUserDocuments(TUserBase& user, TBookBase* bookmarks, const std::string& folder,
                                 const TransferProgress& progress) {
    if (!user.RootNode()) throw TransferError("the user base has no tree");
    // The output folder is created before anything is walked.
    const OutputFolder output = OutputFolder::Create(folder);
    return Exporter(user, progress).Run(bookmarks, output);
}

ImportResult ImportUserDocuments(TUserBase& user, TBookBase* bookmarks, const std::string& folder,
                                 const std::string& bookmarkFolder,
                                 const TransferProgress& progress) {
    if (!user.RootNode()) throw TransferError("the user base has no tree");
    return Importer(user, folder, progress).Run(bookmarks, bookmarkFolder);
}

} // namespace kvelo
