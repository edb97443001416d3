/*
 * Evaluates a search query over a list of bases and builds the numbered result folders of the
 * search tree. RunQuery drives a QueryRun: each criterion fills the partial list with what every
 * base finds, uniting over bases, and Commit either seeds the result with it or intersects the
 * two, while the validity check can subtract instead. After the first Commit the partial list is
 * restricted to the result, so later criteria collect only identifiers that can survive.
 * ListResults turns identifiers into sorted entries, and TSearchResults::AddFolder adds them under
 * a new folder. SearchableBases and FolderDocIds read the catalogue tree for the dialog.
 */
#include "bases/QueryEngine.h"

#include "bases/DocInfo.h"
#include "bases/KveloBases.h"
#include "bases/NodeKinds.h"
#include "bases/WordForms.h"
#include "platform/Cp1251.h"
#include "platform/TreeNodes.h"

#include <algorithm>
#include <cctype>

namespace kvelo {
namespace {

constexpr char SmallYo = '\xB8'; // "ё"
constexpr char SmallYe = '\xE5'; // "е"

// The two lists of a run: the result (once initialised) and the partial list
// that collects the answers of one criterion.
class QueryRun {
public:
    // Keeps a reference to the caller's vector, which must outlive the run.
    explicit QueryRun(const std::vector<TKveloBase*>& bases) : bases_(bases) {}

    TIdList& Partial() { return partial_; }
    bool Initialised() const { return initialised_; }

    // Calls `call` on each base in list order; every finder writes into the same partial list, so
    // one criterion's list is the union over all bases.
    template <typename Call> void EachBase(Call call) {
        for (TKveloBase* base : bases_)
            call(*base);
    }

    // Intersects the result with the partial list (or starts it), then empties the partial list.
    void Commit() {
        if (initialised_) {
            result_.RetainOnly(partial_);
        } else {
            // The first committed criterion becomes the result as it is, even when it is empty:
            // with refine set, that is the folder's identifiers.
            result_ = std::move(partial_);
            initialised_ = true;
        }
        ResetPartial();
    }

    // Drops the partial list's identifiers from the result, then empties the partial list.
    void Subtract() {
        result_.RemoveAll(partial_);
        ResetPartial();
    }

    TIdList TakeResult() {
        // Lifts the restriction to the result before the result is moved out.
        partial_.RestrictTo(nullptr);
        return std::move(result_);
    }

private:
    // Once the result exists, every later partial list is only intersected
    // with it or subtracted from it: identifiers outside it need not be kept.
    void ResetPartial() {
        partial_.Clear();
        partial_.RestrictTo(&result_);
    }

