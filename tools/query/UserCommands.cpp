// kvelo-query user and bookmarks: the user's own tree and bookmarks,
// printed, exported to a folder of plain files, or imported from one.
#include "QueryCommands.h"

#include "bases/BookBase.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"
#include "bases/UserExport.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "platform/TreeNodes.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iostream>
#include <ostream>

namespace kvelo::query {
namespace {

// Keys keep the order in which they are set, as in the output of `tree`.
using json = nlohmann::ordered_json;

// A date of 0 prints as "-".
std::string dateText(TDateTime date) {
    return date == 0 ? "-" : DateToStr(date);
}

// The node as `tree --json` shows it, with the number and date of a document.
json nodeJson(const TTreeNode& node) {
    json j = {{"text", cp1251::toUtf8(node.Text())},
              {"image", node.ImageIndex()},
              {"selected", node.SelectedIndex()}};
    // Id and date appear only for document nodes that have a record, and the number only when that
    // record is a TUserDocInfo. Unlike the tree command, no placeholder check is made: every child
    // is written.
    const TDocInfo* record = NodeRecord(&node);
    if (IsDocument(&node) && record) {
        j["id"] = record->DocId;
        if (const auto* user = dynamic_cast<const TUserDocInfo*>(record))
            j["number"] = cp1251::toUtf8(user->Number);
        j["date"] = dateText(record->Date);
    }
    json children = json::array();
    for (int i = 0; i < node.Count(); ++i)
        children.push_back(nodeJson(*node.Item(i)));
    if (!children.empty() || IsFolder(&node)) j["children"] = std::move(children);
    return j;
}

// In text form the number is shown only when it is non-empty and the date only when it is
// non-zero.
void printNodeText(const TTreeNode& node, int depth, std::ostream& out) {
    out << std::string(size_t(depth) * 2, ' ') << cp1251::toUtf8(node.Text()) << "  ["
        << node.ImageIndex() << "/" << node.SelectedIndex() << "]";
    const TDocInfo* record = NodeRecord(&node);
    if (IsDocument(&node) && record) {
        out << "  #" << record->DocId;
        const auto* user = dynamic_cast<const TUserDocInfo*>(record);
        if (user && !user->Number.empty()) out << "  N " << cp1251::toUtf8(user->Number);
        if (record->Date != 0) out << "  " << DateToStr(record->Date);
    }
    out << '\n';
    for (int i = 0; i < node.Count(); ++i)
        printNodeText(*node.Item(i), depth + 1, out);
}

void printTree(const TTreeNode& root, bool asJson, std::ostream& out) {
    // error_handler_t::replace swaps invalid UTF-8 in a name for U+FFFD, where the default handler
    // would throw while dumping.
    if (asJson)
        out << nodeJson(root).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    else
        printNodeText(root, 0, out);
}

// No arguments select text output and a lone "--json" selects JSON; anything else fails, naming
// the first argument.
bool onlyJsonFlag(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    if (args.size() == 1 && args.front() == "--json") return true;
    throw QueryError("unknown argument: " + args.front());
}

// Fails both when the catalogue has no user base and when that base has no root node.
TUserBase& userBaseOf(Catalogue& catalogue) {
    TUserBase* user = catalogue.UserBase();
    if (!user || !user->RootNode()) throw QueryError("there is no user folder");
    return *user;
}

// The one folder argument of `user export` / `user import`.
const std::string& folderArgument(const std::vector<std::string>& args) {
    // args[0] is "export" or "import", so exactly one folder must follow it.
    if (args.size() != 2) throw QueryError("user " + args.front() + " needs one folder");
    return args[1];
}

// The name of the folder `path` names ("." and ".." included), for the
// bookmark folder of an import.
std::string folderName(const std::string& path) {
    // weakly_canonical turns "." or ".." into the real folder name, e.g. "." inside /home/x/notes
    // gives "notes". If it fails, the path as given is used, and a path with no file name part,
    // such as "/", is used whole.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::weakly_canonical(path, error);
    const std::string name = (error ? std::filesystem::path(path) : full).filename().string();
    return name.empty() ? path : name;
}

void runExport(CommandContext& context) {
    const std::string& folder = folderArgument(context.args);
    const ExportResult result =
        ExportUserDocuments(userBaseOf(context.catalogue), context.catalogue.BookBase(), folder);
    // Problems go to stderr one per line and do not stop the summary, which goes to stdout.
    for (const std::string& problem : result.problems)
        std::cerr << "kvelo-query: " << problem << '\n';
    context.out << "exported " << result.documents << " documents, " << result.folders
                << " folders, " << result.bookmarks << " bookmarks to " << folder << '\n';
}

void runImport(CommandContext& context) {
    const std::string& folder = folderArgument(context.args);
    TUserBase& user = userBaseOf(context.catalogue);
    // Read before the import, so the summary reports the id the user base would hand out next at
    // that moment.
    const int32_t firstId = user.NextId();
    const ImportResult result = ImportUserDocuments(user, context.catalogue.BookBase(), folder,
                                                    cp1251::fromUtf8(folderName(folder)));
    context.out << "imported " << result.documents << " documents";
    if (result.documents > 0) context.out << " (ids from " << firstId << ")";
    context.out << ", " << result.folders << " folders, " << result.bookmarks << " bookmarks, "
                << result.linksRenumbered << " links renumbered\n";
}

} // namespace

void RunUser(CommandContext& context) {
    const std::vector<std::string>& args = context.args;
    // export and import are recognised only as the first argument; anything else goes to the tree
    // printout and its flag check.
    if (!args.empty() && args.front() == "export") return runExport(context);
    if (!args.empty() && args.front() == "import") return runImport(context);
    const bool asJson = onlyJsonFlag(args);
    printTree(*userBaseOf(context.catalogue).RootNode(), asJson, context.out);
}

void RunBookmarks(CommandContext& context) {
    const bool asJson = onlyJsonFlag(context.args);
    TBookBase* book = context.catalogue.BookBase();
    // Same message as for a missing user base, since the bookmarks are reported as part of the
    // user folder.
    if (!book || !book->RootNode()) throw QueryError("there is no user folder");
    printTree(*book->RootNode(), asJson, context.out);
}

} // namespace kvelo::query
