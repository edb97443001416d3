// TFormEditBookMark "Закладки": the named positions (in-document bookmarks)
// of the document in one window: lists them and goes to one; in a document
// of an editable base also adds one at the selection or deletes one.
#pragma once

#include "gui/NForm.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvelo {

class IBookmarkPrompts;
class IViewer;

class TFormEditBookMark : public QDialog, public TNForm {
    Q_OBJECT
public:
    // `viewer`: the frame of the document window; `editable`: its document
    // is in a base that can be edited; `setModified` marks that window as
    // modified. The window must outlive the dialog.
    TFormEditBookMark(IViewer& viewer, bool editable, std::function<void()> setModified,
                      IBookmarkPrompts& prompts, QWidget* parent = nullptr);

    // The window had no selection when the dialog opened: nothing can be added.
    bool NoSelection() const;

private:
    void buildControls();
    void fill();
    void updateButtons();
    QString highlighted() const;
    void gotoBookmark();
    void addBookmark();
    void deleteBookmark();
    void insertSorted(const QString& name);

    IViewer& viewer_;
    const bool editable_;
    std::function<void()> setModified_;
    IBookmarkPrompts& prompts_;
    QLineEdit* editName_ = nullptr;
    QListWidget* listBoxName_ = nullptr;
    QPushButton* buttonGoto_ = nullptr;
    QPushButton* buttonAdd_ = nullptr;
    QPushButton* buttonDel_ = nullptr;
};

} // namespace kvelo
