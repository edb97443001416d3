/*
 * Modal dialogs and a table-size picker for the rich text view. Each dialog function builds its
 * widgets inside a local QDialog and runs it with exec. It writes back into the caller's value
 * only when the dialog is accepted, and otherwise returns false, 0 or an empty string. DropChoices
 * gives the ids that AskDropChoice hands back. TTableSizeGrid tracks the hovered rows and columns
 * and emits Chosen on mouse release.
 */
#include "RichViewDialogs.h"

#include "bases/BodyKind.h"
#include "gui/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace kvelo {
namespace {

// Choice ids start here, so 0 stays free to mean no choice.
constexpr int kFirstChoiceId = 200;
constexpr int kGridCells = 10; // the table size grid is 10 x 10
constexpr int kGridCellPx = 18;

QDialogButtonBox* okCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

void addChoice(std::vector<TDropChoice>& choices, DropEffect effect, const char* key) {
    // Ids follow the order of adding: a picture with a selection gets 200, 201, 202 and 203.
    choices.push_back({kFirstChoiceId + static_cast<int>(choices.size()), effect, LoadStr(key)});
}

} // namespace

std::vector<TDropChoice> DropChoices(const std::string& kind, bool hasSelection) {
    std::vector<TDropChoice> choices;
    // Pictures may be linked, embedded or linked by title. Other documents are linked by title,
    // and RTF or RVF documents may also have their content copied.
    if (IsGraphicFormat(kind)) {
        addChoice(choices, DropEffect::PictureLink, "rvDropPictureLink");
        addChoice(choices, DropEffect::PictureEmbed, "rvDropPictureEmbed");
        addChoice(choices, DropEffect::TitleLink, "rvDropPictureTitleLink");
    } else {
        addChoice(choices, DropEffect::TitleLink, "rvDropDocTitleLink");
        if (kind == ".rtf" || kind == ".rvf")
            addChoice(choices, DropEffect::ContentCopy, "rvDropCopyContent");
    }
    if (hasSelection) addChoice(choices, DropEffect::SelectionLink, "rvDropSelectionLink");
    return choices;
}

