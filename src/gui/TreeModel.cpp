/*
 * Implements the item model over TTreeNodes. Navigation reads the nodes directly through each
 * index's internal pointer, and the ITreeObserver callbacks translate node changes into Qt's
 * begin/end notifications. The callbacks come in pairs, and the model keeps state between the two
 * calls of a pair: the parent of a removed node, or the nodes behind the persistent indexes during
 * a reorder. Rows come from TTreeNode::Index, so an index is only right while the nodes' positions
 * are current.
 */
#include "TreeModel.h"

#include "NodeIcons.h"
#include "QtText.h"

namespace kvelo {

TreeModel::TreeModel(TTreeNodes& nodes, const NodeIcons& icons, QObject* parent)
    : QAbstractItemModel(parent), nodes_(nodes), icons_(icons) {
    // The destructor clears the observer again, so the nodes never call into a destroyed model.
    nodes_.SetObserver(this);
}

TreeModel::~TreeModel() {
    nodes_.SetObserver(nullptr);
}

TTreeNode* TreeModel::NodeAt(const QModelIndex& index) {
    return index.isValid() ? static_cast<TTreeNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TreeModel::IndexOf(const TTreeNode* node) const {
    if (!node) return {};
    // The row is the node's position among its siblings; the const_cast is needed because the
    // internal pointer is stored non-const.
    return createIndex(node->Index(), 0, const_cast<TTreeNode*>(node));
}

TTreeNode* TreeModel::childAt(const QModelIndex& parent, int row) const {
    // An invalid parent stands for the top level, whose rows are the nodes' top-level entries.
    if (TTreeNode* p = NodeAt(parent)) return p->Item(row);
    return nodes_.TopLevel(row);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists, and a null child gives an invalid index.
    if (column != 0) return {};
    TTreeNode* child = childAt(parent, row);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    const TTreeNode* node = NodeAt(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    // By Qt convention, items in columns other than 0 have no children.
    if (parent.column() > 0) return 0;
    if (const TTreeNode* p = NodeAt(parent)) return p->Count();
    return nodes_.TopLevelCount();
}

int TreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool TreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    const TTreeNode* node = NodeAt(index);
    if (!node) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return FromCp1251(node->Text());
    case Qt::DecorationRole:
        // NodeIcons caches each image, selected and overlay triple, so repeated paints reuse the
        // same QIcon.
        return icons_.NodeIcon(node->ImageIndex(), node->SelectedIndex(), node->OverlayIndex());
    default:
        return {};
    }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    const TTreeNode* node = NodeAt(index);
    if (!node) return Qt::NoItemFlags;
    // Dragging is the view's choice (only the catalogue tree starts drags).
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    // Editing needs both a handler and a node below the top level; a top-level node (Level 0) is
    // never editable.
    return rename_ && node->Level() > 0 ? flags | Qt::ItemIsEditable : flags;
}

bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TTreeNode* node = NodeAt(index);
    // Checking the flags again means setData cannot rename anything the view could not edit; it
    // reports success once the handler has been called.
    if (role != Qt::EditRole || !node || !(flags(index) & Qt::ItemIsEditable)) return false;
    rename_(node, value.toString());
    return true;
}

void TreeModel::nodesAboutToBeInserted(TTreeNode* parent, int first, int last) {
    // This must happen before the nodes change, since beginInsertRows has to see the old layout;
    // nodesInserted closes the pair.
    beginInsertRows(IndexOf(parent), first, last);
}

void TreeModel::nodesInserted() {
    endInsertRows();
}

void TreeModel::nodeAboutToBeRemoved(TTreeNode* node) {
    // The parent is saved because nodeRemoved no longer has the node to ask.
    removalParent_ = node->Parent();
    beginRemoveRows(IndexOf(removalParent_), node->Index(), node->Index());
}

void TreeModel::nodeRemoved() {
    endRemoveRows();
    TTreeNode* parent = removalParent_;
    removalParent_ = nullptr;
    // Only a collapsed parent is reported: if removing its last child leaves it with Expanded()
    // false, views are told to collapse it.
    if (parent && !parent->Expanded()) emit NodeExpandedChanged(IndexOf(parent), false);
}

void TreeModel::nodeChanged(TTreeNode* node) {
    const QModelIndex i = IndexOf(node);
    emit dataChanged(i, i);
}

void TreeModel::nodeExpandedChanged(TTreeNode* node) {
    emit NodeExpandedChanged(IndexOf(node), node->Expanded());
}

void TreeModel::childrenAboutToBeReordered() {
    // Records which node each persistent index points to, in persistentIndexList order, before
    // anything moves.
    emit layoutAboutToBeChanged();
    reorderedNodes_.clear();
    for (const QModelIndex& i : persistentIndexList())
        reorderedNodes_.push_back(NodeAt(i));
}

void TreeModel::childrenReordered() {
    // The persistent indexes still hold their old rows; IndexOf recomputes each recorded node's
    // new row, so a node moved from row 2 to row 0 has its index remapped to row 0. This relies on
    // the list keeping the same order and size as before.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (size_t i = 0; i < reorderedNodes_.size(); ++i)
        after.push_back(IndexOf(reorderedNodes_[i]));
    changePersistentIndexList(before, after);
    reorderedNodes_.clear();
    emit layoutChanged();
    emit ExpandStatesChanged();
}

void TreeModel::treeAboutToReset() {
    beginResetModel();
}

void TreeModel::treeReset() {
    endResetModel();
    // A reset view shows every row collapsed, so expand states are re-read only after
    // endResetModel.
    emit ExpandStatesChanged();
}

} // namespace kvelo
