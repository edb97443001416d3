// libFuzzer target of INI files and the language file lookup: the input is
// the program's language file. Every form section goes through the form
// localization, every message text through its lookup; every key the file
// lists must read back the value listed; and a value written back must read
// back while every other value stays as it was. A crash, a hang or a
// disagreement is a finding.
#include "FuzzInput.h"

#include "platform/Cp1251.h"
#include "platform/IniFile.h"
#include "settings/Localization.h"
#include "settings/Settings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using kvelo::TIniFile;

// The default of every checking ReadString. An absent key reads back as this text, and its leading
// control byte sets it apart from the ordinary values a listing holds.
const std::string Missing = "\x01missing";
// Set once in LLVMFuzzerInitialize to the language file the settings load. Each input is written
// there, and CheckWriteBack writes to it again.
std::string languagePath;

struct SectionValues {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
};

// Prints what disagreed, with its section and key, then aborts so libFuzzer records the input as a
// crash. The key is empty for checks about a whole section.
void Check(bool ok, const char* what, const std::string& section, const std::string& key) {
    if (ok) return;
    std::fprintf(stderr, "%s: [%s] %s\n", what, section.c_str(), key.c_str());
    std::abort();
}

// Upper-cases ASCII letters only and leaves every other byte as it is. "Strings" becomes
// "STRINGS", while bytes above 0x7F stay, so the case check asks for no more than ASCII case
// folding.
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Records every section with its listed pairs before any write, so the checks compare against the
// file as the input gave it.
std::vector<SectionValues> Snapshot(const TIniFile& ini) {
    std::vector<SectionValues> sections;
    for (const std::string& name : ini.ReadSections())
        sections.push_back({name, ini.ReadSectionValues(name)});
    return sections;
}

// What the listings say is what the lookups answer, whatever the case of the names.
void CheckLookups(const TIniFile& ini, const std::vector<SectionValues>& sections) {
    for (const auto& [section, values] : sections) {
        Check(ini.SectionExists(section), "listed section missing", section, "");
        const std::vector<std::string> keys = ini.ReadSection(section);
        // ReadSection and ReadSectionValues must list the same keys in the same order, which the
        // index loop below relies on.
        Check(keys.size() == values.size(), "key listings differ", section, "");
        for (size_t i = 0; i < values.size(); ++i) {
            const auto& [key, value] = values[i];
            Check(keys[i] == key, "key listings differ", section, key);
            Check(ini.ValueExists(section, key), "listed key missing", section, key);
            Check(ini.ReadString(section, key, Missing) == value, "listed value differs", section,
                  key);
            // Upper-casing both names must find the same value, e.g. key msg in [Strings] must
            // also read back as MSG in [STRINGS].
            Check(ini.ReadString(AsciiUpper(section), AsciiUpper(key), Missing) == value,
                  "lookup depends on case", section, key);
        }
    }
}

// Starts with a non-empty caption and hint, so Localize has values to replace.
class AnyComponent : public kvelo::ILocalizableComponent {
public:
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& text) override { caption_ = text; }
    std::string Hint() const override { return hint_; }
    void SetHint(const std::string& text) override { hint_ = text; }

private:
    std::string caption_ = "caption", hint_ = "hint";
};

// A form that has a component of every name.
class AnyForm : public kvelo::ILocalizableForm {
public:
    explicit AnyForm(std::string name) : name_(std::move(name)) {}
    std::string FormName() const override { return name_; }
    std::string Caption() const override { return caption_; }
    void SetCaption(const std::string& text) override { caption_ = text; }
    // std::map::operator[] creates a component on first lookup, so every name is found. Names are
    // upper-cased first, so names differing only in case share one component. Map nodes never
    // move, so the returned pointer stays valid.
    kvelo::ILocalizableComponent* FindComponent(std::string_view name) override {
        return &components_[kvelo::AnsiUpperCase(name)];
    }

private:
    std::string name_, caption_ = "form";
    std::map<std::string, AnyComponent> components_;
};

void CheckLanguageLookups(const std::vector<SectionValues>& sections) {
    for (const auto& [section, values] : sections) {
        // Every section, whatever its name, is localized as a form of that name, so form
        // localization sees the whole file.
        AnyForm form(section);
        kvelo::Localize(form);
        // Only the section named Strings, in any case, is checked as message texts, key by key
        // through kvLoadStr.
        if (!kvelo::AnsiSameText(section, "Strings")) continue;
        for (const auto& [key, value] : values)
            Check(kvelo::kvLoadStr(key) == value, "message text differs", section, key);
    }
}

// Changes one listed value and adds one key, in the first section.
void CheckWriteBack(const std::vector<SectionValues>& before) {
    // With no sections, the write goes to a new section Fuzz and a new key FuzzOld. Otherwise the
    // first listed key of the first section is overwritten.
    const std::string section = before.empty() ? "Fuzz" : before.front().name;
    const bool hasKey = !before.empty() && !before.front().values.empty();
    const std::string changedKey = hasKey ? before.front().values.front().first : "FuzzOld";
    const std::string addedKey = "FuzzNew";
    TIniFile ini(languagePath);
    ini.WriteString(section, changedKey, "changed");
    ini.WriteString(section, addedKey, "added");

    // A second object, opened from the path while ini is still alive, must read both written
    // values.
    const TIniFile after(languagePath);
    Check(after.ReadString(section, changedKey, Missing) == "changed", "written value lost",
          section, changedKey);
    Check(after.ReadString(section, addedKey, Missing) == "added", "added value lost", section,
          addedKey);
    for (const auto& [name, values] : before)
        for (const auto& [key, value] : values) {
            // Written keys are skipped, compared without case. For example, a listed fuzznew=1 in
            // that section is replaced by FuzzNew=added and is not counted as changed.
            const bool written =
                kvelo::AnsiSameText(name, section) &&
                (kvelo::AnsiSameText(key, changedKey) || kvelo::AnsiSameText(key, addedKey));
            if (!written)
                Check(after.ReadString(name, key, Missing) == value, "other value changed", name,
                      key);
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string workDir = kvelo::fuzz::MakeWorkDir("fuzz_ini_file");
    kvelo::SettingsPaths paths;
    paths.programDir = workDir + "/prog";
    paths.dataHome = workDir + "/home";
    paths.configHome = workDir + "/config";
    paths.tempRoot = workDir + "/tmp";
    for (const std::string& dir : {paths.programDir, paths.tempRoot})
        std::filesystem::create_directories(dir);
    kvelo::CreateIniFiles(paths);
    languagePath = paths.programDir + "/" + kvelo::AppSettings().LanguageFileName;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvelo::fuzz::WriteOrRemove(languagePath, kvelo::fuzz::Bytes(data, data + size));
    // Called after the write, so the language file it loads comes from this input.
    kvelo::CreateLangFiles();
    const TIniFile& language = *kvelo::AppSettings().LanguageFile;
    const std::vector<SectionValues> sections = Snapshot(language);
    CheckLookups(language, sections);
    CheckLanguageLookups(sections);
    // Runs last because it writes to the language file; the next input overwrites that file.
    CheckWriteBack(sections);
    return 0;
}