int AskDropChoice(QWidget* parent, const QString& title, const std::vector<TDropChoice>& choices) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("DropChoiceDialog"));
    dialog.setWindowTitle(QStringLiteral("Kvelo"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* instruction = new QLabel(LoadStr("rvDropAsk"));
    QFont bold = instruction->font();
    bold.setBold(true);
    instruction->setFont(bold);
    layout->addWidget(instruction);
    // Only the title is escaped, since the label shows rich text.
    auto* content = new QLabel(LoadStr("rvDropObject") + title.toHtmlEscaped());
    content->setTextFormat(Qt::RichText);
    content->setWordWrap(true);
    layout->addWidget(content);
    // The group lives on the stack, while the buttons belong to the dialog through the layout.
    QButtonGroup group;
    for (const TDropChoice& choice : choices) {
        auto* button = new QRadioButton(choice.Text);
        group.addButton(button, choice.Id);
        layout->addWidget(button);
    }
    // The first choice is preselected, so accepting gives a choice whenever there is one.
    if (!group.buttons().isEmpty()) group.buttons().first()->setChecked(true);
    layout->addWidget(okCancel(dialog));
    if (dialog.exec() != QDialog::Accepted) return 0;
    // checkedId is -1 when there are no buttons; max turns that into 0, the same as cancelling.
    return std::max(0, group.checkedId());
}

bool EditParagraph(QWidget* parent, QTextBlockFormat& format) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ParagraphDialog"));
    dialog.setWindowTitle(LoadStr("rvParagraph"));
    auto* form = new QFormLayout(&dialog);
    auto* alignment = new QComboBox;
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                        Qt::AlignJustify};
    for (const char* key : {"rvAlignLeft", "rvAlignCenter", "rvAlignRight", "rvAlignJustify"})
        alignment->addItem(LoadStr(key));
    // The last alignment whose flag is set wins; with none set, the box stays on left.
    for (int i = 0; i < 4; ++i)
        if (format.alignment() & alignments[i]) alignment->setCurrentIndex(i);
    const auto spin = [](double value) {
        auto* box = new QDoubleSpinBox;
        // Whole pixels from -500 to 500; the values are stored back as they are.
        box->setRange(-500, 500);
        box->setDecimals(0);
        box->setSuffix(QStringLiteral(" px"));
        box->setValue(value);
        return box;
    };
    auto* left = spin(format.leftMargin());
    auto* right = spin(format.rightMargin());
    auto* first = spin(format.textIndent());
    auto* before = spin(format.topMargin());
    auto* after = spin(format.bottomMargin());
    auto* lineSpacing = new QSpinBox;
    lineSpacing->setRange(50, 400);
    lineSpacing->setSuffix(QStringLiteral(" %"));
    // Only a proportional line height is shown as its percentage; any other kind shows 100 %.
    lineSpacing->setValue(format.lineHeightType() == QTextBlockFormat::ProportionalHeight
                              ? static_cast<int>(format.lineHeight())
                              : 100);
    form->addRow(LoadStr("rvAlignment"), alignment);
    form->addRow(LoadStr("rvIndentLeft"), left);
    form->addRow(LoadStr("rvIndentRight"), right);
    form->addRow(LoadStr("rvIndentFirst"), first);
    form->addRow(LoadStr("rvSpaceBefore"), before);
    form->addRow(LoadStr("rvSpaceAfter"), after);
    form->addRow(LoadStr("rvLineSpacing"), lineSpacing);
    form->addRow(okCancel(dialog));
    if (dialog.exec() != QDialog::Accepted) return false;
    format.setAlignment(alignments[alignment->currentIndex()]);
    format.setLeftMargin(left->value());
    format.setRightMargin(right->value());
    format.setTextIndent(first->value());
    format.setTopMargin(before->value());
    format.setBottomMargin(after->value());
    // Accepting always stores a proportional line height, even when the paragraph had another
    // kind.
    format.setLineHeight(lineSpacing->value(), QTextBlockFormat::ProportionalHeight);
    return true;
}

bool EditParagraphBorder(QWidget* parent, TParagraphBorder& border) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ParagraphBorderDialog"));
    dialog.setWindowTitle(LoadStr("rvBorder"));
    auto* form = new QFormLayout(&dialog);
    struct Side {
        const char* key;
        int bit;
    };
    const Side sides[] = {
        {"rvBorderLeft", 1}, {"rvBorderTop", 2}, {"rvBorderRight", 4}, {"rvBorderBottom", 8}};
    std::vector<std::pair<QCheckBox*, int>> boxes;
    for (const Side& side : sides) {
        auto* box = new QCheckBox(LoadStr(side.key));
        box->setChecked(border.Sides & side.bit);
        form->addRow(box);
        boxes.emplace_back(box, side.bit);
    }
    auto* width = new QSpinBox;
    width->setRange(1, 20);
    width->setSuffix(QStringLiteral(" px"));
    // A stored width below 1 is shown as 1.
    width->setValue(std::max(1, border.Width));
    form->addRow(LoadStr("rvBorderWidth"), width);
    // The colour is edited in a local copy and reaches the border only on accept.
    QColor color = border.Color;
    auto* colorButton = new QPushButton(LoadStr("rvBorderColor"));
    const auto showColor = [&] {
        QPixmap swatch(16, 16);
        swatch.fill(color);
        colorButton->setIcon(swatch);
    };
    showColor();
    QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(color, &dialog);
        // A cancelled colour dialog gives an invalid colour, which leaves the current one in
        // place.
        if (chosen.isValid()) color = chosen;
        showColor();
    });
    form->addRow(colorButton);
    form->addRow(okCancel(dialog));
    if (dialog.exec() != QDialog::Accepted) return false;
    // Sides are rebuilt from the boxes, so unchecked sides are cleared.
    border.Sides = 0;
    for (const auto& [box, bit] : boxes)
        if (box->isChecked()) border.Sides |= bit;
    border.Width = width->value();
    border.Color = color;
    return true;
}

