/*
 * Applies the language-file section named after the form. It first sets the form's caption, which
 * is always replaced for FrmMain, and then each "Component.Caption" or "Component.Hint" key found
 * in that section.
 */
#include "Localization.h"

#include "Settings.h"
#include "platform/Cp1251.h"

namespace kvelo {
namespace {

void applyKey(ILocalizableForm& form, std::string_view key, std::string_view value) {
    const size_t dot = key.find('.');
    if (dot == std::string_view::npos) return; // also "Caption", the form's own
    // The property name is limited to 255 characters and compared without regard to case. For
    // example, "Label1.Hint" sets the hint of the component named "Label1".
    const std::string_view property = key.substr(dot + 1, 255);
    const bool caption = AnsiSameText(property, "CAPTION");
    if (!caption && !AnsiSameText(property, "HINT")) return;
    ILocalizableComponent* component = form.FindComponent(key.substr(0, dot));
    if (!component) return;
    if (caption)
        component->SetCaption(std::string(value));
    else
        component->SetHint(std::string(value));
}

} // namespace

void Localize(ILocalizableForm& form) {
    Settings& s = AppSettings();
    // Loads the settings on first use if nothing has opened them yet.
    if (!s.LanguageFile) CreateIniFiles();
    const TIniFile& lang = *s.LanguageFile;
    const std::string section = form.FormName();
    form.SetCaption(lang.ReadString(section, "Caption", form.Caption()));
    if (section == "FrmMain") form.SetCaption(MainWindowCaption());
    lang.VisitSection(section, [&form](std::string_view key, std::string_view value) {
        applyKey(form, key, value);
    });
}

} // namespace kvelo
