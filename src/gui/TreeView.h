// The tree view of every tree tab. The view never expands or collapses by
// itself: a press on an expand button and the keys Right, "+", "*" (expand)
// and Left, "-" (collapse) are reported instead, so the owner decides (and
// expands the TTreeNode, which the view then follows through its TreeModel).
// Double clicks do not expand.
#pragma once

#include <QTreeView>

namespace kvelo {

class TTreeNode;
class TreeModel;

class TTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TTreeView(QWidget* parent = nullptr);

    // Shows `model` (not owned) and follows its expand states.
    void SetTreeModel(TreeModel* model);
    TreeModel* Model() const { return model_; }

    TTreeNode* Selected() const;
    // Makes `node` current and selected and scrolls it into view.
    void Select(TTreeNode* node);
    // Makes the view's expand state of `node` and its expanded descendants
    // match the nodes.
    void SyncExpanded(TTreeNode* node);
    // The width that shows the titles of the visible nodes in full, with
    // indentation and a vertical scroll bar.
    int TitlesWidthPx() const;

signals:
    // Any mouse press, before anything else happens for it.
    void MouseDown();
    // A press of any button on the expand button of a node.
    void ExpandButtonPressed(TTreeNode* node);
    // Right, "+" or "*" on a closed node (expand), Left or "-" on an open one.
    void ExpandKeyPressed(TTreeNode* node, bool expand);
    // A double click on a node's icon or label.
    void NodeDoubleClicked(TTreeNode* node, Qt::KeyboardModifiers modifiers);
    // The current node changed (null when there is none).
    void SelectionChanged(TTreeNode* node);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The node whose expand button is at `pos` (viewport coordinates), or null.
    TTreeNode* expandButtonAt(const QPoint& pos) const;
    void syncAll();

    TreeModel* model_ = nullptr;
};

} // namespace kvelo
