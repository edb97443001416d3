// TFormUserBookMark "Новая закладка": files the document of the active
// window under a folder of the bookmark tree, and makes, renames and deletes
// those folders. Its tree copies the root and the folders of TreeBook; each
// copy holds, as its data word, the address of the record of the TreeBook
// node it copies. That shared record is the only link between the trees.
#pragma once

#include "gui/NForm.h"
#include "platform/TreeNodes.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTreeView;

namespace kvelo {

class IBookmarkPrompts;
class NodeIcons;
class TDocInfo;
class TreeModel;

// The text of a new bookmark or bookmark folder: code page 1251, cut to 255
// characters.
std::string BookmarkText(const QString& text);

class TFormUserBookMark : public QDialog, public TNForm {
    Q_OBJECT
public:
    struct Hooks {
        // Runs a program-made expansion of TreeBook nodes (unset: runs it as is).
        std::function<void(const std::function<void()>&)> expanding;
        // Called after every change of TreeBook the dialog makes.
        std::function<void()> modified;
    };

    // `bookTree` is TreeBook: its first top-level node is the bookmark root.
    // `docId` and `caption` are those of the active document window.
    TFormUserBookMark(TTreeNodes& bookTree, const NodeIcons& icons, int32_t docId,
                      const QString& caption, IBookmarkPrompts& prompts, Hooks hooks,
                      QWidget* parent = nullptr);
    ~TFormUserBookMark() override;

    // The first TreeBook node, in tree order, whose record is the one of
    // `dialogNode`; null when there is none.
    TTreeNode* FindNode(const TTreeNode* dialogNode) const;
    // The bookmark that OK added; null until then, or when OK found no folder.
    TTreeNode* NewBookmark() const { return newBookmark_; }

    TTreeNodes& DialogTree() { return dialogTree_; }
    TTreeNode* SelectedNode() const;
    void SelectNode(TTreeNode* node);

    // BtnOK: adds the bookmark, then closes.
    void accept() override;

private:
    void buildControls();
    void copyFolders(const TTreeNode* from, TTreeNode* to);
    void updateButtons();
    void newFolder();
    void editFolder();
    void deleteFolder();
    void expandInBook(TTreeNode* node);
    void changed();

    TTreeNodes& bookTree_;
    const int32_t docId_;
    IBookmarkPrompts& prompts_;
    Hooks hooks_;
    TTreeNodes dialogTree_{"TreeView"};
    std::unique_ptr<TreeModel> model_;
    // Records of folders made here whose TreeBook folder was gone.
    std::vector<std::unique_ptr<TDocInfo>> orphanRecords_;
    TTreeNode* newBookmark_ = nullptr;
    QLineEdit* editName_ = nullptr;
    QTreeView* treeView_ = nullptr;
    QPushButton* btnFolder_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDel_ = nullptr;
    QPushButton* btnOk_ = nullptr;
};

} // namespace kvelo
