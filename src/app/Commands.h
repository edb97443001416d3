// The commands of the main window. Each command is one row of the command
// table (CommandTable.cpp): the names the language files address, its
// caption, shortcuts, icon, enabling rule and handler. Each becomes exactly
// one QAction, shared by the menu, the tool bar and the tree popup.
#pragma once

namespace kvelo {

class TFrmMain;

// A command's value is its established Tag where it has one (the test hook
// and the start-up still name commands by Tag).
enum class Command {
    Close = 1,
    CloseAll = 2,
    SaveAs = 3,
    PrinterSetup = 4,
    Print = 5,
    SelectAll = 6,
    Deselect = 7,
    Copy = 8,
    FindLocal = 9,
    FindNext = 10,
    GlobalSearch = 11,
    ShowResults = 12,
    NextFound = 13,
    PreviousFound = 14,
    FontLarger = 15,
    FontSmaller = 16,
    Setup = 17,
    NewWindow = 19,
    Tile = 20,
    Cascade = 21,
    ArrangeIcons = 22,
    NewBookmark = 23,
    PreviousBookmark = 24,
    NextBookmark = 25,
    Back = 26,
    Forward = 27,
    PreviousDocument = 28,
    NextDocument = 29,
    Synchronize = 30,
    TreeLeft = 31,
    TreeTop = 32,
    TreeHidden = 33,
    ClearResults = 34,
    Open = 50,
    OpenNew = 51,
    RenameBookmark = 52,
    DeleteBookmark = 53,
    Contents = 54,
    About = 55,
    RenewDates = 57,
    DocumentCount = 58,
    Contacts = 59,
    Paste = 80,
    Exit = 90,
    Save = 200,
    Link = 201,
    DocumentBookmarks = 202,
    NewDocument = 300,
    EditNode = 301,
    DeleteNode = 302,
    NewFolder = 303,
    ChangeFont = 324,
    AlignLeft = 325,
    AlignCentre = 326,
    AlignRight = 327,
    Justify = 328,
    Properties = 400,
    PasteNode = 401,
    // "Копировать" of the tree popup shares Tag 400 with "Свойства..." in the
    // old numbering; a command needs a value of its own.
    CopyNode = 404,
    // The office commands hand documents to the desktop's word processor and
    // spreadsheet program (the names keep those of Word and Excel).
    Word = 410,
    AddToWord = 411,
    OfficePreview = 412,
    SaveAndOpen = 413,
    PrintInOffice = 414, // never shown
    Excel = 415,
    RestoreBookmarks = 422,
    // Commands without an established Tag.
    ExportDocuments = 1000,
    ImportDocuments = 1001,
    Edit = 1002, // "btnEdit": editing of a document of the user's own
};

// When a command may run. UpdateCommands evaluates every rule after each
// command, selection, tab or window change.
enum class CommandRule {
    Always,
    Window,            // a document window is active
    WindowFree,        // ... and its document is not in a protected (grey) folder
    WordExport,        // ... and it is not an Excel table
    WindowDocument,    // ... and it shows a document, not a folder listing
    Selection,         // something is selected in the active window
    SelectionFree,     // ... and the document is not protected
    SelectionEditable, // ... and the document is editable
    Paste,             // the document is editable and the clipboard holds RTF
    Link,              // the document is editable and the viewer can set a link
    Save,              // the document is editable and modified
    Editing,           // the document is editable and its frame can edit (else hidden)
    HistoryBack,
    HistoryForward,
    TreePrevious, // the active tree's selected node has a node before it
    TreeNext,
    TreeSelected,
    BookPrevious, // the same in the bookmark tree
    BookNext,
    QueryPrevious, // the same in the search-result tree
    QueryNext,
    Results, // the search-result tree holds results
    Excel,   // a document window is active and shows an Excel table
    // Tree popup, on the active tree's selected node.
    BookmarkNode, // a bookmark below the bookmark root
    EditNode,     // a bookmark, or a node of an editable base
    DeleteNode,   // as EditNode, or a node of the search results
    NewNode,      // a node of an editable base
    CopyNode,     // ... whose window document is not protected
    PasteNode,    // ... a folder of the marked node's base
    Properties,   // a document, or a catalogue folder two levels or more down
    UserData,     // the catalogue has a user base (a user folder could be used)
};

// One row of the command table.
struct CommandRow {
    Command command;
    const char* menuName;   // the menu item's component name, or null
    const char* buttonName; // the tool button's component name, or null
    const char* caption;    // designed caption (UTF-8); the hint of a button-only command
    const char* hint;       // designed tool button hint (UTF-8), or null
    const char* shortcuts;  // "Ctrl+C; Ctrl+Ins", or null
    const char* icon;       // freedesktop icon name, or null
    CommandRule rule;
    void (*run)(TFrmMain&);
    bool ready = true; // false: its subsystem is not in this build; shown disabled
};

} // namespace kvelo
