#include "search/FormURL.h"

#include "bases/DocInfo.h"
#include "bases/KveloBases.h"
#include "bases/NodeKinds.h"
#include "gui/QtText.h"
#include "gui/TreeModel.h"
#include "gui/TreeView.h"
#include "settings/Settings.h"
#include "view/Address.h"
#include "view/BodyBookmarks.h"
#include "view/FrmView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace kvelo {
namespace {

// A combo box that asks for its items each time its list drops down.
class DropDownList : public QComboBox {
public:
    DropDownList(QWidget* parent, std::function<void()> onDropDown)
        : QComboBox(parent), onDropDown_(std::move(onDropDown)) {}
    void showPopup() override {
        onDropDown_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> onDropDown_;
};

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Dialog nodes carry their catalogue node in Data; only the stand-in child
// that makes an unread folder expandable carries none.
bool isPlaceholder(const TTreeNode* node) {
    return node->Level() > 0 && node->Data() == 0;
}

bool hasRealChildren(const TTreeNode* node) {
    return node->HasChildren() && !isPlaceholder(node->GetFirstChild());
}

// The catalogue's own stand-in for a folder it has not read.
bool isCataloguePlaceholder(const TTreeNode* node) {
    return node->Data() == 0 && !node->Object() && node->Text().empty() && !node->HasChildren();
}

} // namespace

LinkPreset ParseLinkPreset(const std::string& link, int ownDocId) {
    LinkPreset preset{ownDocId, {}};
    const size_t hash = link.find('#');
    std::string document = link;
    if (hash != std::string::npos) {
        preset.bookmark = link.substr(hash + 1);
        document = link.substr(0, hash);
    }
    if (!document.empty())
        if (const std::optional<int> id = ParseDecimal(document)) preset.targetId = *id;
    return preset;
}

TFormURL::TFormURL(TFrmView& window, TKveloBases& catalogue, const NodeIcons& icons,
                   QWidget* parent)
    : QDialog(parent), TNForm(this), window_(window), catalogue_(catalogue),
      model_(std::make_unique<TreeModel>(nodes_, icons)), treeView_(new TTreeView(this)),
      comboBox_(new DropDownList(this, [this] { DropDown(); })),
      buttonOK_(button(this, "ButtonOK", QStringLiteral("ОК"))),
      btnSameDoc_(button(this, "BtnSameDoc", QStringLiteral("Туда же"))) {
    setObjectName(QStringLiteral("FormURL"));
    setWindowTitle(QStringLiteral("Создание гиперссылки"));
    treeView_->setObjectName(QStringLiteral("TreeView"));
    treeView_->SetTreeModel(model_.get());
    comboBox_->setObjectName(QStringLiteral("ComboBox"));
    buttonOK_->setDefault(true);
    createLayout();
    connectTree();
    Localize();
    buildTree();
    presetFromLink();
}

void TFormURL::createLayout() {
    QPushButton* remove = button(this, "Button1", QStringLiteral("Удалить"));
    QPushButton* cancel = button(this, "Button2", QStringLiteral("Отмена"));
    connect(buttonOK_, &QPushButton::clicked, this, &TFormURL::ButtonOKClick);
    connect(remove, &QPushButton::clicked, this, &TFormURL::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &TFormURL::reject);
    connect(btnSameDoc_, &QPushButton::clicked, this, &TFormURL::BtnSameDocClick);
    // The buttons are made after the tree and the list; Tab takes them left to right.
    setTabOrder(comboBox_, btnSameDoc_);
    setTabOrder(btnSameDoc_, buttonOK_);
    setTabOrder(buttonOK_, remove);
    setTabOrder(remove, cancel);
    QLabel* documentLabel = label(this, "Label1", QStringLiteral("&Документ :"));
    documentLabel->setBuddy(treeView_);
    QLabel* bookmarkLabel = label(this, "Label2", QStringLiteral("&Закладка:"));
    bookmarkLabel->setBuddy(comboBox_);
    auto* grid = new QGridLayout(this);
    grid->addWidget(documentLabel, 0, 0, 1, 4);
    grid->addWidget(treeView_, 1, 0, 1, 4);
    grid->addWidget(bookmarkLabel, 2, 0, 1, 4);
    grid->addWidget(comboBox_, 3, 0, 1, 4);
    grid->addWidget(btnSameDoc_, 4, 0);
    grid->addWidget(buttonOK_, 4, 1);
    grid->addWidget(remove, 4, 2);
    grid->addWidget(cancel, 4, 3);
    resize(480, 420); // fits a small screen at double scale
}

// The tree view only reports expand requests; the dialog always grants them.
void TFormURL::connectTree() {
    nodes_.OnExpanding = [this](TTreeNode* node) { return fillOnExpand(node); };
    auto toggle = [](TTreeNode* node) { node->Expanded() ? node->Collapse() : node->Expand(); };
    connect(treeView_, &TTreeView::ExpandButtonPressed, this, toggle);
    // Enter (or a double click) on a folder opens it; on a document it makes the link.
    connect(treeView_, &TTreeView::NodeDoubleClicked, this,
            [this, toggle](TTreeNode* node, Qt::KeyboardModifiers) {
                if (node->Level() == 0 || IsFolder(CatalogueNodeOf(node)))
                    toggle(node);
                else
                    ButtonOKClick();
            });
    connect(treeView_, &TTreeView::ExpandKeyPressed, this,
            [](TTreeNode* node, bool expand) { expand ? node->Expand() : node->Collapse(); });
    connect(treeView_, &TTreeView::SelectionChanged, this, &TFormURL::selectionChanged);
}

TFormURL::~TFormURL() {
    // The view lets go of the model before the model of the nodes goes.
    treeView_->setModel(nullptr);
}

void TFormURL::buildTree() {
    TTreeNode* root = nodes_.AddChild(nullptr, kvLoadStr("kvlBase"));
    root->SetImageIndex(image::CatalogueRoot);
    root->SetSelectedIndex(image::CatalogueRoot);
    nodes_.AddChild(root, std::string()); // expandable even when no target is found
}

void TFormURL::presetFromLink() {
    const LinkPreset preset = ParseLinkPreset(window_.DocViewer().GetSelLink(), window_.Tag());
    TTreeNode* target = nullptr;
    try {
        target = DialogNodeOf(catalogue_.LocateNode(preset.targetId));
    } catch (const std::exception&) {
        target = nullptr; // the user picks the target by hand
    }
    if (target) selectShown(target);
    buttonOK_->setEnabled(treeView_->Selected() != nullptr);
    presetBookmark_ = preset.bookmark;
    if (!presetBookmark_.empty()) DropDown();
    btnSameDoc_->setEnabled(window_.LastLinkTarget > 0);
}

// Selects a dialog node with its ancestors expanded.
void TFormURL::selectShown(TTreeNode* dialogNode) {
    for (TTreeNode* p = dialogNode->Parent(); p; p = p->Parent())
        p->Expand();
    treeView_->Select(dialogNode);
}

void TFormURL::selectionChanged() {
    presetBookmark_.clear();
    comboBox_->setCurrentIndex(-1);
    buttonOK_->setEnabled(treeView_->Selected() != nullptr);
}

// Expansion is always allowed; an unread folder is copied from the catalogue first.
bool TFormURL::fillOnExpand(TTreeNode* dialogNode) {
    if (dialogNode->HasChildren() && !hasRealChildren(dialogNode))
        copyChildren(CatalogueNodeOf(dialogNode), dialogNode);
    return true;
}

TTreeNode* TFormURL::CatalogueNodeOf(const TTreeNode* dialogNode) const {
    if (dialogNode->Level() == 0) return catalogue_.RootNode();
    return reinterpret_cast<TTreeNode*>(dialogNode->Data());
}

TTreeNode* TFormURL::DialogNodeOf(TTreeNode* catalogueNode) {
    if (!catalogueNode) return nullptr;
    TTreeNode* parent = catalogueNode->Parent();
    if (!parent) return nodes_.GetFirstNode();
    TTreeNode* dialogParent = DialogNodeOf(parent);
    if (!dialogParent) return nullptr;
    if (!hasRealChildren(dialogParent)) {
        if (!IsFolder(dialogParent)) return nullptr;
        copyChildren(parent, dialogParent);
        return childFor(dialogParent, catalogueNode);
    }
    TTreeNode* dialogNode = childFor(dialogParent, catalogueNode);
    if (dialogNode && IsFolder(dialogNode) && !hasRealChildren(dialogNode))
        copyChildren(catalogueNode, dialogNode);
    return dialogNode;
}

void TFormURL::copyChildren(TTreeNode* catalogueNode, TTreeNode* dialogNode) {
    catalogue_.ExpandNode(catalogueNode);
    dialogNode->DeleteChildren();
    for (int i = 0; i < catalogueNode->Count(); ++i) {
        TTreeNode* source = catalogueNode->Item(i);
        if (isCataloguePlaceholder(source)) continue;
        TTreeNode* copy = nodes_.AddChildObject(dialogNode, source->Text(),
                                                reinterpret_cast<std::intptr_t>(source));
        copy->SetImageIndex(source->ImageIndex());
        copy->SetSelectedIndex(source->SelectedIndex());
        if (IsFolder(source) && source->HasChildren()) nodes_.AddChild(copy, std::string());
    }
    sortCopies(dialogNode);
}

// The catalogue's compare rule, on the catalogue nodes behind the copies. It
// applies where the catalogue's nodes carry records (the user's trees); the
// members under the top and the folders of base files keep the catalogue's order.
void TFormURL::sortCopies(TTreeNode* dialogNode) {
    if (dialogNode->Level() == 0) return;
    for (int i = 0; i < dialogNode->Count(); ++i)
        if (!NodeRecord(CatalogueNodeOf(dialogNode->Item(i)))) return;
    dialogNode->CustomSort([this](const TTreeNode* a, const TTreeNode* b) {
        return CompareNodes(CatalogueNodeOf(a), CatalogueNodeOf(b));
    });
}

TTreeNode* TFormURL::childFor(TTreeNode* dialogParent, const TTreeNode* catalogueNode) const {
    for (int i = 0; i < dialogParent->Count(); ++i)
        if (CatalogueNodeOf(dialogParent->Item(i)) == catalogueNode) return dialogParent->Item(i);
    return nullptr;
}

// A shortcut stands for the document it points to.
int TFormURL::chosenDocument() const {
    TTreeNode* node = CatalogueNodeOf(treeView_->Selected());
    return IsShorcut(node) ? catalogue_.GetShortcutTarget(node) : GetNum(catalogue_, node);
}

void TFormURL::DropDown() {
    if (!treeView_->Selected()) return;
    showBookmarks(bookmarksOf(chosenDocument()));
    if (presetBookmark_.empty()) return;
    for (int i = 0; i < comboBox_->count(); ++i)
        if (ToCp1251(comboBox_->itemText(i)) == presetBookmark_) comboBox_->setCurrentIndex(i);
}

// The own document's names come from the frame (they change while it is
// edited); another document's body is read once per window and document.
std::vector<std::string> TFormURL::bookmarksOf(int docId) {
    if (docId == 0) return {};
    TBookmarkCache& cache = window_.BookmarkCache;
    if (docId != window_.Tag() && docId == cache.docId) return cache.names;
    std::vector<std::string> names;
    if (docId == window_.Tag()) {
        window_.DocViewer().GetBookmarks(names);
    } else if (catalogue_.SelectDoc(docId)) {
        if (std::unique_ptr<TStream> body = catalogue_.GetDocStream()) names = ReadBookmarks(*body);
    }
    cache = {docId, names};
    return names;
}

void TFormURL::showBookmarks(const std::vector<std::string>& names) {
    comboBox_->clear();
    comboBox_->addItem(QString());
    for (const std::string& name : names)
        comboBox_->addItem(FromCp1251(name));
}

// A node that names no document (the top, a shortcut without a target) makes no link.
void TFormURL::ButtonOKClick() {
    const int chosen = treeView_->Selected() ? chosenDocument() : 0;
    if (chosen != 0) {
        std::string target = chosen == window_.Tag() ? std::string() : std::to_string(chosen);
        const std::string bookmark = ToCp1251(comboBox_->currentText());
        if (!bookmark.empty()) target += "#" + bookmark;
        if (!target.empty()) {
            window_.DocViewer().SetLink(target);
            window_.SetModified(true);
            window_.LastLinkTarget = chosen;
            ++AppSettings().LinksAdded;
        }
    }
    accept();
}

void TFormURL::Button1Click() {
    window_.DocViewer().SetLink(std::string());
    window_.SetModified(true);
    accept();
}

void TFormURL::BtnSameDocClick() {
    if (window_.LastLinkTarget <= 0) return;
    try {
        if (TTreeNode* node = DialogNodeOf(catalogue_.LocateNode(window_.LastLinkTarget)))
            selectShown(node);
    } catch (const std::exception&) {
        // The target may be gone; the selection stays as it was.
    }
}

} // namespace kvelo
