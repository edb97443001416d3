// TFormURL over a catalogue with a base file and an editable base: the link
// at the selection presets target and bookmark, the tree is copied lazily
// from the catalogue, bookmark lists are cached per window, and the buttons
// write, remove and reselect links.
#include "search/FormURL.h"

#include "bases/UserBase.h"
#include "gui/NodeIcons.h"
#include "gui/QtText.h"
#include "gui/TreeView.h"
#include "settings/Settings.h"
#include "view/CatalogueFixture.h"
#include "view/FrmView.h"
#include "view/MemoryBase.h"
#include "view/ViewHost.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <sys/stat.h>

namespace kvelo {
namespace {

using testing::CatalogueFixture;
using testing::MemoryBase;

// The frame of the window the dialog is for: the link at its selection, its
// own bookmark names, and the links it was asked to set.
class LinkFrame : public TViewerFrame, public IViewer {
public:
    LinkFrame(FrameClass c, QWidget* parent) : TViewerFrame(c, parent) {}
    IViewer& Viewer() override { return *this; }

    // selLink is what GetSelLink reports when the dialog is built. bookmarks are the names
    // GetBookmarks hands out for the window's own document. setLinks records every SetLink target;
    // an empty string is what Remove writes.
    std::string selLink;
    std::vector<std::string> bookmarks;
    std::vector<std::string> setLinks;

