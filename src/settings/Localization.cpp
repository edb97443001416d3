#include "Localization.h"

#include "Settings.h"
#include "platform/Cp1251.h"

namespace kvelo {
namespace {

void applyKey(ILocalizableForm& form, const TIniFile& lang, const std::string& section,
              const std::string& key) {
    const size_t dot = key.find('.');
    if (dot == std::string::npos) return; // also "Caption", the form's own
    const std::string_view property = std::string_view(key).substr(dot + 1, 255);
    const bool caption = AnsiSameText(property, "CAPTION");
    if (!caption && !AnsiSameText(property, "HINT")) return;
    ILocalizableComponent* component = form.FindComponent(std::string_view(key).substr(0, dot));
    if (!component) return;
    if (caption)
        component->SetCaption(lang.ReadString(section, key, component->Caption()));
    else
        component->SetHint(lang.ReadString(section, key, component->Hint()));
}

} // namespace

void Localize(ILocalizableForm& form) {
    Settings& s = AppSettings();
    if (!s.LanguageFile) CreateIniFiles();
    const TIniFile& lang = *s.LanguageFile;
    const std::string section = form.FormName();
    form.SetCaption(lang.ReadString(section, "Caption", form.Caption()));
    if (section == "FrmMain") form.SetCaption(MainWindowCaption());
    for (const std::string& key : lang.ReadSection(section))
        applyKey(form, lang, section, key);
}

} // namespace kvelo
