// Checks that every key of a form's section in every shipped language file
// names a component of that form, and that every form has its section.
#pragma once

#include "platform/IniFile.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace kvelo::testing {

inline void
ExpectLanguageFilesAddressComponents(const std::vector<std::pair<const char*, QWidget*>>& forms) {
    for (const char* file : {"kvelo.rus", "kvelo.uz", "kvelo.eng"}) {
        const TIniFile lang(std::string(KVELO_LANG_DIR) + "/" + file);
        for (auto [section, widget] : forms) {
            const auto keys = lang.ReadSection(section);
            EXPECT_FALSE(keys.empty()) << file << " [" << section << "]";
            for (const std::string& key : keys) {
                const std::string component = key.substr(0, key.find('.'));
                if (component == "Caption") continue;
                EXPECT_NE(widget->findChild<QObject*>(QString::fromStdString(component)), nullptr)
                    << file << " [" << section << "] " << key;
            }
        }
    }
}

} // namespace kvelo::testing
