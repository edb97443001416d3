// The locale of the interface language chosen in the settings, and Qt's own
// translations of its standard dialogs (buttons, print, file and colour
// dialogs, the calendar) in that language.
#pragma once

#include <QLocale>

namespace kvelo {

// Russian, Uzbek (Cyrillic) or English, after the settings' LanguageIndex.
QLocale InterfaceLocale();

// Installs Qt's translations for the interface language (replacing those of
// an earlier language) and makes InterfaceLocale the default locale; keeps
// doing so after every change of language. Languages Qt does not translate
// keep Qt's English texts; our language file carries the rest.
void InstallQtTranslations();

} // namespace kvelo