    const std::vector<TKveloBase*>& bases_;
    TIdList result_;
    TIdList partial_;
    bool initialised_ = false;
};

// One criterion from a code list. Every code is looked up in every base through the member `find`,
// all into one partial list, and a single Commit follows. For organ codes {3, 7}, a document of
// organ 3 or of organ 7 survives this step.
void RunCodes(QueryRun& run, const std::vector<int32_t>& codes,
              void (TKveloBase::*find)(int32_t, TIdList&)) {
    for (int32_t code : codes)
        run.EachBase([&](TKveloBase& base) { (base.*find)(code, run.Partial()); });
    run.Commit();
}

// Replaces only the first "ё". The word must hold one, since a failed find would give npos;
// RunWords calls this only when hasYo is set.
std::string WithFirstYoAsYe(std::string word) {
    word[word.find(SmallYo)] = SmallYe;
    return word;
}

// Adds the documents of the forms of `upper` that `base` holds.
void FindForms(TKveloBase& base, IWordForms& forms, const std::string& upper, bool titles,
               TIdList& ids) {
    // The stem depends on the base's language, and an empty stem means no forms are looked up. The
    // predicate lets the base keep only the keys that `forms` judges to be the same word as
    // `upper`.
    const uint8_t language = base.GetLanguage();
    const std::string stem = forms.Stem(upper, language);
    if (stem.empty()) return;
    base.FindWordForms(
        stem, [&](const std::string& key) { return forms.SameWord(upper, key, language); }, titles,
        ids);
}

// Each word is united over the bases (and, in Russian bases, over its form
// with "е" for "ё", and over its forms when asked); the words are intersected.
void RunWords(QueryRun& run, const std::string& text, bool whole, IWordForms* forms, bool titles,
              void (TKveloBase::*find)(const std::string&, TIdList&, bool)) {
    // Each word gets its own Commit, so the words of one field are intersected: "A B" finds only
    // documents that hold both.
    for (const std::string& word : SplitQueryWords(text)) {
        const bool hasYo = word.find(SmallYo) != std::string::npos;
        const std::string upper = AnsiUpperCase(word);
        run.EachBase([&](TKveloBase& base) {
            (base.*find)(upper, run.Partial(), whole);
            // The "е" spelling is searched only in bases of language 0; it goes into the same
            // partial list, so both spellings are united.
            if (hasYo && base.GetLanguage() == 0)
                (base.*find)(AnsiUpperCase(WithFirstYoAsYe(word)), run.Partial(), whole);
            if (forms) FindForms(base, *forms, upper, titles, run.Partial());
        });
        run.Commit();
    }
}

void RunNumber(QueryRun& run, const TQuery& query) {
    // Both lookups receive the upper-cased text, and byRegNumber chooses which one every base
    // runs.
    const std::string upper = AnsiUpperCase(query.number);
    run.EachBase([&](TKveloBase& base) {
        if (query.byRegNumber)
            base.FindByRegNumber(upper, run.Partial());
        else
            base.FindByNumber(upper, run.Partial());
    });
    run.Commit();
}

// Returns whether a date condition was applied; an incomplete one is dropped.
bool RunDate(QueryRun& run, const TQuery& query) {
    // An exact date searches the one-day range [from, from], while a period needs both ends. A
    // date of 0 counts as empty: a period with only `from` set returns false without touching the
    // run, and RunQuery then reports the condition as dropped.
    TDateTime from = query.from, to = query.to;
    if (query.date == TDateCondition::Exact) {
        if (from == 0) return false;
        to = from;
    } else if (from == 0 || to == 0) {
        return false;
    }
    run.EachBase([&](TKveloBase& base) { base.FindByDate(run.Partial(), from, to); });
    run.Commit();
    return true;
}

// Both conditions use each base's list of excluded documents. NotInForce intersects with that list
// and InForce subtracts it. Subtracting needs a result to subtract from, so when no criterion came
// first, all documents of all bases are committed beforehand. NotInForce commits that full list
// even when a result already exists.
void RunValidity(QueryRun& run, TValidity validity) {
    if (validity == TValidity::NotInForce || !run.Initialised()) {
        if (!run.Initialised()) {
            // Reserves room for every document of every base before listing them; a negative count
            // adds 0.
            size_t total = 0;
            run.EachBase(
                [&](TKveloBase& base) { total += size_t(std::max(0, base.GetDocCount())); });
            run.Partial().Reserve(total);
        }
        run.EachBase([&](TKveloBase& base) { base.ListAllDocs(run.Partial()); });
        run.Commit();
    }
    // The excluded documents of every base are collected into the partial list, which is
    // restricted to the result once a result exists.
    run.EachBase([&](TKveloBase& base) { base.ListExcluded(run.Partial()); });
    if (validity == TValidity::NotInForce)
        run.Commit();
    else
        run.Subtract();
}

} // namespace

// Criteria run in a fixed order: refine folder, organs, types, text, title, number, date,
// validity. Validity comes last because it may subtract from what the earlier criteria left.
TQueryResult RunQuery(const TQuery& query, const std::vector<TKveloBase*>& bases) {
    TQueryResult outcome;
    QueryRun run(bases);
    // With refine set, the folder's identifiers seed the result and every later criterion only
    // narrows them; an empty refineIds gives an empty result.
    if (query.refine) {
        for (int32_t id : query.refineIds)
            run.Partial().Add(id);
        run.Commit();
    }
    if (!query.organCodes.empty()) {
        outcome.criterionGiven = true;
        RunCodes(run, query.organCodes, &TKveloBase::FindByOrgan);
    }
    if (!query.typeCodes.empty()) {
        outcome.criterionGiven = true;
        RunCodes(run, query.typeCodes, &TKveloBase::FindByType);
    }
    if (!query.text.empty()) {
        outcome.criterionGiven = true;
        RunWords(run, query.text, query.textWhole, query.forms, false, &TKveloBase::FindTextWords);
    }
    if (!query.title.empty()) {
        outcome.criterionGiven = true;
        RunWords(run, query.title, query.titleWhole, query.forms, true,
                 &TKveloBase::FindTitleWords);
    }
    if (!query.number.empty()) {
        outcome.criterionGiven = true;
        RunNumber(run, query);
    }
    // A date condition that RunDate drops does not count as a given criterion. With nothing else
    // set, an empty result then reads "noReqizit".
    if (query.date != TDateCondition::Any) {
        if (RunDate(run, query))
            outcome.criterionGiven = true;
        else
            outcome.dateDropped = true;
    }
    if (query.validity != TValidity::All) {
        outcome.criterionGiven = true;
        RunValidity(run, query.validity);
    }
    outcome.ids = run.TakeResult();
    return outcome;
}

// Only 0x20 separates words, so tabs stay inside a word. "  a  b " gives {"a", "b"}, and an
// all-blank text gives no words.
std::vector<std::string> SplitQueryWords(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

const char* EmptyResultKey(const TQueryResult& result) {
    return result.criterionGiven ? "noFind" : "noReqizit";
}

// Copies `pattern` one character at a time. A "%" that starts no integer conversion, or any
// conversion after the first one substituted, is copied as a plain "%" and scanning goes on at the
// next character, so its flags and letter come out unchanged. Flags and width are consumed but not
// applied: with value 3, "Search %5d (%s) %d" gives "Search 3 (%s) %d". A "%" at the very end is
// copied as it is.
std::string FormatCount(const std::string& pattern, long long value) {
    std::string out;
    bool substituted = false;
    size_t i = 0;
    while (i < pattern.size()) {
        if (pattern[i] != '%') {
            out += pattern[i++];
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // Flags, width and length before the conversion letter.
        size_t j = i + 1;
        while (j < pattern.size() &&
               (std::isdigit(static_cast<unsigned char>(pattern[j])) ||
                std::string_view("-+ #.lh").find(pattern[j]) != std::string_view::npos))
            ++j;
        const bool integer = j < pattern.size() &&
                             std::string_view("diu").find(pattern[j]) != std::string_view::npos;
        if (integer && !substituted) {
            out += std::to_string(value);
            substituted = true;
            i = j + 1;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

// --- result folders ------------------------------------------------------------

namespace {

// The tree's compare rule (CompareNodes) for documents.
bool ListedBefore(const TResultEntry& a, const TResultEntry& b) {
    // Later dates sort first; equal dates compare the titles byte by byte.
    if (a.date > b.date) return true;
    if (a.date < b.date) return false;
    return a.title < b.title;
}

} // namespace

std::vector<TResultEntry> ListResults(TKveloBases& catalogue, const TIdList& ids,
                                      const TIdList& excluded) {
    std::vector<TResultEntry> entries;
    entries.reserve(ids.Count());
    for (int32_t id : ids) {
        // Identifiers that the catalogue cannot select get no entry.
        if (!catalogue.SelectDoc(id)) continue;
        std::string title = catalogue.GetTitle();
        // Titles are cut before sorting, so ties are broken on the cut titles.
        if (title.size() > TSearchResults::MaxTitleBytes)
            title.resize(TSearchResults::MaxTitleBytes);
        entries.push_back({catalogue.GetDate(), std::move(title), id, excluded.Contains(id)});
    }
    // Stable, as SortChildren is: the sort keys are read once, not per comparison.
    std::stable_sort(entries.begin(), entries.end(), ListedBefore);
    return entries;
}

// The counter grows before the folder is named, so the first folder shows 1 in its pattern. The
// folder's record is an empty TDocInfo. Each document node's record carries the identifier and
// date, and the node's text carries the title.
TTreeNode* TSearchResults::AddFolder(TKveloBases& catalogue, const TIdList& ids,
                                     const TIdList& excluded, const std::string& folderPattern) {
    std::vector<TResultEntry> entries = ListResults(catalogue, ids, excluded);
    ++counter_;
    // Collapses the existing folders, so only the new one ends up expanded.
    for (int i = 0; i < root_->Count(); ++i)
        root_->Item(i)->Collapse();
    TTreeNodes& tree = root_->Owner();
    // All additions happen between BeginUpdate and EndUpdate; children are appended in the sorted
    // order of `entries`.
    tree.BeginUpdate();
    TTreeNode* folder = tree.AddChild(root_, FormatCount(folderPattern, counter_));
    folder->SetImageIndex(image::Folder);
    folder->SetSelectedIndex(image::FolderOpen);
    folder->SetObject(TDocInfo::New());
    for (TResultEntry& entry : entries) {
        auto record = TDocInfo::New();
        record->DocId = entry.id;
        record->Date = entry.date;
        // The title is moved out here; after this only entry.excluded is read.
        TTreeNode* node = tree.AddChild(folder, std::move(entry.title));
        const int image = entry.excluded ? image::Excluded : image::Document;
        node->SetImageIndex(image);
        node->SetSelectedIndex(image);
        node->SetObject(std::move(record));
    }
    folder->Expand();
    tree.EndUpdate();
    return folder;
}

void TSearchResults::Clear() {
    while (root_->HasChildren())
        root_->Owner().Delete(root_->GetLastChild());
}

// A group contributes each member that has a root node, named by that root's text, in member
// order. A child whose owner is not a group is listed under the child's own text, and a child with
// no owner is skipped.
TBaseNameList SearchableBases(TKveloBases& catalogue) {
    TBaseNameList entries;
    TTreeNode* root = catalogue.RootNode();
    for (int i = 0; root && i < root->Count(); ++i) {
        TTreeNode* child = root->Item(i);
        TKveloBase* owner = catalogue.FindOwner(child, -1);
        if (auto* group = dynamic_cast<TKveloBases*>(owner)) {
            for (const auto& member : group->Members())
                if (member->RootNode())
                    entries.push_back({member->RootNode()->Text(), member.get()});
        } else if (owner) {
            entries.push_back({child->Text(), owner});
        }
    }
    return entries;
}

// A null folder gives no identifiers; each child's identifier comes from GetNum.
std::vector<int32_t> FolderDocIds(TKveloBases& catalogue, TTreeNode* folder) {
    std::vector<int32_t> ids;
    for (int i = 0; folder && i < folder->Count(); ++i)
        ids.push_back(GetNum(catalogue, folder->Item(i)));
    return ids;
}

} // namespace kvelo
