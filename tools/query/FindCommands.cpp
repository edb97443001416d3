// kvelo-query find, types and organs: the global search and its name lists,
// with the search dialog's semantics, headless.
#include "QueryCommands.h"

#include "bases/Base.h"
#include "bases/Catalogue.h"
#include "bases/QueryEngine.h"
#include "bases/WordForms.h"
#include "platform/Cp1251.h"
#include "platform/DateTime.h"
#include "settings/Settings.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <ostream>

namespace kvelo::query {
namespace {

using json = nlohmann::ordered_json;

// The parsed command line: the query handed to RunQuery, the base files that limit the search, and
// the output format.
struct FindArgs {
    TQuery query;
    std::vector<std::string> baseFiles; // empty: every base
    bool json = false;
};

// The argument after option `args[i]`, advancing i.
const std::string& valueOf(const std::vector<std::string>& args, size_t& i) {
    // Leaves i on the value, so the caller's loop increment moves past it; an option given as the
    // last argument fails here instead of reading past the end.
    if (i + 1 >= args.size()) throw QueryError(args[i] + " needs a value");
    return args[++i];
}

// Only whole decimal text in 0..65535 passes. std::stol throws on non-numeric or too-large text,
// and that case ends in the same QueryError: "12x" stops with used 2 ≠ 3, and "-1" parses but
// fails the range check.
int32_t codeOf(const std::string& text) {
    try {
        size_t used = 0;
        const long value = std::stol(text, &used);
        if (used == text.size() && value >= 0 && value <= 0xFFFF) return int32_t(value);
    } catch (const std::exception&) {
    }
    throw QueryError("not a code (0..65535): " + text);
}

// StrToDate reports text it cannot read as an empty optional, which becomes a QueryError here.
TDateTime dateOf(const std::string& text) {
    const auto date = StrToDate(text);
    if (!date) throw QueryError("not a date (DD.MM.YYYY): " + text);
    return *date;
}

// At least one character must follow "--", so a bare "--" or a value such as "-5" counts as a
// value, not an option.
bool isOption(const std::string& arg) {
    return arg.size() > 2 && arg.compare(0, 2, "--") == 0;
}

// Options may come in any order. A repeated --title, --text or --number replaces the earlier
// value, while --type, --organ and --base add to lists.
FindArgs parseFind(const std::vector<std::string>& args) {
    FindArgs out;
    TQuery& q = out.query;
    // --whole applies to the word field given last before it.
    bool* lastWhole = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Both options fill the same field, so the last of them also decides whether the number is
        // matched as a registration number.
        if (arg == "--number" || arg == "--regnumber") {
            q.number = cp1251::fromUtf8(valueOf(args, i));
            q.byRegNumber = arg == "--regnumber";
        } else if (arg == "--type") {
            q.typeCodes.push_back(codeOf(valueOf(args, i)));
        } else if (arg == "--organ") {
            q.organCodes.push_back(codeOf(valueOf(args, i)));
        } else if (arg == "--title") {
            q.title = cp1251::fromUtf8(valueOf(args, i));
            lastWhole = &q.titleWhole;
        } else if (arg == "--text") {
            q.text = cp1251::fromUtf8(valueOf(args, i));
            lastWhole = &q.textWhole;
        } else if (arg == "--whole") {
            // "--title a --text b --whole" marks only the text as whole, and "--whole --title a"
            // is refused because nothing precedes it.
            if (!lastWhole) throw QueryError("--whole follows --title or --text");
            *lastWhole = true;
        } else if (arg == "--date") {
            // One date asks for an exact match. A second date makes a period, and it is taken only
            // when the next argument is not an option: "--date 01.01.2000 31.12.2000" gives
            // Period, while "--date 01.01.2000 --json" stays Exact.
            q.from = dateOf(valueOf(args, i));
            q.date = TDateCondition::Exact;
            if (i + 1 < args.size() && !isOption(args[i + 1])) {
                q.to = dateOf(args[++i]);
                q.date = TDateCondition::Period;
            }
        } else if (arg == "--forms") {
            q.forms = &DefaultWordForms();
        } else if (arg == "--valid") {
            q.validity = TValidity::InForce;
        } else if (arg == "--invalid") {
            q.validity = TValidity::NotInForce;
        } else if (arg == "--base") {
            out.baseFiles.push_back(valueOf(args, i));
        } else if (arg == "--json") {
            out.json = true;
        } else {
            throw QueryError("unknown argument: " + arg);
        }
    }
    return out;
}

// Only '/' is treated as a separator.
std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dialog's base list, or the entries whose file is named in `files`.
std::vector<TKveloBase*> chosenBases(TKveloBases& catalogue,
                                     const std::vector<std::string>& files) {
    // With no --base, every entry of the dialog's list is searched. Otherwise an entry is kept
    // when it is a base file whose full path or bare file name equals one of the wanted names;
    // entries that are not TBase files are skipped.
    std::vector<TKveloBase*> bases;
    for (const TBaseName& entry : SearchableBases(catalogue)) {
        if (files.empty()) {
            bases.push_back(entry.base);
            continue;
        }
        auto* file = dynamic_cast<TBase*>(entry.base);
        if (!file) continue;
        for (const std::string& wanted : files)
            if (wanted == file->FileName() || wanted == fileNameOf(file->FileName())) {
                bases.push_back(entry.base);
                break;
            }
    }
    // The check compares counts: two --base options of which only one matches a base give 1 < 2
    // and fail.
    if (bases.size() < files.size()) throw QueryError("a --base names no base of the catalogue");
    return bases;
}

// The result list as lines of "id TAB date TAB title", or as the JSON array
// json::dump(2) would write; written a buffer of about OutputChunk bytes at
// a time, so a long list costs neither a write per line nor a copy of the
// whole output.
void printResults(const std::vector<TResultEntry>& entries, bool asJson, std::ostream& out) {
    // A flush happens only after a whole entry has been appended, so a chunk can exceed 1 MiB by
    // up to one entry.
    constexpr size_t OutputChunk = 1 << 20;
    std::string text;
    auto flush = [&] {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    };
    // An empty list becomes "[]" followed by the newline added at the end. Otherwise "[" opens the
    // array, each entry starts on its own line with a comma before all but the first, and "\n]\n"
    // closes it.
    if (asJson) text += entries.empty() ? "[]" : "[";
    for (const TResultEntry& entry : entries) {
        const std::string id = std::to_string(entry.id);
        const std::string date = entry.date == 0 ? "-" : DateToStr(entry.date);
        const std::string title = cp1251::toUtf8(entry.title);
        if (asJson) {
            // The first entry is recognised by comparing its address with that of front().
            text += &entry == &entries.front() ? "\n  {\n    \"id\": " : ",\n  {\n    \"id\": ";
            text += id;
            // Dumping a one-string json value yields the quoted and escaped literal.
            text += ",\n    \"date\": " + json(date).dump();
            text += ",\n    \"title\": " + json(title).dump();
            text += entry.excluded ? ",\n    \"excluded\": true\n  }"
                                   : ",\n    \"excluded\": false\n  }";
        } else {
            text += id + '\t' + date + '\t' + title + '\n';
        }
        if (text.size() >= OutputChunk) flush();
    }
    if (asJson) text += entries.empty() ? "\n" : "\n]\n";
    // Writes whatever is left in the buffer, including the closing bracket.
    flush();
}

// One "code TAB name" line per item, with the name converted from code page 1251.
void printNames(const TCodeNameList& names, std::ostream& out) {
    for (const TCodeNameList::Item& item : names.Items())
        out << item.code << '\t' << cp1251::toUtf8(item.name) << '\n';
}

} // namespace

