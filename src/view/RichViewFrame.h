// TRichViewFrame: the document frame of bodies in the editor's native format
// (and of documents the catalogue marks as such), on the program's own editor
// component. Documents open read-only (reading mode: the frame pages with the
// keys, a click follows a link); SetReadOnly(false) shows the editing tool bar
// and context menu. Links are document addresses in the "url" item tags,
// bookmarks are checkpoints named "bm_" + name, and pictures a body names by
// document id are fetched from the catalogue.
#pragma once

#include "RichViewPictures.h"
#include "Viewer.h"

#include <QPointer>
#include <functional>
#include <string>

class QAction;
class QKeyEvent;
class QMenu;
class QTextDocument;
class QToolBar;
class QToolButton;

namespace kvelo {

namespace richedit {
class TRichEdit;
}
class TKveloBase;
struct TDropChoice;

// What the frame needs of the program around it.
struct TRichViewContext {
    // Answers SelectDoc/GetDocStream/GetTitle for pictures and drops; may be null.
    TKveloBase* Catalogue = nullptr;
    // The main window's catalogue tree: drags are accepted from it only.
    QPointer<QWidget> CatalogueTree;
    // The document id of the tree's selected node; 0 when it is not a document.
    std::function<int32_t()> SelectedDocId;
};

// The context every frame made by the program's factory gets (the main window
// sets it once it has its catalogue and tree).
void SetProgramRichViewContext(TRichViewContext context);
const TRichViewContext& ProgramRichViewContext();

class TRichViewFrame : public TViewerFrame, private IViewer, private IEditableViewer {
    Q_OBJECT
public:
    explicit TRichViewFrame(QWidget* parent,
                            const TRichViewContext& context = ProgramRichViewContext());
    ~TRichViewFrame() override;
    IViewer& Viewer() override { return *this; }
    IEditableViewer* Editable() override { return this; }

    richedit::TRichEdit& Editor() const { return *editor_; }
    QToolBar& ToolBar1() const { return *toolBar1_; }
    // An action of the tool bar, the tools menu or the editing menu by object name.
    QAction* Action(const char* name) const;
    QMenu& EditingMenu() const { return *editingMenu_; }
    const std::string& DocName() const { return docName_; }
    const QString& PendingLink() const { return pendingLink_; }
    TPictureCache& PictureCache() { return pictures_; }

    // Seams for the dialogs the editing commands and the drop ask; by default
    // they show the real dialogs.
    std::function<int(const QString& title, const std::vector<TDropChoice>&)> AskDropChoice;
    std::function<QString()> ChoosePictureFile;

    // The drop of a catalogue document with id `docId` at the caret: asks what
    // it becomes and does it; false when nothing changed.
    bool DropDocument(int32_t docId);
    // Whether a drag from `source` may be dropped into the text now.
    bool AcceptsDragFrom(const QObject* source) const;
    // Inserts the picture file at `path` at the caret (one undo step); false
    // when it is not a picture.
    bool InsertPictureFile(const QString& path);
    void InsertTable(int rows, int columns);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IViewer
    std::string GetCurrentLink() override;
    int GetSelLength() override;
    int GetFontSize() override { return fontSize_; }
    std::string GetSelText() override;
    std::string GetSelLink() override { return GetCurrentLink(); }
    int GetScrollPos() override;
    std::function<void()> GetOnChange() override { return onChange_; }
    QWidget* GetControl() override;
    void SetSelLength(int length) override;
    void SetFontSize(int size) override;
    void SetPopupMenu(QMenu* menu) override { popup_ = menu; }
    void SetScrollPos(int position) override;
    void SetOnChange(std::function<void()> onChange) override { onChange_ = std::move(onChange); }
    void SelectAll() override;
    void LoadDocument(const std::string& name, TStream& body) override;
    void GotoBookmark(const std::string& name) override;
    void ApplyFont(const QFont& font) override;
    void GetSelFont(QFont& font) override;
    void Print(int fromPage, int toPage) override;
    void PrintSelection() override;
    void SetAlignment(int alignment) override;
    bool FindText(const std::string& text, bool matchCase) override;
    void GetBookmarks(std::vector<std::string>& names) override;
    void AddBookmark(const std::string& name) override;
    void DeleteBookmark(const std::string& name) override;
    void SetLink(const std::string& target) override;
    bool CanSetLink() override;
    void SaveToStream(TStream& stream, bool native, bool selectionOnly, bool forClipboard) override;
    void LoadFromStream(TStream& stream) override;
    std::unique_ptr<QMimeData> SelectionMimeData() override;
    // IEditableViewer
    bool GetModified() override;
    bool GetReadOnly() override;
    void SetModified(bool modified) override;
    void SetReadOnly(bool readOnly) override;

    QTextDocument& document() const;
    // Runs `change` with the editor writable and gives it its read-only state back after.
    void writable(const std::function<void()>& change);
    void changed();
    void applyZoom();
    QString linkAt(const QPoint& viewportPos) const;
    void followLink(const QString& link);
    void followPendingLink();
    bool readingKey(const QKeyEvent& key);
    QAction* commandFor(const QKeyEvent& key) const;
    bool dragEvent(QEvent* event);
    void showContextMenu(const QPoint& pos);
    void applyDrop(const TDropChoice& choice, int32_t docId, const QString& title,
                   const std::string& body, const std::string& kind);
    void insertBody(const std::string& body, const std::string& kind);

    // The editing tool bar, its menus and commands (RichViewEditing.cpp).
    void createActions();
    QAction* addAction(const char* name, const char* icon, const QKeySequence& shortcut,
                       void (TRichViewFrame::*handler)());
    QToolButton* addMenuButton(QAction* action, QMenu* menu);
    void createToolsMenu();
    void createEditingMenu();
    void updateActions();
    void copy();
    void cut();
    void paste();
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void chooseFont();
    void editParagraph();
    void editParagraphBorder();
    void bulletList();
    void numberedList();
    void removeList();
    void choosePicture();
    void insertSymbol();
    void insertPageBreak();
    void setCellBorders(int sides, bool on);
    void toggleCellBorder(int side);
    void deleteTable();
    void showSpecialCharacters();
    void showTableGrid();
    void showBookmarks();
    void chooseBackground();
    void insertRowAbove();
    void insertRowBelow();
    void insertColumnLeft();
    void insertColumnRight();
    void deleteRow();
    void deleteColumn();
    void mergeCells();
    void splitCell();

    richedit::TRichEdit* editor_;
    QToolBar* toolBar1_;
    QToolBar* toolBar2_;
    QMenu* editingMenu_;
    QMenu* toolsMenu_;
    QMenu* bordersMenu_;
    QMenu* tableMenu_;
    QMenu* listMenu_;
    QMenu* popup_ = nullptr;
    std::function<void()> onChange_;
    TRichViewContext context_;
    TPictureCache pictures_;
    std::string docName_;
    int fontSize_ = 0;
    QString pendingLink_;
    class ZoomDevice;
    std::unique_ptr<ZoomDevice> zoom_;
    // The shown document once a body was loaded (the editor does not own it);
    // destroyed after the editor, whose object handlers ask the picture cache.
    std::unique_ptr<QTextDocument> body_;
};

} // namespace kvelo
