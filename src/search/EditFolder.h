// TFrmEditFolder: "Редактирование папки", the folder dialog of the editing
// operations. Only the name is in view; the folder's kind (base, newspaper
// and edition, hidden, grey, sorted) rides along in controls that are never
// shown, so editing a folder keeps whatever kind it had.
#pragma once

#include "bases/UserPrompts.h"
#include "gui/NForm.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kvelo {

class TFrmEditFolder : public QDialog, public TNForm {
    Q_OBJECT
public:
    explicit TFrmEditFolder(QWidget* parent = nullptr);

    // Fills every control from `state` (the name is code page 1251).
    void SetState(const FolderDialogState& state);
    // The controls as the user left them.
    FolderDialogState State() const;

    QLineEdit* EditFolder() const { return editFolder_; }
    QPushButton* BtnOK() const { return btnOK_; }

private:
    void createHiddenSettings();
    void updateOk();

    QLineEdit* editFolder_;
    QPushButton* btnOK_;
    QWidget* settings_; // the controls that are never shown
    QCheckBox* checkBase_ = nullptr;
    QCheckBox* checkHide_ = nullptr;
    QCheckBox* checkGazeta_ = nullptr;
    QComboBox* comboEditions_ = nullptr;
    QCheckBox* checkGrey_ = nullptr;
    QCheckBox* checkSort_ = nullptr;
    int stateIndex_ = -1; // the node's state image, handed back unchanged
};

// Shows the folder dialog for `state`; true on OK (`state` then holds the answers).
bool RunFolderDialog(FolderDialogState& state, QWidget* parent);

} // namespace kvelo
