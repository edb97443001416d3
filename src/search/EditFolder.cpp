/*
 * Builds a modal Qt dialog for a folder's name and a hidden panel of folder flags, and maps it to
 * and from a FolderDialogState. RunFolderDialog creates the dialog, loads a state with SetState,
 * runs it modally, and only on acceptance reads the edited state back with State. The OK button
 * stays disabled while the name is blank, kept in step by updateOk. The settings panel is laid out
 * but hidden, so the user cannot change its values; they pass from SetState to State as loaded.
 */
#include "search/EditFolder.h"

#include "gui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kvelo {
namespace {

// The height that leaves only the label, the name and the buttons in view.
constexpr int ShownHeightPx = 116;

// Sets the Qt object name and returns the same pointer, so creating and naming a widget fit in one
// expression, as in the constructor's initializer list.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption) {
    return named(new QCheckBox(caption, parent), name);
}

// Whitespace-only text counts as blank, so a name of "   " keeps OK disabled.
bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

TFrmEditFolder::TFrmEditFolder(QWidget* parent)
    : QDialog(parent), TNForm(this), editFolder_(named(new QLineEdit(this), "EditFolder")),
      btnOK_(named(new QPushButton(QStringLiteral("OK"), this), "BtnOK")),
      settings_(named(new QWidget(this), "PanelSettings")) {
    setObjectName(QStringLiteral("FrmEditFolder"));
    setWindowTitle(QStringLiteral("Редактирование папки"));
    auto* label = named(new QLabel(QStringLiteral("Введите наименование папки :"), this), "Label1");
    label->setBuddy(editFolder_);
    auto* cancel = named(new QPushButton(QStringLiteral("Отмена"), this), "Button2");
    btnOK_->setDefault(true);
    // OK starts disabled and is enabled only through updateOk, which runs on each text change and
    // at the end of SetState.
    btnOK_->setEnabled(false);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(editFolder_, &QLineEdit::textChanged, this, &TFrmEditFolder::updateOk);
    createHiddenSettings();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(editFolder_);
    layout->addLayout(buttons);
    layout->addWidget(settings_);
    // The panel stays in the layout but hidden; the resize to ShownHeightPx then leaves only the
    // label, the name and the buttons in view.
    settings_->hide();
    resize(360, ShownHeightPx);
    Localize();
}

// Every widget here is a child of settings_, so hiding that panel hides them all; the order of the
// loop fixes their order from top to bottom.
void TFrmEditFolder::createHiddenSettings() {
    checkBase_ = checkBox(settings_, "CheckBase", QStringLiteral("База"));
    checkHide_ = checkBox(settings_, "CheckHide", QStringLiteral("Скрытая"));
    checkGazeta_ = checkBox(settings_, "CheckGazeta", QStringLiteral("Газета"));
    comboEditions_ = named(new QComboBox(settings_), "ComboEditions");
    auto* editionLabel = named(new QLabel(QStringLiteral("Издание"), settings_), "Label2");
    checkGrey_ = checkBox(settings_, "CheckGrey", QStringLiteral("Особая"));
    checkSort_ = checkBox(settings_, "CheckSort", QStringLiteral("Ручная сортировка"));
    auto* checkLogo = checkBox(settings_, "CheckLogo", QStringLiteral("Печать с логотипом"));
    auto* checkPakets = checkBox(settings_, "CheckListPakets", QString());
    auto* genType =
        named(new QPushButton(QStringLiteral("Неучастие в пакетах"), settings_), "BtnGenType");
    genType->setAutoDefault(false);
    auto* layout = new QVBoxLayout(settings_);
    for (QWidget* w : std::initializer_list<QWidget*>{checkBase_, checkHide_, checkGazeta_,
                                                      editionLabel, comboEditions_, checkGrey_,
                                                      checkSort_, checkLogo, checkPakets, genType})
        layout->addWidget(w);
}

void TFrmEditFolder::updateOk() {
    btnOK_->setEnabled(!isBlank(editFolder_->text()));
}

void TFrmEditFolder::SetState(const FolderDialogState& state) {
    editFolder_->setText(FromCp1251(state.name));
    editFolder_->selectAll();
    checkBase_->setChecked(state.base);
    checkHide_->setChecked(state.hidden);
    checkGazeta_->setChecked(state.newspaper);
    // The editions are known by their index alone.
    while (comboEditions_->count() <= state.edition)
        comboEditions_->addItem(QString::number(comboEditions_->count() + 1));
    // For example, edition 2 on an empty combo adds items "1", "2" and "3", so index 2 exists when
    // it is selected.
    comboEditions_->setCurrentIndex(state.edition);
    checkGrey_->setChecked(state.grey);
    checkSort_->setChecked(state.sorted);
    // stateIndex has no widget; it is kept in stateIndex_ so that State returns it unchanged.
    stateIndex_ = state.stateIndex;
    updateOk();
}

FolderDialogState TFrmEditFolder::State() const {
    FolderDialogState state;
    // The name is held in code page 1251 by the state and in QString by the editor, so it is
    // converted both when loaded and when read back.
    state.name = ToCp1251(editFolder_->text());
    state.base = checkBase_->isChecked();
    state.hidden = checkHide_->isChecked();
    state.newspaper = checkGazeta_->isChecked();
    // currentIndex is -1 for an empty combo; clamping keeps the edition at 0 or above.
    state.edition = std::max(0, comboEditions_->currentIndex());
    state.grey = checkGrey_->isChecked();
    state.sorted = checkSort_->isChecked();
    state.stateIndex = stateIndex_;
    return state;
}

bool RunFolderDialog(FolderDialogState& state, QWidget* parent) {
    TFrmEditFolder dialog(parent);
    dialog.SetState(state);
    // Cancel or closing the window returns false and leaves the caller's state exactly as it was
    // passed in.
    if (dialog.exec() != QDialog::Accepted) return false;
    state = dialog.State();
    return true;
}

} // namespace kvelo
