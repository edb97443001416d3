// TFormURL: the link dialog. For one document window it turns the selected
// text into a link to a document of the catalogue, optionally to a bookmark
// in it, or to a bookmark of the window's own document. The target is picked
// in a lazily built copy of the catalogue tree, the bookmark in a list that
// the window caches per document.
#pragma once

#include "gui/NForm.h"
#include "platform/TreeNodes.h"

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace kvelo {

class NodeIcons;
class TFrmView;
class TKveloBases;
class TTreeView;
class TreeModel;

// What the link at the selection preselects: its document (the window's own
// when the link names none, or names it in a form that is not a decimal
// identifier) and its bookmark.
struct LinkPreset {
    int targetId = 0;
    std::string bookmark;
};
LinkPreset ParseLinkPreset(const std::string& link, int ownDocId);

class TFormURL : public QDialog, public TNForm {
    Q_OBJECT
public:
    // Reads the link at the window's selection and selects its target; the
    // catalogue and the icons must outlive the dialog.
    TFormURL(TFrmView& window, TKveloBases& catalogue, const NodeIcons& icons,
             QWidget* parent = nullptr);
    ~TFormURL() override;

    // The dialog node standing for a catalogue node, copying the folders on
    // the way from the catalogue (which reads them when needed); null when
    // the catalogue node is not in the copied tree.
    TTreeNode* DialogNodeOf(TTreeNode* catalogueNode);
    // The catalogue node behind a dialog node (the catalogue root for the top).
    TTreeNode* CatalogueNodeOf(const TTreeNode* dialogNode) const;
    TTreeNodes& DialogNodes() { return nodes_; }
    TTreeView* TreeView() const { return treeView_; }
    QComboBox* ComboBox() const { return comboBox_; }

    // What the buttons and the drop-down of the bookmark list do.
    void DropDown();
    void ButtonOKClick();
    void Button1Click();
    void BtnSameDocClick();

private:
    void createLayout();
    void connectTree();
    void buildTree();
    void presetFromLink();
    void selectShown(TTreeNode* dialogNode);
    void selectionChanged();
    bool fillOnExpand(TTreeNode* dialogNode);
    void copyChildren(TTreeNode* catalogueNode, TTreeNode* dialogNode);
    void sortCopies(TTreeNode* dialogNode);
    TTreeNode* childFor(TTreeNode* dialogParent, const TTreeNode* catalogueNode) const;
    int chosenDocument() const;
    std::vector<std::string> bookmarksOf(int docId);
    void showBookmarks(const std::vector<std::string>& names);

    TFrmView& window_;
    TKveloBases& catalogue_;
    TTreeNodes nodes_{"TreeView"};
    std::unique_ptr<TreeModel> model_;
    TTreeView* treeView_;
    QComboBox* comboBox_;
    QPushButton* buttonOK_;
    QPushButton* btnSameDoc_;
    std::string presetBookmark_;
};

} // namespace kvelo
