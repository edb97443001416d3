/*
 * Assembles the catalogue. Process settings become CatalogueOptions, and from these the options
 * every base is opened with. The constructor makes the collection's root, hooks expansion on the
 * four trees, then adds members in a fixed sequence. Each file is opened inside a guard that
 * records a failure in skipped_ instead of stopping the build, while out-of-memory is always
 * rethrown. BaseFiles flattens a collection, groups included, into its base files.
 */
#include "bases/Catalogue.h"

#include "bases/BookBase.h"
#include "bases/DataFolder.h"
#include "bases/FindBase.h"
#include "bases/LangBase.h"
#include "bases/NodeKinds.h"
#include "bases/UserBase.h"
#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"

#include <charconv>
#include <filesystem>
#include <new>
#include <system_error>

namespace kvelo {
namespace {

const char* const DictionaryFileName = "Словарь.trm"; // UTF-8, as on disk
const char* const TermRootText = "Kvelo";
const char* const DataInfoFileName = "Инфо.ini"; // UTF-8, as on disk
const char* const DefaultGroupExtension = ".kvl";

// The whole text must be a decimal from 0 to 65535: "513" gives 513, while "", "12a", "-1" and
// "70000" give nothing.
std::optional<uint16_t> ParseKey(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty() || value > 0xFFFF) return std::nullopt;
    return static_cast<uint16_t>(value);
}

// The error_code overload makes a missing or inaccessible path give false instead of throwing.
bool IsRegularFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

CatalogueOptions CatalogueOptionsFromSettings() {
    Settings& settings = AppSettings();
    CatalogueOptions options;
    options.dataDir = settings.DataDir;
    options.programDir = settings.ProgramDir;
    options.userDir = settings.UserDir;
    // True only when a user folder is set and it is the program folder itself.
    options.userProgramRange = !settings.UserDir.empty() && settings.UserDir == settings.ProgramDir;
    options.settingsFile = settings.SettingsFile.get();
    // The lambda reads LanguageIndex at each call, so a language change made after construction is
    // seen.
    options.interfaceLanguage = [] { return AppSettings().LanguageIndex; };
    options.messages = [](std::string_view key) { return kvLoadStr(key); };
    return options;
}

CompanionKeyProvider CompanionKeysFrom(const TIniFile* settingsFile) {
    // The file is read at each call, and the companion name is converted to code page 1251 before
    // the lookup. A null settings file gives no key.
    return [settingsFile](const std::string& companionFileName) -> std::optional<uint16_t> {
        if (!settingsFile) return std::nullopt;
        return ParseKey(
            settingsFile->ReadString("CompanionKeys", cp1251::fromUtf8(companionFileName), ""));
    };
}

// baseOptions_ is filled before any base is opened, since every TryAddBase call is passed it or a
// copy of it.
Catalogue::Catalogue(CatalogueOptions options) : options_(std::move(options)) {
    baseOptions_.programDir = options_.programDir;
    baseOptions_.companionKey = CompanionKeysFrom(options_.settingsFile);
    baseOptions_.maxBodyBytes = options_.maxBodyBytes;
    baseOptions_.restoreCompanions = options_.restoreCompanions;
    baseOptions_.interfaceLanguage = options_.interfaceLanguage;
    baseOptions_.messages = options_.messages;

    // An unnamed node of TreeBase with an empty payload, on which the collection is built.
    TTreeNode* root = TreeBase.AddChild(nullptr, std::string());
    root->SetObject(TDocInfo::New());
    bases_ = std::make_unique<TKveloBases>(root, options_.messages);
    for (TTreeNodes* tree : {&TreeBase, &TreeTerm, &TreeQuery, &TreeBook})
        HookExpansion(*tree);

    // Members are added in the order these calls run, so reordering them changes which base is
    // tried first.
    AddMainBase();
    AddLanguageGroups();
    AddSupplementaryBases();
    AddTermBases();
    AddUserBase();
    AddSearchResults();
    AddBookmarks();
    ExpandRoots();
}

// The handlers capture this and call into bases_, so they are cleared before the collection goes,
// and no tree event during teardown reaches it.
Catalogue::~Catalogue() {
    for (TTreeNodes* tree : {&TreeBase, &TreeTerm, &TreeQuery, &TreeBook}) {
        tree->OnExpanding = nullptr;
        tree->OnCollapsing = nullptr;
    }
    bases_.reset();
}

TBase* Catalogue::TryAddBase(const std::string& fileName, TTreeNode* parent, TKveloBases& into,
                             const BaseOpenOptions& options) {
    try {
        // A file can fail in two ways: the base refuses it (Opened is false and Refusal gives the
        // reason) or its constructor throws. Both are recorded as skipped.
        auto base = std::make_unique<TBase>(JoinPath(options_.dataDir, fileName), parent, options);
        if (!base->Opened()) {
            skipped_.push_back({fileName, base->Refusal()});
            return nullptr;
        }
        TBase* added = base.get();
        into.AddBase(std::move(base));
        return added;
    } catch (const std::bad_alloc&) {
        // Only failures other than running out of memory count as a bad file.
        throw;
    } catch (const std::exception& e) {
        skipped_.push_back({fileName, e.what()}); // a bad file never stops the catalogue
        return nullptr;
    }
}

// The first ".phb" that opens is the main base: an empty or damaged file
// earlier in the order must not hide it.
void Catalogue::AddMainBase() {
    // The first file the base accepts ends the search.
    for (const std::string& name : ListFilesEndingWith(options_.dataDir, ".phb"))
        if (TryAddBase(name, Root(), *bases_, baseOptions_)) return;
}

void Catalogue::AddLanguageGroups() {
    if (!options_.settingsFile) return;
    // Each key is one group; its extension value defaults to ".kvl" and is converted from code
    // page 1251. A group with no root node is discarded.
    for (const std::string& key : options_.settingsFile->ReadSection("LangBases")) {
        try {
            const std::string extension =
                options_.settingsFile->ReadString("LangBases", key, DefaultGroupExtension);
            auto group = std::make_unique<TLangBASE>(key, cp1251::toUtf8(extension), Root(),
                                                     options_.dataDir, baseOptions_);
            if (group->RootNode()) bases_->AddBase(std::move(group));
        } catch (const std::bad_alloc&) {
            throw; // out of memory is no bad file
        } catch (const std::exception&) {
            // The group is left out.
        }
    }
}

void Catalogue::AddSupplementaryBases() {
    // Every file is tried; only the ones that were accepted get an icon.
    for (const std::string& name : ListFilesEndingWith(options_.dataDir, ".buk")) {
        if (TBase* base = TryAddBase(name, Root(), *bases_, baseOptions_))
            AttachBaseIcon(*base, name);
    }
}

// "ReclBases" of "Инфо.ini": key = the file name without ".buk", value = a
// bitmap in the DATA folder.
void Catalogue::AttachBaseIcon(TBase& base, const std::string& fileName) {
    try {
        const TIniFile info(JoinPath(options_.dataDir, DataInfoFileName));
        // The last four characters (".buk") are cut off: "Law.buk" gives the key "Law", in code
        // page 1251 for the lookup.
        const std::string key = cp1251::fromUtf8(fileName.substr(0, fileName.size() - 4));
        const std::string bitmap = info.ReadString("ReclBases", key, "");
        if (bitmap.empty()) return;
        const std::string path = JoinPath(options_.dataDir, cp1251::toUtf8(bitmap));
        // The icon path is set even without addBaseIcon; the node images change only when the
        // callback accepts the bitmap.
        if (!IsRegularFile(path)) return;
        base.SetIconPath(path);
        if (!options_.addBaseIcon) return;
        if (const std::optional<int> index = options_.addBaseIcon(path)) {
            base.RootNode()->SetImageIndex(*index);
            base.RootNode()->SetSelectedIndex(*index);
            base.RootNode()->SetOverlayIndex(image::Supplementary);
        }
    } catch (const std::bad_alloc&) {
        throw; // out of memory is no bad file
    } catch (const std::exception&) {
        // The base keeps its ordinary image.
    }
}

void Catalogue::AddTermBases() {
    // Without the dictionary no term root is made and termPresent_ stays false.
    if (!IsRegularFile(JoinPath(options_.dataDir, DictionaryFileName))) return;
    try {
        TTreeNode* termRoot = TreeTerm.AddChild(nullptr, TermRootText);
        termRoot->SetObject(TDocInfo::New());
        // Set before opening and cleared again if the dictionary is refused or anything throws.
        termPresent_ = true;
        BaseOpenOptions termOptions = baseOptions_;
        // A copy, so collatedFolders applies only to the term bases.
        termOptions.collatedFolders = true;
        if (!TryAddBase(DictionaryFileName, termRoot, *bases_, termOptions)) {
            termPresent_ = false;
            return;
        }
        for (const std::string& name : ListFilesEndingWith(options_.dataDir, ".trm"))
            if (name != DictionaryFileName) TryAddBase(name, termRoot, *bases_, termOptions);
        termRoot->SetImageIndex(image::CatalogueRoot);
        termRoot->SetSelectedIndex(image::CatalogueRoot);
        termRoot->Expand();
        if (TTreeNode* first = termRoot->GetFirstChild()) first->Expand();
    } catch (const std::bad_alloc&) {
        throw; // out of memory is no bad file
    } catch (const std::exception&) {
        termPresent_ = false;
    }
}

void Catalogue::AddUserBase() {
    // Without a user folder userBase_ stays null.
    if (options_.userDir.empty()) return;
    auto base = std::make_unique<TUserBase>(options_.userDir, Root(),
                                            MessageText(options_.messages, "usrBase"),
                                            options_.userProgramRange, options_.messages,
                                            options_.userReadOnly);
    base->SetPrompts(options_.prompts);
    userBase_ = static_cast<TUserBase*>(bases_->AddBase(std::move(base)));
}

void Catalogue::AddBookmarks() {
    if (options_.userDir.empty()) return;
    bookBase_ = static_cast<TBookBase*>(bases_->AddBase(
        std::make_unique<TBookBase>(TreeBook, options_.userDir, options_.messages)));
}

void Catalogue::AddSearchResults() {
    // Added whether or not a user folder exists, so findBase_ is never null after construction.
    findBase_ = static_cast<TFindBase*>(bases_->AddBase(std::make_unique<TFindBase>(TreeQuery, options_.messages)));
}

void Catalogue::HookExpansion(TTreeNodes& tree) {
    // Expanding or collapsing any node first lets its base read the folder.
    auto readFolder = [this](TTreeNode* node) {
        // The same reading runs on both expanding and collapsing.
        bases_->ExpandNode(node);
        return true;
    };
    tree.OnExpanding = readFolder;
    tree.OnCollapsing = readFolder;
}

void Catalogue::ExpandRoots() {
    Root()->Expand();
}

// Groups are flattened depth first: [main, group{a, b}, x.buk] gives [main, a, b, x.buk]. A member
// that is neither a base nor a group contributes nothing.
std::vector<TBase*> BaseFiles(const TKveloBases& collection) {
    std::vector<TBase*> files;
    for (const auto& member : collection.Members()) {
        if (auto* base = dynamic_cast<TBase*>(member.get())) {
            files.push_back(base);
        } else if (auto* group = dynamic_cast<TKveloBases*>(member.get())) {
            const std::vector<TBase*> inner = BaseFiles(*group);
            files.insert(files.end(), inner.begin(), inner.end());
        }
    }
    return files;
}

} // namespace kvelo
