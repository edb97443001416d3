/*
 * Builds the page set-up dialog over a QPrinter it borrows: a paper-size combo filled from a fixed
 * list, two orientation radio buttons and four margin spin boxes in millimetres. The constructor
 * creates and lays out the widgets, then fill() copies the printer's current page layout into
 * them, then Localize() runs. Nothing reaches the printer until the caller calls Apply(), which
 * reads the widgets back and replaces the printer's whole page layout. Each widget gets an object
 * name, so the test steps' answers can find a field with findChild by that name.
 */
#include "PageSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvelo {
namespace {

// The offered sizes in combo order. Each item stores its PageSizeId as an int, which is how fill()
// and Apply() map between a combo entry and a QPageSize.
const QPageSize::PageSizeId PageSizes[] = {QPageSize::A3, QPageSize::A4,     QPageSize::A5,
                                           QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

// Sets the object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression, as the member initializers do.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// The members are initialized in declaration order: comboSize_, portrait_, landscape_. Each widget
// has this as its parent, so Qt deletes it together with the dialog.
TFrmPageSetup::TFrmPageSetup(QPrinter& printer, QWidget* parent)
    : QDialog(parent), TNForm(this), printer_(printer),
      comboSize_(named(new QComboBox(this), "ComboSize")),
      portrait_(named(new QRadioButton(QStringLiteral("Книжная"), this), "RadioPortrait")),
      landscape_(named(new QRadioButton(QStringLiteral("Альбомная"), this), "RadioLandscape")) {
    setObjectName(QStringLiteral("FrmPageSetup"));
    setWindowTitle(QStringLiteral("Параметры страницы"));
    for (QPageSize::PageSizeId id : PageSizes)
        comboSize_->addItem(QPageSize::name(id), int(id));

    auto* size = new QFormLayout;
    auto* labelSize = named(new QLabel(QStringLiteral("&Размер бумаги:"), this), "LabelSize");
    labelSize->setBuddy(comboSize_);
    size->addRow(labelSize, comboSize_);

    auto* orientation =
        named(new QGroupBox(QStringLiteral("Ориентация"), this), "GroupOrientation");
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape_);

    auto* marginsBox = named(new QGroupBox(QStringLiteral("Поля (мм)"), this), "GroupMargins");
    auto* marginsLayout = new QFormLayout(marginsBox);
    const std::pair<const char*, const char*> sides[] = {{"LabelLeft", "Левое:"},
                                                         {"LabelTop", "Верхнее:"},
                                                         {"LabelRight", "Правое:"},
                                                         {"LabelBottom", "Нижнее:"}};
    const char* const spinNames[] = {"EditLeft", "EditTop", "EditRight", "EditBottom"};
    // Index 0..3 means left, top, right, bottom. The sides and spinNames arrays, the values array
    // in fill() and the QMarginsF built in Apply() all keep that order. Each margin is limited to
    // 0..100 mm with one decimal.
    for (int side = 0; side < 4; ++side) {
        margins_[side] = named(new QDoubleSpinBox(marginsBox), spinNames[side]);
        margins_[side]->setRange(0, 100);
        margins_[side]->setDecimals(1);
        auto* label =
            named(new QLabel(QString::fromUtf8(sides[side].second), marginsBox), sides[side].first);
        label->setBuddy(margins_[side]);
        marginsLayout->addRow(label, margins_[side]);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(size);
    layout->addWidget(orientation);
    layout->addWidget(marginsBox);
    layout->addWidget(buttons);
    // fill() needs the combo items and all the spin boxes in place, so it runs only after they
    // have been built.
    fill();
    Localize();
}

void TFrmPageSetup::fill() {
    const QPageLayout page = printer_.pageLayout();
    // findData gives -1 for a printer size missing from the list, such as A6. The combo then shows
    // A4, and a later Apply() writes A4 to the printer.
    const int index = comboSize_->findData(int(page.pageSize().id()));
    comboSize_->setCurrentIndex(index >= 0 ? index : comboSize_->findData(int(QPageSize::A4)));
    (page.orientation() == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
    // Margins are read in millimetres to match the spin boxes. setValue clamps a value above 100
    // to 100, and Apply() would then write back the clamped value.
    const QMarginsF mm = page.margins(QPageLayout::Millimeter);
    const qreal values[] = {mm.left(), mm.top(), mm.right(), mm.bottom()};
    for (int side = 0; side < 4; ++side)
        margins_[side]->setValue(values[side]);
}

void TFrmPageSetup::Apply() {
    // currentData() holds the int stored by addItem, so it casts straight back to a PageSizeId.
    const QPageSize size(QPageSize::PageSizeId(comboSize_->currentData().toInt()));
    const QMarginsF mm(margins_[0]->value(), margins_[1]->value(), margins_[2]->value(),
                       margins_[3]->value());
    // The size, the orientation and the margins are replaced together as one QPageLayout, with the
    // margins in millimetres.
    printer_.setPageLayout(
        QPageLayout(size, landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                    mm, QPageLayout::Millimeter));
}

} // namespace kvelo
