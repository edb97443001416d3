// TFormUserBookMark: the folder copy of TreeBook that shares the records of
// its nodes, the button rules, and what OK and the folder buttons do to
// TreeBook (255-character cut, the root as a target, deleting a folder with
// the bookmarks the dialog never shows).
#include "search/FormUserBookMark.h"

#include "bases/DocInfo.h"
#include "bases/NodeKinds.h"
#include "gui/NodeIcons.h"
#include "platform/Cp1251.h"
#include "search/BookmarkPrompts.h"
#include "settings/Settings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <deque>
#include <gtest/gtest.h>
#include <optional>

namespace kvelo {
namespace {

// Answers the folder dialog and confirmations from queues; an empty queue cancels.
struct ScriptedPrompts : IBookmarkPrompts {
    // Each folder prompt takes the front entry: a name accepts with that name, a nullopt cancels.
    // presetNames records the name each prompt opened with.
    std::deque<std::optional<std::string>> folderNames;
    std::deque<bool> confirmations;
    std::vector<std::string> presetNames; // what the folder dialog was opened with
    bool EditFolderDialog(FolderDialogState& state) override {
        presetNames.push_back(state.name);
        if (folderNames.empty() || !folderNames.front()) {
            if (!folderNames.empty()) folderNames.pop_front();
            return false;
        }
        state.name = *folderNames.front();
        folderNames.pop_front();
        return true;
    }
    // An empty queue answers No.
    bool Confirm(const QString&) override {
        if (confirmations.empty()) return false;
        const bool yes = confirmations.front();
        confirmations.pop_front();
        return yes;
    }
    void Inform(std::string_view) override {}
};

class FormUserBookMarkTest : public ::testing::Test {
protected:
    NodeIcons icons;
    TTreeNodes book{"TreeBook"};
    ScriptedPrompts prompts;
    int changes = 0;
    int expansions = 0;
    TTreeNode* root = nullptr;
    TTreeNode* laws = nullptr;
    TTreeNode* taxes = nullptr;
    TTreeNode* empty = nullptr;
    std::unique_ptr<TFormUserBookMark> form;

    // Закладки / Законы (bookmark 101, Налоги) / bookmark 102 / Пусто
    void SetUp() override {
        root = add(nullptr, "Закладки", image::BookmarkRoot, 0);
        laws = add(root, "Законы", image::Folder, 0);
        add(laws, "Первый", image::Document, 101);
        taxes = add(laws, "Налоги", image::Folder, 0);
        add(root, "Второй", image::Document, 102);
        empty = add(root, "Пусто", image::Folder, 0);
        open(QStringLiteral("Окно документа"));
    }
    void TearDown() override { form.reset(); }

