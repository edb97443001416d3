/*
 * A dialog that files a new bookmark for document docId_ into a bookmark tree. The constructor
 * copies only the folder nodes of bookTree_ into dialogTree_, and each copy's Data holds the
 * record pointer of its source node. FindNode maps a dialog node back by scanning bookTree_ for
 * that same record. Folder creation, renaming and deletion are applied to both trees. OK adds a
 * document node under the matching book folder. Through hooks_, the caller can wrap each expansion
 * of a book node and is told of every change. Folder names and confirmations come from prompts_.
 */
#include "search/FormUserBookMark.h"

#include "bases/DocInfo.h"
#include "bases/NodeKinds.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "search/BookmarkPrompts.h"
#include "settings/Settings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kvelo {
namespace {

// The limit counts bytes of the converted text, not characters.
constexpr size_t MaxBookmarkText = 255;

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// The record a dialog node shares with its TreeBook node.
const TDocInfo* sharedRecord(const TTreeNode* dialogNode) {
    // Null when the source node had no record, and then FindNode finds nothing.
    return reinterpret_cast<const TDocInfo*>(dialogNode->Data());
}

TTreeNode* addFolder(TTreeNodes& tree, TTreeNode* parent, const std::string& text) {
    TTreeNode* folder = tree.AddChild(parent, text);
    folder->SetImageIndex(image::Folder);
    folder->SetSelectedIndex(image::FolderOpen);
    return folder;
}

} // namespace

std::string BookmarkText(const QString& text) {
    // Longer text is cut at 255 bytes; shorter text is returned whole.
    return ToCp1251(text).substr(0, MaxBookmarkText);
}

// When bookTree_ is empty, dialogTree_ stays empty, nothing can be selected, and updateButtons
// leaves OK and the folder buttons disabled.
TFormUserBookMark::TFormUserBookMark(TTreeNodes& bookTree, const NodeIcons& icons, int32_t docId,
                                     const QString& caption, IBookmarkPrompts& prompts, Hooks hooks,
                                     QWidget* parent)
    : QDialog(parent), TNForm(this), bookTree_(bookTree), docId_(docId), prompts_(prompts),
      hooks_(std::move(hooks)), model_(std::make_unique<TreeModel>(dialogTree_, icons)) {
    setObjectName(QStringLiteral("FormUserBookMark"));
    setWindowTitle(QStringLiteral("Новая закладка"));
    buildControls();
    if (const TTreeNode* root = bookTree_.GetFirstNode()) {
        TTreeNode* copy = dialogTree_.AddChildObject(
            nullptr, root->Text(), reinterpret_cast<std::intptr_t>(NodeRecord(root)));
        copy->SetImageIndex(root->ImageIndex());
        copy->SetSelectedIndex(root->SelectedIndex());
        copyFolders(root, copy);
        treeView_->expand(model_->IndexOf(copy));
    }
    Localize();
    // The caption is the initial bookmark name, and updateButtons then sets the buttons from it.
    editName_->setText(caption);
    updateButtons();
}

TFormUserBookMark::~TFormUserBookMark() {
    // model_ is destroyed before the base QDialog deletes the child view, so the view is detached
    // here to keep it from using a freed model.
    treeView_->setModel(nullptr);
}

