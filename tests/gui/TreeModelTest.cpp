/*
 * Tests TreeModel, which mirrors a TTreeNodes tree as a Qt item model whose index internal
 * pointers are the nodes. A QAbstractItemModelTester in Fatal mode checks that insertions,
 * deletions, sorts, moves, bulk updates and text or image changes raise consistent notifications.
 * TTreeView follows the nodes' expand state and runs the OnExpanding hook, and editing is only
 * possible once a rename handler is set.
 */
#include "gui/TreeModel.h"
#include "gui/NodeIcons.h"
#include "gui/TreeView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kvelo;

namespace {

// A tree with a tester watching every notification of its model.
class TreeModelTest : public ::testing::Test {
protected:
    NodeIcons icons;
    TTreeNodes nodes{"TreeBase"};
    // The model keeps using nodes and icons, which are declared before it. TearDown destroys the
    // tester first, then the model, while both of those still exist.
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;

    void SetUp() override {
        model = std::make_unique<TreeModel>(nodes, icons);
        tester = std::make_unique<QAbstractItemModelTester>(
            model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    void TearDown() override {
        tester.reset();
        model.reset();
    }
    // The distinct normal (1) and selected (2) images are what make the two icon states differ in
    // IconsDifferBetweenNormalAndSelectedImages.
    TTreeNode* folder(TTreeNode* parent, const char* text) {
        TTreeNode* n = nodes.AddChild(parent, text);
        n->SetImageIndex(1);
        n->SetSelectedIndex(2);
        return n;
    }
    QString textAt(const QModelIndex& parent, int row) {
        return model->index(row, 0, parent).data().toString();
    }
};

TEST_F(TreeModelTest, MirrorsInsertsWithNodesAsInternalPointers) {
    TTreeNode* root = folder(nullptr, "root");
    TTreeNode* a = folder(root, "a");
    // Trace: root starts with children [a]. AddChildFirst gives [first, a], and Insert(a, …) puts
    // the new node before a, giving [first, before a, a], so a ends up at row 2.
    nodes.AddChildFirst(root, "first");
    nodes.Insert(a, "before a");
    const QModelIndex rootIndex = model->index(0, 0);
    ASSERT_EQ(model->rowCount(rootIndex), 3);
    EXPECT_EQ(textAt(rootIndex, 0), QStringLiteral("first"));
    EXPECT_EQ(textAt(rootIndex, 1), QStringLiteral("before a"));
    EXPECT_EQ(TreeModel::NodeAt(model->index(2, 0, rootIndex)), a);
    EXPECT_EQ(model->parent(model->IndexOf(a)), rootIndex);
    EXPECT_EQ(model->IndexOf(a).row(), a->Index());
}

TEST_F(TreeModelTest, ShowsCp1251TextAsUnicode) {
    nodes.AddChild(nullptr, "\xC1\xE0\xE7\xFB"); // "Базы" in code page 1251
    EXPECT_EQ(textAt({}, 0), QStringLiteral("Базы"));
}

TEST_F(TreeModelTest, MirrorsRemovalOfSubtreesAndPlaceholders) {
    TTreeNode* root = folder(nullptr, "root");
    TTreeNode* sub = folder(root, "sub");
    // A child with empty text stands for contents not yet read; it makes hasChildren true before
    // the folder is loaded.
    nodes.AddChild(sub, ""); // lazy-expansion placeholder
    folder(root, "other");
    EXPECT_TRUE(model->hasChildren(model->IndexOf(sub))); // the placeholder shows the button
    QPersistentModelIndex other(model->index(1, 0, model->IndexOf(root)));
    // Deleting sub moves "other" from row 1 to row 0, and its persistent index follows.
    // DeleteChildren then invalidates that index.
    nodes.Delete(sub);
    EXPECT_EQ(model->rowCount(model->IndexOf(root)), 1);
    EXPECT_EQ(other.row(), 0);
    root->DeleteChildren();
    EXPECT_FALSE(model->hasChildren(model->IndexOf(root)));
    EXPECT_FALSE(other.isValid());
}

TEST_F(TreeModelTest, SortKeepsPersistentIndexesOnTheirNodes) {
    TTreeNode* root = folder(nullptr, "root");
    for (const char* t : {"c", "a", "b"})
        folder(root, t);
    TTreeNode* c = root->Item(0);
    QPersistentModelIndex pc(model->IndexOf(c));
    // The comparer returns compare()'s sign, so the order [c, a, b] becomes [a, b, c]. The
    // persistent index of c moves from row 0 to row 2 and still points at c.
    root->CustomSort(
        [](const TTreeNode* x, const TTreeNode* y) { return x->Text().compare(y->Text()); });
    EXPECT_EQ(textAt(model->IndexOf(root), 0), QStringLiteral("a"));
    EXPECT_EQ(pc.row(), 2);
    EXPECT_EQ(TreeModel::NodeAt(pc), c);
}

TEST_F(TreeModelTest, MoveToAnotherParentIsALayoutChange) {
    TTreeNode* one = folder(nullptr, "one");
    TTreeNode* two = folder(nullptr, "two");
    TTreeNode* leaf = nodes.AddChild(one, "leaf");
    QPersistentModelIndex p(model->IndexOf(leaf));
    // Moving to another parent keeps the persistent index valid and re-parents it under two.
    ASSERT_TRUE(nodes.Move(leaf, two, NodeAttachMode::AddChild));
    EXPECT_EQ(model->parent(p), model->IndexOf(two));
    EXPECT_EQ(model->rowCount(model->IndexOf(one)), 0);
}

TEST_F(TreeModelTest, BulkUpdateResetsTheModel) {
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    // Between BeginUpdate and EndUpdate the 51 insertions produce one modelReset instead of
    // separate row notifications.
    nodes.BeginUpdate();
    TTreeNode* root = folder(nullptr, "root");
    for (int i = 0; i < 50; ++i)
        nodes.AddChild(root, "x");
    nodes.EndUpdate();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model->rowCount(model->index(0, 0)), 50);
    nodes.Clear();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(TreeModelTest, ChangesOfTextAndImageAreDataChanges) {
    TTreeNode* n = folder(nullptr, "n");
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    n->SetText("renamed");
    n->SetImageIndex(4);
    // The text change and the image change each raise one dataChanged.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(textAt({}, 0), QStringLiteral("renamed"));
}

// The view follows the nodes' expand state; expanding a node runs the
// tree's OnExpanding hook, which may read the folder lazily.
TEST_F(TreeModelTest, ViewFollowsExpansionAndLazyReading) {
    TTreeView view;
    // The model is attached before any node exists, so the view only learns of nodes through the
    // model's notifications.
    view.SetTreeModel(model.get());
    TTreeNode* root = folder(nullptr, "root");
    TTreeNode* lazy = folder(root, "lazy");
    nodes.AddChild(lazy, "");
    nodes.OnExpanding = [&](TTreeNode* node) {
        // A single child with empty text is the placeholder; it is replaced by the real documents.
        // Returning true lets the expansion go ahead.
        if (node->Count() == 1 && node->GetFirstChild()->Text().empty()) {
            node->DeleteChildren();
            nodes.AddChild(node, "doc 1");
            nodes.AddChild(node, "doc 2");
        }
        return true;
    };
    root->Expand();
    lazy->Expand();
    EXPECT_TRUE(view.isExpanded(model->IndexOf(root)));
    EXPECT_TRUE(view.isExpanded(model->IndexOf(lazy)));
    ASSERT_EQ(model->rowCount(model->IndexOf(lazy)), 2);
    EXPECT_EQ(textAt(model->IndexOf(lazy), 1), QStringLiteral("doc 2"));
    root->Collapse();
    EXPECT_FALSE(view.isExpanded(model->IndexOf(root)));
}

TEST_F(TreeModelTest, RefusedExpansionLeavesTheViewCollapsed) {
    TTreeView view;
    view.SetTreeModel(model.get());
    TTreeNode* root = folder(nullptr, "root");
    nodes.AddChild(root, "child");
    int asked = 0;
    // The hook runs once, and returning false keeps both the node and the view collapsed.
    nodes.OnExpanding = [&](TTreeNode*) { return ++asked, false; };
    root->Expand();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(view.isExpanded(model->IndexOf(root)));
}

TEST_F(TreeModelTest, RemovingTheLastChildCollapsesTheViewToo) {
    TTreeView view;
    view.SetTreeModel(model.get());
    TTreeNode* root = folder(nullptr, "root");
    nodes.AddChild(root, "child");
    root->Expand();
    // Removing the last child clears the expanded state, so a child added afterwards finds the
    // node collapsed.
    root->DeleteChildren();
    nodes.AddChild(root, "again");
    EXPECT_FALSE(root->Expanded());
    EXPECT_FALSE(view.isExpanded(model->IndexOf(root)));
}

TEST_F(TreeModelTest, IconsDifferBetweenNormalAndSelectedImages) {
    TTreeNode* n = folder(nullptr, "f");
    const QIcon icon = model->IndexOf(n).data(Qt::DecorationRole).value<QIcon>();
    const QImage normal = icon.pixmap(16, QIcon::Normal).toImage();
    const QImage selected = icon.pixmap(16, QIcon::Selected).toImage();
    EXPECT_FALSE(normal.isNull());
    EXPECT_NE(normal, selected);
}

TEST_F(TreeModelTest, OnlyNodesBelowTheRootsOfARenamingTreeAreEditable) {
    TTreeNode* root = folder(nullptr, "root");
    TTreeNode* child = folder(root, "child");
    const QModelIndex rootIndex = model->IndexOf(root);
    const QModelIndex childIndex = model->IndexOf(child);
    EXPECT_FALSE(model->flags(childIndex) & Qt::ItemIsEditable) << "read-only by default";
    EXPECT_FALSE(model->setData(childIndex, QStringLiteral("x"), Qt::EditRole));

    std::vector<std::pair<TTreeNode*, QString>> renamed;
    // Setting a handler makes every non-root node editable, while roots stay read-only. setData
    // hands the new text to the handler and returns true, but the node's text is left unchanged.
    model->SetRenameHandler(
        [&](TTreeNode* node, const QString& text) { renamed.emplace_back(node, text); });
    EXPECT_FALSE(model->flags(rootIndex) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(childIndex) & Qt::ItemIsEditable);
    EXPECT_EQ(childIndex.data(Qt::EditRole).toString(), QStringLiteral("child"));
    EXPECT_FALSE(model->setData(rootIndex, QStringLiteral("x"), Qt::EditRole));
    EXPECT_TRUE(model->setData(childIndex, QStringLiteral("новое"), Qt::EditRole));
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0].first, child);
    EXPECT_EQ(renamed[0].second, QStringLiteral("новое"));
    EXPECT_EQ(child->Text(), "child") << "the handler decides what the node becomes";
}

} // namespace
