// What a document window asks of the main window: command states, the
// window list, the shared save/copy/paste commands and questions to the user.
#pragma once

#include <string>

namespace kvelo {

class TFrmView;

// The answer to "save the changes?" when a modified document is left.
enum class SaveChoice { Save, Discard, Cancel };

class IViewHost {
public:
    virtual ~IViewHost() = default;
    virtual void UpdateCommands() = 0;
    // Writes `view`'s document into its base; false when it could not be
    // written (the window then stays modified and nothing is lost).
    virtual bool SaveDocument(TFrmView& view) = 0;
    virtual void CopyToClipboard() = 0;
    virtual void PasteFromClipboard() = 0;
    virtual bool CopyEnabled() = 0;
    virtual bool PasteEnabled() = 0;
    // Navigates the active document window (a link was followed).
    virtual void NavigateActive(const std::string& address) = 0;
    // Creates a document window that joins the window list; null when none can be made.
    virtual TFrmView* OpenNewWindow() = 0;
    virtual void SetExcelEnabled(bool enabled) = 0;
    // Window list upkeep.
    virtual void WindowActivated(TFrmView& view) = 0;
    virtual void WindowChanged(TFrmView& view) = 0;
    virtual void WindowClosed(TFrmView& view) = 0;
    // "changeDoc" + line break + "saveChange".
    virtual SaveChoice AskSaveChanges() = 0;
};

// A host that offers nothing and keeps nothing, for a window shown outside
// the main window (benchmarks, tests); override what a use needs.
class TQuietViewHost : public IViewHost {
public:
    void UpdateCommands() override {}
    bool SaveDocument(TFrmView&) override { return true; }
    void CopyToClipboard() override {}
    void PasteFromClipboard() override {}
    bool CopyEnabled() override { return false; }
    bool PasteEnabled() override { return false; }
    void NavigateActive(const std::string&) override {}
    TFrmView* OpenNewWindow() override { return nullptr; }
    void SetExcelEnabled(bool) override {}
    void WindowActivated(TFrmView&) override {}
    void WindowChanged(TFrmView&) override {}
    void WindowClosed(TFrmView&) override {}
    SaveChoice AskSaveChanges() override { return SaveChoice::Discard; }
};

} // namespace kvelo
