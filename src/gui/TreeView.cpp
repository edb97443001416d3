/*
 * A QTreeView that leaves expanding and collapsing to its owner. It turns off Qt's own expansion,
 * turns presses on the expand area, double clicks and keys into signals, and mirrors each node's
 * Expanded() state with setExpanded when the model reports a change. SetTreeModel connects the
 * model's signals and syncs all expand states. Selection is single and is reported through
 * SelectionChanged with the node behind the current index.
 */
#include "TreeView.h"

#include "TreeModel.h"
#include "platform/TreeNodes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace kvelo {

TTreeView::TTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    // Qt must not change expansion by itself; the nodes' Expanded() is the truth, and the view
    // only follows it.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key starts an edit; an edit starts only when code calls edit().
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TTreeView::SetTreeModel(TreeModel* model) {
    model_ = model;
    // setModel replaces the selection model, so the currentChanged connection must be made after
    // it.
    setModel(model);
    connect(model, &TreeModel::NodeExpandedChanged, this,
            [this](const QModelIndex& index, bool expanded) {
                setExpanded(index, expanded);
                // Expanding a node also applies its descendants' states, which may differ from
                // what the view holds.
                if (expanded) SyncExpanded(TreeModel::NodeAt(index));
            });
    connect(model, &TreeModel::ExpandStatesChanged, this, &TTreeView::syncAll);
    connect(
        selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) { emit SelectionChanged(TreeModel::NodeAt(current)); });
    syncAll();
}

TTreeNode* TTreeView::Selected() const {
    // Null when there is no current index.
    return TreeModel::NodeAt(currentIndex());
}

void TTreeView::Select(TTreeNode* node) {
    if (!model_ || !node) return;
    const QModelIndex index = model_->IndexOf(node);
    setCurrentIndex(index);
    scrollTo(index);
}

void TTreeView::SyncExpanded(TTreeNode* node) {
    if (!model_ || !node) return;
    setExpanded(model_->IndexOf(node), node->Expanded());
    // Recursion stops at collapsed nodes; their subtrees are synced when the model reports that
    // they expanded.
    if (!node->Expanded()) return;
    for (int i = 0; i < node->Count(); ++i)
        SyncExpanded(node->Item(i));
}

int TTreeView::TitlesWidthPx() const {
    // The widest title, plus one indentation, the scroll bar width and both frame edges: for
    // example 180 + 20 + 17 + 2 * 1 = 219.
    return sizeHintForColumn(0) + indentation() + verticalScrollBar()->sizeHint().width() +
           2 * frameWidth();
}

void TTreeView::syncAll() {
    if (!model_) return;
    for (int i = 0; i < model_->Nodes().TopLevelCount(); ++i)
        SyncExpanded(model_->Nodes().TopLevel(i));
}

TTreeNode* TTreeView::expandButtonAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    TTreeNode* node = TreeModel::NodeAt(index);
    // Only nodes with children have an expand button.
    if (!node || !node->HasChildren()) return nullptr;
    const QRect item = visualRect(index);
    // The button fills the indentation column next to the item: to its left in left-to-right
    // layouts, to its right in right-to-left ones. With the item at x = 40 and an indentation of
    // 20, x from 20 to 39 hits the button.
    const int left = isRightToLeft() ? item.right() : item.left() - indentation();
    const bool onButton = pos.x() >= left && pos.x() < left + indentation();
    return onButton ? node : nullptr;
}

void TTreeView::mousePressEvent(QMouseEvent* event) {
    emit MouseDown();
    if (TTreeNode* node = expandButtonAt(event->position().toPoint())) {
        emit ExpandButtonPressed(node);
        // Returning without calling the base class means a press on the button does not select the
        // node.
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    emit MouseDown();
    const QPoint pos = event->position().toPoint();
    if (TTreeNode* node = expandButtonAt(pos)) {
        emit ExpandButtonPressed(node);
        return;
    }
    const QModelIndex index = indexAt(pos);
    // A double click counts only inside the item's own rectangle; the base class is never called,
    // so Qt's own double-click handling does not run.
    if (TTreeNode* node = TreeModel::NodeAt(index); node && visualRect(index).contains(pos))
        emit NodeDoubleClicked(node, event->modifiers());
}

void TTreeView::keyPressEvent(QKeyEvent* event) {
    TTreeNode* node = Selected();
    // Closed means collapsed with children; open means Expanded(), whether or not children remain.
    const bool closed = node && node->HasChildren() && !node->Expanded();
    const bool open = node && node->Expanded();
    switch (event->key()) {
    case Qt::Key_Asterisk:
    case Qt::Key_Plus:
        if (closed) emit ExpandKeyPressed(node, true);
        // Keys handled here return without calling the base class, so Qt's own tree keys never act
        // on them; any other key goes to QTreeView.
        return;
    case Qt::Key_Minus:
        if (open) emit ExpandKeyPressed(node, false);
        return;
    case Qt::Key_Right:
        if (closed)
            emit ExpandKeyPressed(node, true);
        else if (open && node->HasChildren())
            Select(node->GetFirstChild());
        return;
    case Qt::Key_Left:
        if (open)
            emit ExpandKeyPressed(node, false);
        else if (node && node->Parent())
            Select(node->Parent());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The keyboard's way to open a node, as a double click does.
        if (node) emit NodeDoubleClicked(node, event->modifiers());
        return;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace kvelo
