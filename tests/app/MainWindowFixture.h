// A main window over a program folder that holds the demo base "main.phb".
// A suite writes its own program files (language file, settings, more bases)
// in WriteProgramFiles and answers the window's questions through `Prompts`.
#pragma once

#include "app/MainWindow.h"
#include "view/CatalogueFixture.h"

#include <memory>

namespace kvelo::testing {

template <class Prompts>
class MainWindowFixture : public CatalogueFixture {
protected:
    Prompts prompts;
    std::unique_ptr<TFrmMain> main;

    // Called after the folder is made and before the settings are opened.
    virtual void WriteProgramFiles() {}

    void SetUp() override {
        CatalogueFixture::SetUp();
        WriteProgramFiles();
        pack("main.phb", demoManifest());
        openSettings();
        main = std::make_unique<TFrmMain>(prompts);
    }
    void TearDown() override {
        main.reset();
        CatalogueFixture::TearDown();
    }
};

} // namespace kvelo::testing