    // Folders get FolderOpen as their selected image, other nodes reuse their image. Every node
    // gets its own TDocInfo record with docId, which is 0 for folders and the root.
    TTreeNode* add(TTreeNode* parent, const char* utf8, int image, int32_t docId) {
        TTreeNode* node = book.AddChild(parent, cp1251::fromUtf8(utf8));
        node->SetImageIndex(image);
        node->SetSelectedIndex(image == image::Folder ? image::FolderOpen : image);
        auto record = TDocInfo::New();
        record->DocId = docId;
        node->SetObject(std::move(record));
        return node;
    }
    // The form gets 777 as the document id that OK files, and caption fills EditName. The
    // expanding hook counts each call and runs the change; the modified hook counts changes.
    void open(const QString& caption) {
        TFormUserBookMark::Hooks hooks;
        hooks.expanding = [this](const std::function<void()>& change) {
            ++expansions;
            change();
        };
        hooks.modified = [this] { ++changes; };
        form = std::make_unique<TFormUserBookMark>(book, icons, 777, caption, prompts, hooks);
    }
    QPushButton* button(const char* name) {
        return form->findChild<QPushButton*>(QLatin1String(name));
    }
    QLineEdit* editName() { return form->findChild<QLineEdit*>(QStringLiteral("EditName")); }
    // The dialog node that copies `original`.
    TTreeNode* copyOf(const TTreeNode* original) {
        for (TTreeNode* n = form->DialogTree().GetFirstNode(); n; n = n->GetNext())
            if (form->FindNode(n) == original) return n;
        return nullptr;
    }
    // Each text is indented by one blank per level, so " Законы" is level 1.
    std::vector<std::string> dialogTexts() {
        std::vector<std::string> texts;
        for (TTreeNode* n = form->DialogTree().GetFirstNode(); n; n = n->GetNext())
            texts.push_back(std::string(n->Level(), ' ') + n->Text());
        return texts;
    }
};

// Only the root and the three folders are copied; the bookmarks "Первый" and "Второй" stay out.
// The root is shown open, nothing is selected, and the name starts as the caption.
TEST_F(FormUserBookMarkTest, CopiesTheRootAndTheFoldersWithTheirRecordsShared) {
    EXPECT_EQ(dialogTexts(),
              (std::vector<std::string>{cp1251::fromUtf8("Закладки"), cp1251::fromUtf8(" Законы"),
                                        cp1251::fromUtf8("  Налоги"), cp1251::fromUtf8(" Пусто")}));
    for (TTreeNode* original : {root, laws, taxes, empty}) {
        TTreeNode* copy = copyOf(original);
        ASSERT_NE(copy, nullptr) << original->Text();
        EXPECT_EQ(copy->ImageIndex(), original->ImageIndex());
        EXPECT_EQ(copy->SelectedIndex(), original->SelectedIndex());
    }
    auto* view = form->findChild<QTreeView*>(QStringLiteral("TreeView"));
    EXPECT_TRUE(view->isExpanded(view->model()->index(0, 0))) << "the root is open";
    EXPECT_EQ(form->SelectedNode(), nullptr);
    EXPECT_EQ(editName()->text(), QStringLiteral("Окно документа"));
}

// With nothing selected every button is off. The root allows a new folder and OK but not edit or
// delete. A name of only blanks disables OK, while " x " enables it.
TEST_F(FormUserBookMarkTest, ButtonsFollowTheSelectedFolderAndTheName) {
    struct Case {
        const char* selected; // "root", "folder" or nothing
        const char* name;
        bool folder, edit, del, ok;
    } cases[] = {
        {nullptr, "Имя", false, false, false, false}, {"root", "Имя", true, false, false, true},
        {"folder", "Имя", true, true, true, true},    {"folder", "", true, true, true, false},
        {"folder", "   ", true, true, true, false},   {"root", " x ", true, false, false, true},
    };
    for (const Case& c : cases) {
        open(QString());
        if (c.selected) form->SelectNode(copyOf(std::string(c.selected) == "root" ? root : laws));
        editName()->setText(QString::fromUtf8(c.name));
        const std::string what =
            std::string(c.selected ? c.selected : "none") + " '" + c.name + "'";
        EXPECT_EQ(button("BtnFolder")->isEnabled(), c.folder) << what;
        EXPECT_EQ(button("BtnEdit")->isEnabled(), c.edit) << what;
        EXPECT_EQ(button("BtnDel")->isEnabled(), c.del) << what;
        EXPECT_EQ(button("BtnOK")->isEnabled(), c.ok) << what;
    }
}

// The caption is 300 'N's. OK adds a last child cut to 255 characters with the Document image and
// a record of DocId 777 and Date 0, expands the target and reports one change. This holds for a
// folder and for the root alike.
TEST_F(FormUserBookMarkTest, OkFilesTheDocumentUnderTheChosenFolderOrTheRoot) {
    for (TTreeNode* target : {taxes, root}) {
        open(QString(300, QLatin1Char('N')));
        form->SelectNode(copyOf(target));
        const int before = target->Count();
        const int changesBefore = changes;
        button("BtnOK")->click();
        EXPECT_EQ(form->result(), QDialog::Accepted);
        ASSERT_EQ(target->Count(), before + 1) << target->Text();
        TTreeNode* added = target->GetLastChild();
        EXPECT_EQ(form->NewBookmark(), added);
        EXPECT_EQ(added->Text(), std::string(255, 'N')) << "cut to 255 characters";
        EXPECT_EQ(added->ImageIndex(), image::Document);
        EXPECT_EQ(added->SelectedIndex(), image::Document);
        ASSERT_NE(NodeRecord(added), nullptr);
        EXPECT_EQ(NodeRecord(added)->DocId, 777);
        EXPECT_EQ(NodeRecord(added)->Date, 0);
        EXPECT_TRUE(target->Expanded());
        EXPECT_EQ(changes, changesBefore + 1);
    }
}

// The first prompt is cancelled and changes nothing. The second makes a folder cut from 300 to 255
// 'F's, linked by FindNode to a selected dialog copy. Both prompts opened with the "newFolder"
// string, laws went through the expanding hook, and one change was reported.
TEST_F(FormUserBookMarkTest, NewFolderGoesIntoBothTreesWithOneRecord) {
    form->SelectNode(copyOf(laws));
    prompts.folderNames = {std::nullopt, std::string(300, 'F')};
    button("BtnFolder")->click(); // cancelled
    EXPECT_EQ(laws->Count(), 2);
    EXPECT_EQ(changes, 0);
    button("BtnFolder")->click();
    EXPECT_EQ(prompts.presetNames,
              (std::vector<std::string>{kvLoadStr("newFolder"), kvLoadStr("newFolder")}));
    ASSERT_EQ(laws->Count(), 3);
    TTreeNode* made = laws->GetLastChild();
    EXPECT_EQ(made->Text(), std::string(255, 'F'));
    EXPECT_EQ(made->ImageIndex(), image::Folder);
    EXPECT_EQ(made->SelectedIndex(), image::FolderOpen);
    EXPECT_EQ(NodeRecord(made)->DocId, 0);
    TTreeNode* copy = form->SelectedNode();
    ASSERT_NE(copy, nullptr) << "the new folder is selected";
    EXPECT_EQ(copy->Text(), made->Text());
    EXPECT_EQ(form->FindNode(copy), made);
    EXPECT_TRUE(laws->Expanded());
    EXPECT_GT(expansions, 0) << "TreeBook expands as the program does";
    EXPECT_EQ(changes, 1);

    // A bookmark filed in the new folder lands in TreeBook's new folder.
    editName()->setText(QStringLiteral("Закладка"));
    button("BtnOK")->click();
    EXPECT_EQ(made->Count(), 1);
}

// The cancelled prompt opened with the folder's current name. An accepted rename keeps all 300
// characters in both trees.
TEST_F(FormUserBookMarkTest, RenamingAFolderKeepsTheWholeNameInBothTrees) {
    form->SelectNode(copyOf(empty));
    prompts.folderNames = {std::nullopt, std::string(300, 'R')};
    button("BtnEdit")->click();
    EXPECT_EQ(empty->Text(), cp1251::fromUtf8("Пусто"));
    EXPECT_EQ(prompts.presetNames.back(), cp1251::fromUtf8("Пусто"));
    EXPECT_EQ(changes, 0);
    button("BtnEdit")->click();
    EXPECT_EQ(empty->Text(), std::string(300, 'R')) << "a new title is not cut";
    EXPECT_EQ(copyOf(empty)->Text(), std::string(300, 'R'));
    EXPECT_EQ(changes, 1);
}

// The first confirmation says No and keeps the folder. The second deletes laws with the bookmark
// and the sub-folder under it, so TreeBook falls from 6 nodes to 3. The dialog keeps the root and
// "Пусто", and the buttons follow the new selection.
TEST_F(FormUserBookMarkTest, DeletingAFolderTakesItsBookmarksFromTreeBook) {
    form->SelectNode(copyOf(laws));
    prompts.confirmations = {false, true};
    button("BtnDel")->click();
    EXPECT_EQ(root->Count(), 3) << "No keeps the folder";
    EXPECT_EQ(changes, 0);
    button("BtnDel")->click();
    ASSERT_EQ(root->Count(), 2);
    EXPECT_EQ(root->Item(0)->Text(), cp1251::fromUtf8("Второй"));
    EXPECT_EQ(book.Count(), 3) << "the folder, its bookmark and its sub-folder are gone";
    EXPECT_EQ(dialogTexts(),
              (std::vector<std::string>{cp1251::fromUtf8("Закладки"), cp1251::fromUtf8(" Пусто")}));
    EXPECT_EQ(changes, 1);
    const TTreeNode* now = form->SelectedNode();
    EXPECT_EQ(button("BtnDel")->isEnabled(), now && now->Level() > 0) << "buttons follow";
}

// The twin has the same text but its own record, and it was added after "Пусто", so it is copy 2.
// Matching by record keeps it apart from laws, and null maps to null.
TEST_F(FormUserBookMarkTest, FindNodeMatchesTheRecordNotTheText) {
    TTreeNode* twin = add(root, "Законы", image::Folder, 0); // same text, own record
    open(QString());
    TTreeNode* copies = form->DialogTree().GetFirstNode();
    ASSERT_EQ(copies->Count(), 3);
    EXPECT_EQ(form->FindNode(copies->Item(0)), laws);
    EXPECT_EQ(form->FindNode(copies->Item(2)), twin);
    EXPECT_EQ(form->FindNode(nullptr), nullptr);
}

// Cancel files no bookmark, yet the folder made before it stays in TreeBook, giving the root 4
// children.
TEST_F(FormUserBookMarkTest, CancelKeepsTheFolderChangesAlreadyMade) {
    form->SelectNode(copyOf(root));
    prompts.folderNames = {std::string("Новая")};
    button("BtnFolder")->click();
    button("Button1")->click();
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->NewBookmark(), nullptr);
    EXPECT_EQ(root->Count(), 4);
}

// Return in EditName files the bookmark into the selected "Пусто" and accepts. Escape rejects and
// files nothing.
TEST_F(FormUserBookMarkTest, EnterFilesAndEscapeCancels) {
    form->show();
    form->SelectNode(copyOf(empty));
    QTest::keyClick(editName(), Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(empty->Count(), 1);

    open(QStringLiteral("Другое"));
    form->show();
    QTest::keyClick(editName(), Qt::Key_Escape);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(form->NewBookmark(), nullptr);
}

} // namespace
} // namespace kvelo