// An empty result prints the message for its reason on stderr. In JSON mode stdout still gets
// "[]", so the output can always be parsed; in text mode stdout stays empty.
void RunFind(CommandContext& context) {
    const FindArgs args = parseFind(context.args);
    TKveloBases& catalogue = context.catalogue.Bases();
    const TQueryResult result = RunQuery(args.query, chosenBases(catalogue, args.baseFiles));
    if (result.ids.Empty()) {
        std::cerr << cp1251::toUtf8(kvLoadStr(EmptyResultKey(result))) << '\n';
        if (args.json) context.out << "[]\n";
        return;
    }
    TIdList excluded;
    excluded.RestrictTo(&result.ids); // only found documents are asked about
    catalogue.ListExcluded(excluded);
    printResults(ListResults(catalogue, result.ids, excluded), args.json, context.out);
}

// The command takes no arguments; the first one given is named in the error.
void RunTypes(CommandContext& context) {
    if (!context.args.empty()) throw QueryError("unknown argument: " + context.args.front());
    TCodeNameList names;
    context.catalogue.Bases().ListDocTypes(names);
    printNames(names, context.out);
}

void RunOrgans(CommandContext& context) {
    if (!context.args.empty()) throw QueryError("unknown argument: " + context.args.front());
    TCodeNameList names;
    context.catalogue.Bases().ListOrgans(names);
    printNames(names, context.out);
}

} // namespace kvelo::query