QString ChooseSymbol(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SymbolDialog"));
    dialog.setWindowTitle(LoadStr("rvSymbol"));
    auto* grid = new QGridLayout(&dialog);
    grid->setSpacing(1);
    // Latin-1 signs and letters, dashes and quotes, the euro and numero signs,
    // arrows and the common mathematical signs.
    static const char16_t ranges[][2] = {{0x00A1, 0x00FF}, {0x2013, 0x2026}, {0x20AC, 0x20AC},
                                         {0x2116, 0x2122}, {0x2190, 0x2195}, {0x2211, 0x2265}};
    QString chosen;
    int index = 0;
    constexpr int kColumns = 16;
    // The ranges are inclusive and give 220 buttons in 16 columns, filling rows 0 to 13; the
    // Cancel box goes on row 220 / 16 + 1 = 14.
    for (const auto& range : ranges)
        for (char16_t c = range[0]; c <= range[1]; ++c) {
            const QString text(QChar{c});
            auto* button = new QToolButton;
            button->setText(text);
            button->setAutoRaise(true);
            button->setFixedSize(26, 26);
            // Clicking a symbol stores it and accepts the dialog at once.
            QObject::connect(button, &QToolButton::clicked, &dialog, [&dialog, &chosen, text] {
                chosen = text;
                dialog.accept();
            });
            grid->addWidget(button, index / kColumns, index % kColumns);
            ++index;
        }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    grid->addWidget(buttons, index / kColumns + 1, 0, 1, kColumns);
    dialog.exec();
    // Empty when the dialog is cancelled.
    return chosen;
}

TTableSizeGrid::TTableSizeGrid(QWidget* parent) : QWidget(parent) {
    // Tracking delivers moves without a pressed button, so the highlight follows the pointer.
    setMouseTracking(true);
    setObjectName(QStringLiteral("TableSizeGrid"));
}

QSize TTableSizeGrid::sizeHint() const {
    // Ten cells of 18 px plus one pixel for the last line gives 181 px wide; below the grid is
    // room for the size caption.
    return {kGridCells * kGridCellPx + 1, kGridCells * kGridCellPx + fontMetrics().height() + 6};
}

void TTableSizeGrid::HoverAt(const QPoint& pos) {
    // Pointer pixels become counts from 1 to 10: x = 40 gives 40 / 18 + 1 = 3 columns.
    const int column = std::clamp(pos.x() / kGridCellPx + 1, 1, kGridCells);
    const int row = std::clamp(pos.y() / kGridCellPx + 1, 1, kGridCells);
    // An unchanged size skips the repaint.
    if (row == rows_ && column == columns_) return;
    rows_ = row;
    columns_ = column;
    update();
}

void TTableSizeGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    for (int r = 0; r < kGridCells; ++r)
        for (int c = 0; c < kGridCells; ++c) {
            // Each cell is drawn inset by one pixel.
            const QRect cell(c * kGridCellPx + 1, r * kGridCellPx + 1, kGridCellPx - 2,
                             kGridCellPx - 2);
            // Cells inside the hovered rows and columns are highlighted.
            if (r < rows_ && c < columns_) painter.fillRect(cell, palette().highlight());
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(cell);
        }
    const QString size =
        rows_ > 0 ? QStringLiteral("%1 x %2").arg(rows_).arg(columns_) : LoadStr("rvTableSize");
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(0, kGridCells * kGridCellPx + 2, width(), fontMetrics().height() + 4),
                     Qt::AlignCenter, size);
}

void TTableSizeGrid::mouseMoveEvent(QMouseEvent* event) {
    // Moves over the caption below the grid are ignored.
    if (event->position().y() < kGridCells * kGridCellPx) HoverAt(event->position().toPoint());
}

void TTableSizeGrid::mouseReleaseEvent(QMouseEvent* event) {
    // A release anywhere, the caption included, is clamped to the grid and reported.
    HoverAt(event->position().toPoint());
    emit Chosen(rows_, columns_);
}

void TTableSizeGrid::leaveEvent(QEvent*) {
    // Leaving clears the choice, so no cells are highlighted and the prompt comes back.
    rows_ = columns_ = 0;
    update();
}

} // namespace kvelo