void TFormUserBookMark::buildControls() {
    auto* label1 = new QLabel(QStringLiteral("Наименование закладки :"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    editName_ = new QLineEdit(this);
    editName_->setObjectName(QStringLiteral("EditName"));
    label1->setBuddy(editName_);
    auto* group = new QGroupBox(QStringLiteral(" Папки "), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* label2 = new QLabel(QStringLiteral("Папки :"), group);
    label2->setObjectName(QStringLiteral("Label2"));
    treeView_ = new QTreeView(group);
    treeView_->setObjectName(QStringLiteral("TreeView"));
    treeView_->setHeaderHidden(true);
    treeView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The model is set before selectionModel() is connected below, because setModel replaces the
    // view's selection model.
    treeView_->setModel(model_.get());
    label2->setBuddy(treeView_);
    btnFolder_ = button(group, "BtnFolder", QStringLiteral("Новая"));
    btnEdit_ = button(group, "BtnEdit", QStringLiteral("Изменить"));
    btnDel_ = button(group, "BtnDel", QStringLiteral("Удалить..."));
    btnOk_ = button(this, "BtnOK", QStringLiteral("ОК"));
    btnOk_->setDefault(true);
    QPushButton* cancel = button(this, "Button1", QStringLiteral("Отмена"));

    auto* folderButtons = new QVBoxLayout;
    folderButtons->addWidget(btnFolder_);
    folderButtons->addWidget(btnEdit_);
    folderButtons->addWidget(btnDel_);
    folderButtons->addStretch();
    auto* groupLayout = new QGridLayout(group);
    groupLayout->addWidget(label2, 0, 0);
    groupLayout->addWidget(treeView_, 1, 0);
    groupLayout->addLayout(folderButtons, 1, 1);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(btnOk_);
    closing->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(editName_);
    layout->addWidget(group, 1);
    layout->addLayout(closing);
    resize(420, 400);

    connect(editName_, &QLineEdit::textChanged, this, &TFormUserBookMark::updateButtons);
    connect(treeView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TFormUserBookMark::updateButtons);
    connect(btnFolder_, &QPushButton::clicked, this, &TFormUserBookMark::newFolder);
    connect(btnEdit_, &QPushButton::clicked, this, &TFormUserBookMark::editFolder);
    connect(btnDel_, &QPushButton::clicked, this, &TFormUserBookMark::deleteFolder);
    connect(btnOk_, &QPushButton::clicked, this, &TFormUserBookMark::accept);
    connect(cancel, &QPushButton::clicked, this, &TFormUserBookMark::reject);
}

void TFormUserBookMark::copyFolders(const TTreeNode* from, TTreeNode* to) {
    for (int i = 0; i < from->Count(); ++i) {
        const TTreeNode* child = from->Item(i);
        // Document nodes are skipped, so the dialog shows folders only, at any depth.
        if (!IsFolder(child)) continue;
        TTreeNode* copy = dialogTree_.AddChildObject(
            to, child->Text(), reinterpret_cast<std::intptr_t>(NodeRecord(child)));
        copy->SetImageIndex(child->ImageIndex());
        copy->SetSelectedIndex(child->SelectedIndex());
        copyFolders(child, copy);
    }
}

// This is a linear scan of every book node. It returns null for a null node, for a node without a
// record, and for a folder whose record exists only in orphanRecords_.
TTreeNode* TFormUserBookMark::FindNode(const TTreeNode* dialogNode) const {
    const TDocInfo* record = dialogNode ? sharedRecord(dialogNode) : nullptr;
    if (!record) return nullptr;
    for (TTreeNode* n = bookTree_.GetFirstNode(); n; n = n->GetNext())
        if (NodeRecord(n) == record) return n;
    return nullptr;
}

TTreeNode* TFormUserBookMark::SelectedNode() const {
    const QModelIndexList selected = treeView_->selectionModel()->selectedIndexes();
    // The view allows single selection, so the first index is the only one.
    return selected.isEmpty() ? nullptr : TreeModel::NodeAt(selected.first());
}

void TFormUserBookMark::SelectNode(TTreeNode* node) {
    const QModelIndex index = model_->IndexOf(node);
    treeView_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    treeView_->scrollTo(index);
}

void TFormUserBookMark::updateButtons() {
    const TTreeNode* selected = SelectedNode();
    // The top may receive new folders but cannot be renamed or deleted. OK needs a folder and a
    // name that is not blank after trimming.
    const bool belowRoot = selected && selected != dialogTree_.GetFirstNode();
    btnFolder_->setEnabled(selected != nullptr);
    btnEdit_->setEnabled(belowRoot);
    btnDel_->setEnabled(belowRoot);
    btnOk_->setEnabled(selected && !editName_->text().trimmed().isEmpty());
}

void TFormUserBookMark::accept() {
    // The bookmark is added only when the selected folder has a book counterpart; otherwise the
    // dialog still closes and nothing is added.
    if (TTreeNode* folder = FindNode(SelectedNode())) {
        auto record = TDocInfo::New();
        record->DocId = docId_;
        newBookmark_ = bookTree_.AddChild(folder, BookmarkText(editName_->text()));
        newBookmark_->SetImageIndex(image::Document);
        newBookmark_->SetSelectedIndex(image::Document);
        newBookmark_->SetObject(std::move(record));
        expandInBook(folder);
        changed();
    }
    QDialog::accept();
}

void TFormUserBookMark::newFolder() {
    TTreeNode* selected = SelectedNode();
    if (!selected) return;
    FolderDialogState state;
    state.name = kvLoadStr("newFolder");
    // A cancelled prompt leaves both trees untouched.
    if (!prompts_.EditFolderDialog(state)) return;
    const std::string name = BookmarkText(FromCp1251(state.name));
    auto record = TDocInfo::New();
    TTreeNode* copy = addFolder(dialogTree_, selected, name);
    // The raw pointer is taken before ownership moves to the book node, so both trees share the
    // same record, and FindNode relies on that.
    copy->SetData(reinterpret_cast<std::intptr_t>(record.get()));
    treeView_->expand(model_->IndexOf(selected));
    if (TTreeNode* parent = FindNode(selected)) {
        addFolder(bookTree_, parent, name)->SetObject(std::move(record));
        expandInBook(parent);
        changed();
    } else {
        // With no book counterpart, the record is kept alive here so the dialog node's Data stays
        // valid; the folder then exists only in the dialog.
        orphanRecords_.push_back(std::move(record));
    }
    SelectNode(copy);
}

void TFormUserBookMark::editFolder() {
    TTreeNode* selected = SelectedNode();
    // The top is excluded, matching the disabled Edit button.
    if (!selected || selected == dialogTree_.GetFirstNode()) return;
    FolderDialogState state;
    state.name = selected->Text();
    if (!prompts_.EditFolderDialog(state)) return;
    selected->SetText(state.name);
    if (TTreeNode* original = FindNode(selected)) original->SetText(state.name);
    // changed is reported even when only the dialog copy was renamed.
    changed();
}

void TFormUserBookMark::deleteFolder() {
    TTreeNode* selected = SelectedNode();
    if (!selected || selected == dialogTree_.GetFirstNode()) return;
    if (!prompts_.Confirm(LoadStr("delFolder"))) return;
    // The book node is found and deleted before the dialog node is freed, because FindNode reads
    // the selected node's Data.
    if (TTreeNode* original = FindNode(selected)) bookTree_.Delete(original);
    dialogTree_.Delete(selected);
    changed();
    // The deleted node may have been the selection, so the buttons are re-evaluated.
    updateButtons();
}

void TFormUserBookMark::expandInBook(TTreeNode* node) {
    // When an expanding hook is set, it receives the expansion as a callback and decides how to
    // run it; without one, the node is expanded directly.
    const auto expand = [node] { node->Expand(); };
    if (hooks_.expanding)
        hooks_.expanding(expand);
    else
        expand();
}

void TFormUserBookMark::changed() {
    // The modified hook is optional; with none set, changes are not reported.
    if (hooks_.modified) hooks_.modified();
}

} // namespace kvelo