    std::string GetCurrentLink() override { return {}; }
    int GetSelLength() override { return 1; }
    int GetFontSize() override { return 12; }
    std::string GetSelText() override { return {}; }
    std::string GetSelLink() override { return selLink; }
    int GetScrollPos() override { return 0; }
    std::function<void()> GetOnChange() override { return {}; }
    QWidget* GetControl() override { return this; }
    void SetSelLength(int) override {}
    void SetFontSize(int) override {}
    void SetPopupMenu(QMenu*) override {}
    void SetScrollPos(int) override {}
    void SetOnChange(std::function<void()>) override {}
    void SelectAll() override {}
    void LoadDocument(const std::string&, TStream&) override {}
    void GotoBookmark(const std::string&) override {}
    void ApplyFont(const QFont&) override {}
    void GetSelFont(QFont&) override {}
    void Print(int, int) override {}
    void PrintSelection() override {}
    void SetAlignment(int) override {}
    bool FindText(const std::string&, bool) override { return false; }
    // Appends to the caller's vector instead of replacing its contents.
    void GetBookmarks(std::vector<std::string>& names) override {
        names.insert(names.end(), bookmarks.begin(), bookmarks.end());
    }
    void AddBookmark(const std::string&) override {}
    void DeleteBookmark(const std::string&) override {}
    void SetLink(const std::string& target) override { setLinks.push_back(target); }
    bool CanSetLink() override { return true; }
    void SaveToStream(TStream&, bool, bool, bool) override {}
    void LoadFromStream(TStream&) override {}
};

// The view owns the frame it creates, so last stays valid only while the fixture's view lives;
// TearDown resets the view before anything else.
struct LinkFrames : IFrameFactory {
    LinkFrame* last = nullptr;
    std::unique_ptr<TViewerFrame> CreateFrame(FrameClass c, QWidget* parent) override {
        auto frame = std::make_unique<LinkFrame>(c, parent);
        last = frame.get();
        return frame;
    }
};


constexpr int kOther = 10000001;     // RTF with two bookmarks, two folders deep
constexpr int kOwn = 10000002;       // the window's document
constexpr int kBroken = 10000003;    // RTF the reader rejects
constexpr int kPlainText = 10000004; // not RTF

// cp gives the cp1251 bytes used for node texts, bodies and links; q gives a QString for comparing
// with combo items.
std::string cp(const char* utf8) {
    return cp1251::fromUtf8(utf8);
}

QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class FormURLTest : public CatalogueFixture {
protected:
    TQuietViewHost host;
    LinkFrames frames;
    NodeIcons icons;
    MemoryBase* user = nullptr;
    TTreeNode* otherNode = nullptr;
    TTreeNode* ownNode = nullptr;
    TTreeNode* shortcutNode = nullptr;
    std::unique_ptr<TFrmView> view;

    // After the main base file is opened, a MemoryBase is added over the catalogue root holding
    // Папка/Вложенная/Другой (kOther), Испорченный and Текст inside Папка, Свой (kOwn) at its root
    // and a shortcut to kOther. The view then opens kOwn, so kOwn is the window's own document,
    // and x and y are its bookmark names.
    void SetUp() override {
        CatalogueFixture::SetUp();
        pack("main.phb", demoManifest());
        open();
        auto base = std::make_unique<MemoryBase>(catalogue->Root());
        user = base.get();
        TTreeNode* folder = user->AddFolder(user->RootNode(), "Папка");
        TTreeNode* inner = user->AddFolder(folder, "Вложенная");
        // The tests expect the items "A" and "Статья 5" from this body: the bm_ prefix is dropped,
        // the underscore shows as a blank, and A comes first although it stands second in the
        // body.
        otherNode = user->AddDocument(
            inner, kOther, "Другой",
            cp("{\\rtf1 {\\*\\bkmkstart bm_Статья_5}Статья 5\\par {\\*\\bkmkstart bm_A}A\\par}"));
        user->AddDocument(folder, kBroken, "Испорченный", "{\\rtf1 {\\*\\bkmkstart bm_X}cut");
        user->AddDocument(folder, kPlainText, "Текст", "plain {\\*\\bkmkstart bm_X}");
        ownNode = user->AddDocument(user->RootNode(), kOwn, "Свой", "{\\rtf1 own}");
        shortcutNode = user->AddShortcut(user->RootNode(), "Ярлык", kOther);
        bases().AddBase(std::move(base));
        view = std::make_unique<TFrmView>(bases(), host, frames);
        view->Navigate(std::to_string(kOwn), true);
        ASSERT_EQ(view->Tag(), kOwn);
        frame().bookmarks = {"x", "y"};
    }
    // The view goes before the catalogue fixture tears down because it was built on bases().
    // LinksAdded lives in the shared AppSettings and OK raises it, so it is set back to 0 for the
    // next test.
    void TearDown() override {
        view.reset();
        AppSettings().LinksAdded = 0;
        CatalogueFixture::TearDown();
    }
    LinkFrame& frame() { return *frames.last; }
    // The selection link has to be set before construction, because the dialog reads it when it is
    // built to preset target and bookmark.
    std::unique_ptr<TFormURL> openDialog(const std::string& selLink = {}) {
        frame().selLink = selLink;
        return std::make_unique<TFormURL>(*view, bases(), icons);
    }
    // Maps the selected dialog node back to the catalogue node it copies; returns null when
    // nothing is selected.
    static TTreeNode* chosen(TFormURL& dialog) {
        TTreeNode* selected = dialog.TreeView()->Selected();
        return selected ? dialog.CatalogueNodeOf(selected) : nullptr;
    }
    // ASSERT_NE in a void helper only leaves the helper; the caller goes on after a failure.
    static void choose(TFormURL& dialog, TTreeNode* catalogueNode) {
        TTreeNode* node = dialog.DialogNodeOf(catalogueNode);
        ASSERT_NE(node, nullptr);
        dialog.TreeView()->Select(node);
    }
    static QStringList items(TFormURL& dialog) {
        QStringList names;
        for (int i = 0; i < dialog.ComboBox()->count(); ++i)
            names << dialog.ComboBox()->itemText(i);
        return names;
    }
    static void click(TFormURL& dialog, const char* name) {
        dialog.findChild<QPushButton*>(QLatin1String(name))->click();
    }
    static bool enabled(TFormURL& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(QLatin1String(name))->isEnabled();
    }
};

// The own id passed is 7. A numeric part before the first '#' is the target; an empty or
// non-numeric part gives 7. Everything after the first '#' is the bookmark, so "#a#b" gives 7 and
// "a#b", and "12a#x" gives 7 and "x".
TEST(LinkPresets, TheLinkAtTheSelectionGivesTargetAndBookmark) {
    const struct {
        const char* link;
        int targetId;
        const char* bookmark;
    } cases[] = {
        {"", 7, ""},    {"104", 104, ""},  {"104#x", 104, "x"}, {"#x", 7, "x"},
        {"abc", 7, ""}, {"12a#x", 7, "x"}, {"104#", 104, ""},   {"#a#b", 7, "a#b"},
    };
    for (const auto& c : cases) {
        const LinkPreset preset = ParseLinkPreset(c.link, 7);
        EXPECT_EQ(preset.targetId, c.targetId) << c.link;
        EXPECT_EQ(preset.bookmark, c.bookmark) << c.link;
    }
}

// Walks the focus chain once around from the tree back to it, keeping only widgets that take Tab
// focus.
TEST_F(FormURLTest, TabGoesThroughTheControlsAsTheyStand) {
    auto dialog = openDialog();
    QStringList order;
    QWidget* widget = dialog->TreeView();
    do {
        if (widget->focusPolicy() & Qt::TabFocus) order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != dialog->TreeView());
    EXPECT_EQ(order.join(QLatin1Char(' ')).toStdString(),
              "TreeView ComboBox BtnSameDoc ButtonOK Button1 Button2");
}

// Return on a folder toggles its expansion and leaves the dialog open. On a document it accepts
// and writes the document's id as the link.
TEST_F(FormURLTest, EnterOpensAFolderAndMakesTheLinkOnADocument) {
    auto dialog = openDialog();
    TTreeNode* folder = dialog->DialogNodeOf(user->RootNode()->GetFirstChild());
    ASSERT_NE(folder, nullptr);
    dialog->TreeView()->Select(folder);
    const bool wasOpen = folder->Expanded();
    QTest::keyClick(dialog->TreeView(), Qt::Key_Return);
    EXPECT_NE(folder->Expanded(), wasOpen);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    choose(*dialog, otherNode);
    QTest::keyClick(dialog->TreeView(), Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(frame().setLinks, std::vector<std::string>{std::to_string(kOther)});
}

// Link "103" selects catalogue node 103, and every dialog ancestor of it is expanded. The user
// base root, the last child of the dialog root, holds one child whose Data is 0 and is not
// expanded, so that branch has not been copied.
TEST_F(FormURLTest, TheTargetIsSelectedThroughFoldersReadOnTheWay) {
    const auto dialog = openDialog("103");
    TTreeNode* target = bases().LocateNode(103);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(chosen(*dialog), target);
    for (TTreeNode* p = dialog->TreeView()->Selected()->Parent(); p; p = p->Parent())
        EXPECT_TRUE(p->Expanded()) << p->Text();
    EXPECT_TRUE(enabled(*dialog, "ButtonOK"));
    // Branches off the path are not copied yet: the user base has only its stand-in.
    TTreeNode* root = dialog->DialogNodes().GetFirstNode();
    TTreeNode* userRoot = root->GetLastChild();
    ASSERT_EQ(dialog->CatalogueNodeOf(userRoot), user->RootNode());
    ASSERT_EQ(userRoot->Count(), 1);
    EXPECT_EQ(userRoot->GetFirstChild()->Data(), 0);
    EXPECT_FALSE(userRoot->Expanded());
}

// An unknown id selects nothing and disables OK. Expanding the dialog root copies the catalogue
// root's children one for one. Expanding "Кодексы" makes the catalogue read its three children
// from the base file, and the copies keep their catalogue icons.
TEST_F(FormURLTest, AMissingTargetSelectsNothingAndTheTreeIsPickedByHand) {
    const auto dialog = openDialog("999999#x");
    EXPECT_EQ(dialog->TreeView()->Selected(), nullptr);
    EXPECT_FALSE(enabled(*dialog, "ButtonOK"));
    TTreeNode* root = dialog->DialogNodes().GetFirstNode();
    EXPECT_EQ(root->ImageIndex(), 6);
    root->Expand();
    ASSERT_TRUE(root->Expanded());
    ASSERT_EQ(root->Count(), catalogue->Root()->Count());
    for (int i = 0; i < root->Count(); ++i)
        EXPECT_EQ(dialog->CatalogueNodeOf(root->Item(i)), catalogue->Root()->Item(i));
    // A base-file folder that the catalogue has not read yet is read on expansion.
    TTreeNode* codes = nullptr;
    TTreeNode* mainRoot = root->GetFirstChild();
    mainRoot->Expand();
    for (int i = 0; i < mainRoot->Count(); ++i)
        if (mainRoot->Item(i)->Text() == cp("Кодексы")) codes = mainRoot->Item(i);
    ASSERT_NE(codes, nullptr);
    codes->Expand();
    TTreeNode* source = dialog->CatalogueNodeOf(codes);
    ASSERT_EQ(source->Count(), 3) << "read from the base file";
    ASSERT_EQ(codes->Count(), 3);
    for (int i = 0; i < codes->Count(); ++i) {
        EXPECT_EQ(dialog->CatalogueNodeOf(codes->Item(i)), source->Item(i));
        EXPECT_EQ(codes->Item(i)->ImageIndex(), source->Item(i)->ImageIndex());
    }
    choose(*dialog, otherNode);
    EXPECT_TRUE(enabled(*dialog, "ButtonOK"));
}

// The folder "Я" comes first, then the documents with the larger last argument first: "А новый"
// (200) before "Б старый" (100), whatever the letters say.
TEST_F(FormURLTest, TheUsersFoldersAreSortedByTheCatalogueRule) {
    TTreeNode* folder = user->AddFolder(user->RootNode(), "Порядок");
    user->AddDocument(folder, 10000011, "Б старый", "{\\rtf1 }", 100);
    user->AddFolder(folder, "Я");
    TTreeNode* newest = user->AddDocument(folder, 10000012, "А новый", "{\\rtf1 }", 200);
    const auto dialog = openDialog();
    TTreeNode* copy = dialog->DialogNodeOf(newest)->Parent();
    std::vector<std::string> texts;
    for (int i = 0; i < copy->Count(); ++i)
        texts.push_back(cp1251::toUtf8(copy->Item(i)->Text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"Я", "А новый", "Б старый"}));
}

// "#y" names no document, so the own document is selected. The combo holds an empty item and then
// the frame's own names x and y, with y preset.
TEST_F(FormURLTest, AnOwnBookmarkLinkOpensOnTheOwnDocumentWithTheNamePreset) {
    const auto dialog = openDialog("#y");
    EXPECT_EQ(chosen(*dialog), ownNode);
    EXPECT_EQ(items(*dialog), (QStringList{QString(), q("x"), q("y")}));
    EXPECT_EQ(dialog->ComboBox()->currentText(), q("y"));
}

TEST_F(FormURLTest, ALinkWithABookmarkSelectsTheDocumentAndPresetsTheName) {
    const auto dialog = openDialog(std::to_string(kOther) + cp("#Статья 5"));
    EXPECT_EQ(chosen(*dialog), otherNode);
    EXPECT_EQ(items(*dialog), (QStringList{QString(), q("A"), q("Статья 5")}));
    EXPECT_EQ(dialog->ComboBox()->currentText(), q("Статья 5"));
}

// MemoryBase counts body reads. Two drop-downs, then the shortcut to the same document and then a
// second dialog on the same window together read kOther once, and view->BookmarkCache is left
// holding kOther.
TEST_F(FormURLTest, ABodyIsReadOncePerWindowAndDocument) {
    {
        const auto dialog = openDialog();
        choose(*dialog, otherNode);
        dialog->DropDown();
        dialog->DropDown();
        choose(*dialog, shortcutNode); // stands for the same document
        dialog->DropDown();
        EXPECT_EQ(items(*dialog), (QStringList{QString(), q("A"), q("Статья 5")}));
    }
    const auto again = openDialog();
    choose(*again, otherNode);
    again->DropDown();
    EXPECT_EQ(items(*again), (QStringList{QString(), q("A"), q("Статья 5")}));
    EXPECT_EQ(user->reads[kOther], 1);
    EXPECT_EQ(view->BookmarkCache.docId, kOther);
}

// A body the RTF reader rejects and a body that is not RTF both leave just the empty item.
TEST_F(FormURLTest, BodiesWithoutReadableBookmarksGiveTheEmptyItemOnly) {
    const auto dialog = openDialog();
    for (int id : {kBroken, kPlainText}) {
        choose(*dialog, bases().LocateNode(id));
        dialog->DropDown();
        EXPECT_EQ(items(*dialog), QStringList{QString()}) << id;
    }
}

// A null written means nothing may change: no SetLink, the view stays unmodified, and LinksAdded
// and LastLinkTarget keep the values set before. A bookmark in the own document is written as "#x"
// with no id. The own document alone and the catalogue top write nothing. A new choice drops a
// preset bookmark, leaving only the id.
TEST_F(FormURLTest, OkWritesTheTargetTextOfTheChoice) {
    const std::string other = std::to_string(kOther);
    const struct {
        const char* name;
        std::string selLink;  // the link at the selection
        TTreeNode* choice;    // null: keep what the dialog preselected
        const char* bookmark; // null: keep the preset
        const char* written;  // null: nothing is written
        int lastTarget;
    } cases[] = {
        {"another document's bookmark", "", otherNode, "Статья 5", "10000001#Статья 5", kOther},
        {"another document", "", otherNode, "", "10000001", kOther},
        {"a shortcut's document", "", shortcutNode, "", "10000001", kOther},
        {"an own bookmark", "", ownNode, "x", "#x", kOwn},
        {"the own document alone", "", ownNode, "", nullptr, 0},
        {"the top, which names no document", "", catalogue->Root(), "", nullptr, 0},
        {"an own bookmark unchanged", "#y", nullptr, nullptr, "#y", kOwn},
        {"another bookmark unchanged", other + "#A", nullptr, nullptr, "10000001#A", kOther},
        {"a new choice drops the preset", "#y", otherNode, nullptr, "10000001", kOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view, frame and settings are shared by every case, so each case resets the link
        // record, the modified flag, LastLinkTarget and LinksAdded (2, expected to become 3).
        frame().setLinks.clear();
        view->SetModified(false);
        view->LastLinkTarget = 0;
        AppSettings().LinksAdded = 2;
        const auto dialog = openDialog(c.selLink);
        if (c.choice) choose(*dialog, c.choice);
        if (c.bookmark) {
            dialog->DropDown();
            dialog->ComboBox()->setCurrentIndex(dialog->ComboBox()->findText(q(c.bookmark)));
        }
        click(*dialog, "ButtonOK");
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        if (!c.written) {
            EXPECT_TRUE(frame().setLinks.empty());
            EXPECT_FALSE(view->IsModified());
            EXPECT_EQ(AppSettings().LinksAdded, 2);
            EXPECT_EQ(view->LastLinkTarget, 0);
            continue;
        }
        EXPECT_EQ(frame().setLinks, std::vector<std::string>{cp(c.written)});
        EXPECT_TRUE(view->IsModified());
        EXPECT_EQ(AppSettings().LinksAdded, 3);
        EXPECT_EQ(view->LastLinkTarget, c.lastTarget);
    }
}

// Two nodes of the catalogue's own user base share DocId 10000500, and the one with image 16 is
// chosen. Its body is written to DocFilePath after the parent directory is created. The link and
// LastLinkTarget carry that DocId with the bookmark "Пункт 1".
TEST_F(FormURLTest, AShortcutOfTheUsersBaseLinksToItsDocument) {
    TUserBase* users = catalogue->UserBase();
    ASSERT_NE(users, nullptr);
    constexpr int contract = 10000500;
    auto addNode = [&](const char* utf8, int image) {
        TTreeNode* node = catalogue->TreeBase.AddChild(users->RootNode(), cp(utf8));
        node->SetImageIndex(image);
        auto record = TUserDocInfo::New();
        record->DocId = contract;
        node->SetObject(std::move(record));
        return node;
    };
    addNode("Договор", 4);
    TTreeNode* shortcut = addNode("Ярлык договора", 16);
    const std::string body = cp("{\\rtf1 {\\*\\bkmkstart bm_Пункт_1}Пункт 1\\par}");
    const std::string path = users->DocFilePath(contract);
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    WriteFileAtomic(path, body.data(), body.size());

    const auto dialog = openDialog();
    choose(*dialog, shortcut);
    dialog->DropDown();
    EXPECT_EQ(items(*dialog), (QStringList{QString(), q("Пункт 1")}));
    dialog->ComboBox()->setCurrentIndex(1);
    click(*dialog, "ButtonOK");
    EXPECT_EQ(frame().setLinks, std::vector<std::string>{cp("10000500#Пункт 1")});
    EXPECT_EQ(view->LastLinkTarget, contract);
}

// Remove writes an empty link and marks the view modified, but LinksAdded stays 0.
TEST_F(FormURLTest, RemoveTakesTheLinkAway) {
    const auto dialog = openDialog(std::to_string(kOther));
    click(*dialog, "Button1");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(frame().setLinks, std::vector<std::string>{""});
    EXPECT_TRUE(view->IsModified());
    EXPECT_EQ(AppSettings().LinksAdded, 0);
}

TEST_F(FormURLTest, CancelChangesNothing) {
    const auto dialog = openDialog(std::to_string(kOther));
    click(*dialog, "Button2");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(frame().setLinks.empty());
    EXPECT_FALSE(view->IsModified());
}

// BtnSameDoc is disabled while LastLinkTarget is 0. Set to 103, it moves the selection from the
// own document to node 103 without closing the dialog. A target found in no base leaves the
// selection where it was.
TEST_F(FormURLTest, SameTargetSelectsTheTargetOfTheLastLinkMade) {
    EXPECT_FALSE(enabled(*openDialog(), "BtnSameDoc")) << "no link made in this window yet";
    view->LastLinkTarget = 103;
    const auto dialog = openDialog();
    ASSERT_TRUE(enabled(*dialog, "BtnSameDoc"));
    EXPECT_EQ(chosen(*dialog), ownNode);
    click(*dialog, "BtnSameDoc");
    EXPECT_EQ(chosen(*dialog), bases().LocateNode(103));
    EXPECT_EQ(dialog->result(), 0) << "the dialog stays open";
    view->LastLinkTarget = 999999; // no longer in any base
    click(*dialog, "BtnSameDoc");
    EXPECT_EQ(chosen(*dialog), bases().LocateNode(103));
}

} // namespace
} // namespace kvelo
