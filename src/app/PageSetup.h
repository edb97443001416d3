// "Параметры страницы": page size, orientation and margins for a printer
// that has no native set-up dialog (printing into a PDF file).
#pragma once

#include "gui/NForm.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QRadioButton;

namespace kvelo {

class TFrmPageSetup : public QDialog, public TNForm {
    Q_OBJECT
public:
    // Shows the printer's current page layout; the printer is not owned.
    explicit TFrmPageSetup(QPrinter& printer, QWidget* parent = nullptr);
    // Writes the choices into the printer.
    void Apply();

    QComboBox* ComboSize() const { return comboSize_; }
    QRadioButton* Portrait() const { return portrait_; }
    QRadioButton* Landscape() const { return landscape_; }
    // Left, top, right, bottom, in millimetres.
    QDoubleSpinBox* Margin(int side) const { return margins_[side]; }

private:
    void fill();

    QPrinter& printer_;
    QComboBox* comboSize_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QDoubleSpinBox* margins_[4];
};

} // namespace kvelo
