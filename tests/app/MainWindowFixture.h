// A main window over a program folder that holds the demo base "main.phb".
// A suite writes its own program files (language file, settings, more bases)
// in WriteProgramFiles and answers the window's questions through `Prompts`.
#pragma once

#include "app/MainWindow.h"
#include "richedit/NativeFormat.h"
#include "richedit/RtfBridge.h"
#include "view/CatalogueFixture.h"

#include <QTextDocument>
#include <memory>
#include <string>

namespace kvelo::testing {

// A body the program saved, as RTF with its links and bookmarks (the editor
// saves its own format); other bodies as they are.
inline std::string SavedBodyAsRtf(const std::string& body) {
    const QByteArray bytes = QByteArray::fromStdString(body);
    if (!richedit::IsNativeBody(bytes)) return body;
    QTextDocument document;
    richedit::ReadNative(bytes, document);
    return richedit::WriteRtf(document, true).toStdString();
}

template <class Prompts> class MainWindowFixture : public CatalogueFixture {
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
