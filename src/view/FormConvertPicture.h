// TFormConvertPicture: the picture conversion dialog of the editor frame. It
// lists the pictures of the edited document, shows each one as it is and
// converted to JPG, PNG, GIF and BMP with the sizes in bytes, proposes the
// smallest and keeps a chosen target per picture. OK ends the dialog with the
// choices; the caller puts them into the document (Replacements).
#pragma once

#include "gui/NForm.h"
#include "richedit/Cleanup.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace kvelo {

class TFormConvertPicture : public QDialog, public TNForm {
    Q_OBJECT
public:
    // `editor` and `resolver` (pictures the document names but does not
    // carry; may be null) must outlive the dialog. Selects the first picture.
    TFormConvertPicture(QTextEdit& editor, richedit::IPictureResolver* resolver,
                        QWidget* parent = nullptr);
    ~TFormConvertPicture() override;

    QListWidget& ImagesList() const { return *imagesList_; }
    QComboBox& Target() const { return *cbTarget_; }
    QTableWidget& Grid() const { return *grid_; }
    QTabWidget& Pages() const { return *pc_; }
    // The chosen target of each listed picture: -1 not chosen yet, else a
    // richedit::TPictureForm.
    int TargetOf(int row) const { return entries_[size_t(row)].Target; }

    void ImagesListClick();
    void cbTargetChange(int index);

    // Each picture whose target is a form (not "keep", not unchosen) in that form.
    QVector<richedit::TPictureReplacement> Replacements() const;

private:
    struct Entry {
        richedit::TPictureEntry Picture;
        int Target = -1;
    };
    void createLayout();
    void buildGraphics();
    richedit::TRichPicture pictureOf(const Entry& entry) const;
    void showPicture(QLabel& label, const QImage& image);
    void showForm(int target);

    QTextEdit& editor_;
    richedit::IPictureResolver* resolver_;
    std::vector<Entry> entries_;
    QListWidget* imagesList_;
    QComboBox* cbTarget_;
    QLabel* imageOriginal_;
    QTabWidget* pc_;
    QLabel* pageImages_[4];
    QTableWidget* grid_;
};

} // namespace kvelo
