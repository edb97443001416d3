/*
 * Builds the picture conversion dialog over a QTextEdit's document. The constructor lays out the
 * widgets, fills the list from ListPictures and selects the first row, which runs ImagesListClick.
 * Each selection reads the picture again from the character format at its document position,
 * converts it to every form for the previews and the size grid, and keeps a target per row in
 * entries_, whose index matches the list row. The combo box and the grid columns share one
 * numbering: 0 keeps the original and 1 onward are TPictureForm values, shown on tab page form −
 * 1. Replacements repeats the conversions for rows whose target is above 0.
 */
#include "view/FormConvertPicture.h"

#include "gui/QtText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace kvelo {

using namespace richedit;

namespace {

// Previews larger than this are scaled down to fit it; every image label keeps at least this size.
constexpr QSize kPreviewPx(260, 200);
// Names of forms 1 to 4 in order, so form f uses entry f − 1 for combo items, tabs and grid
// headers.
const char* const kFormNames[] = {"JPG", "PNG", "GIF", "BMP"};

// Returns the format of the fragment that holds `position`, or a default format when no fragment
// of its block contains it.
QTextCharFormat FormatAt(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position)) return it.fragment().charFormat();
    return {};
}

QLabel* imageLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(kPreviewPx);
    return label;
}

QString SizeText(qint64 bytes) {
    // A size of -1 marks a form the picture could not be converted to and shows as a dash.
    return bytes < 0 ? QStringLiteral("—") : QString::number(bytes);
}

} // namespace

TFormConvertPicture::TFormConvertPicture(QTextEdit& editor, IPictureResolver* resolver,
                                         QWidget* parent)
    : QDialog(parent), TNForm(this), editor_(editor), resolver_(resolver),
      imagesList_(new QListWidget(this)), cbTarget_(new QComboBox(this)),
      imageOriginal_(imageLabel(this, "ImageOriginal")), pc_(new QTabWidget(this)),
      grid_(new QTableWidget(2, kPictureFormCount, this)) {
    setObjectName(QStringLiteral("FormConvertPicture"));
    setWindowTitle(QStringLiteral("Преобразование изображений"));
    createLayout();
    Localize();
    buildGraphics();
    // Runs only now that signals are no longer blocked, so ImagesListClick prepares the first
    // picture before the dialog is shown.
    if (imagesList_->count() > 0) imagesList_->setCurrentRow(0);
}

TFormConvertPicture::~TFormConvertPicture() = default;

void TFormConvertPicture::createLayout() {
    imagesList_->setObjectName(QStringLiteral("ImagesList"));
    cbTarget_->setObjectName(QStringLiteral("cbTarget"));
    cbTarget_->addItem(LoadStr("cpKeepOriginal"));
    for (const char* form : kFormNames)
        cbTarget_->addItem(QLatin1String(form));
    // The combo box's model is a QStandardItemModel by default; its items are disabled for forms
    // CanConvertTo rejects, while item 0 ("keep") always stays enabled.
    if (auto* model = qobject_cast<QStandardItemModel*>(cbTarget_->model()))
        for (int form = 1; form < kPictureFormCount; ++form)
            model->item(form)->setEnabled(CanConvertTo(TPictureForm(form)));
    pc_->setObjectName(QStringLiteral("pc"));
    static const char* const imageNames[] = {"ImageJPG", "ImagePNG", "ImageGIF", "ImageBMP"};
    for (int page = 0; page < 4; ++page) {
        pageImages_[page] = imageLabel(pc_, imageNames[page]);
        pc_->addTab(pageImages_[page], QLatin1String(kFormNames[page]));
    }
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Fixes the grid at exactly its two rows plus the frame on both sides, so it never scrolls or
    // leaves blank space.
    grid_->setFixedHeight(grid_->rowHeight(0) * 2 + 2 * grid_->frameWidth());
    auto* label1 = new QLabel(QStringLiteral("Оригинал :"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    auto* label2 = new QLabel(QStringLiteral("Преобразовать в"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(imagesList_, 0, 0, 4, 1);
    grid->addWidget(label1, 0, 1);
    grid->addWidget(imageOriginal_, 1, 1);
    grid->addWidget(pc_, 0, 2, 2, 1);
    grid->addWidget(grid_, 2, 1, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label2);
    bottom->addWidget(cbTarget_);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    grid->addLayout(bottom, 3, 1, 1, 2);

    // The row number from the signal is ignored; ImagesListClick reads the current row itself and
    // checks it against entries_.
    connect(imagesList_, &QListWidget::currentRowChanged, this, [this] { ImagesListClick(); });
    // activated fires only on a user choice, so the setCurrentIndex in ImagesListClick does not
    // come back here.
    connect(cbTarget_, &QComboBox::activated, this, &TFormConvertPicture::cbTargetChange);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormConvertPicture::buildGraphics() {
    // Keeps currentRowChanged from reaching ImagesListClick while entries_ is still being filled.
    const QSignalBlocker blocker(imagesList_);
    for (const TPictureEntry& picture : ListPictures(*editor_.document())) {
        entries_.push_back({picture, -1});
        imagesList_->addItem(picture.Name);
    }
}

TRichPicture TFormConvertPicture::pictureOf(const Entry& entry) const {
    // Read from the live document each time, so the picture matches the current text; an external
    // picture is filled only when a resolver was given.
    TRichPicture picture = PictureOf(FormatAt(*editor_.document(), entry.Picture.Position));
    if (picture.External && resolver_)
        resolver_->Resolve(picture.Name, picture.Bytes, picture.Kind);
    return picture;
}

void TFormConvertPicture::showPicture(QLabel& label, const QImage& image) {
    if (image.isNull()) {
        label.clear();
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Only shrinks: a 520×300 image becomes 260×150, while a 100×80 one shows at its own size.
    if (image.width() > kPreviewPx.width() || image.height() > kPreviewPx.height())
        pixmap = pixmap.scaled(kPreviewPx, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    label.setPixmap(pixmap);
}

void TFormConvertPicture::ImagesListClick() {
    const int row = imagesList_->currentRow();
    if (row < 0 || size_t(row) >= entries_.size()) return;
    Entry& entry = entries_[size_t(row)];
    grid_->setItem(0, 0, new QTableWidgetItem(LoadStr("cpOriginal")));
    for (int form = 1; form < kPictureFormCount; ++form)
        grid_->setItem(0, form, new QTableWidgetItem(QLatin1String(kFormNames[form - 1])));
    const TRichPicture picture = pictureOf(entry);
    const QSize size = PictureDisplaySize(picture);
    showPicture(*imageOriginal_, PictureImage(picture, size));
    // Column 0 holds the original's size; each form keeps -1 until its conversion succeeds.
    qint64 sizes[kPictureFormCount] = {PicSize(picture), -1, -1, -1, -1};
    for (int form = 1; form < kPictureFormCount; ++form) {
        const auto converted = ConvertTo(picture, size, TPictureForm(form));
        if (converted) sizes[form] = PicSize(*converted);
        showPicture(*pageImages_[form - 1], converted ? PictureImage(*converted, size) : QImage());
    }
    for (int form = 0; form < kPictureFormCount; ++form)
        grid_->setItem(1, form, new QTableWidgetItem(SizeText(sizes[form])));
    // A best form is proposed only the first time a picture is shown; after that the stored
    // choice, the user's included, is kept.
    if (entry.Target < 0) entry.Target = int(BestForm(sizes));
    grid_->setCurrentCell(1, entry.Target);
    cbTarget_->setCurrentIndex(entry.Target);
    showForm(entry.Target);
}

void TFormConvertPicture::cbTargetChange(int index) {
    const int row = imagesList_->currentRow();
    if (row < 0 || size_t(row) >= entries_.size()) return;
    entries_[size_t(row)].Target = index;
    showForm(index);
}

void TFormConvertPicture::showForm(int target) {
    // Target 0 (keep the original) has no tab page, so the page on show stays as it is.
    if (target > 0) pc_->setCurrentIndex(target - 1);
}

QVector<TPictureReplacement> TFormConvertPicture::Replacements() const {
    QVector<TPictureReplacement> replacements;
    for (const Entry& entry : entries_) {
        // Skips "keep" (0) and rows never selected (-1), so a picture the user never looked at is
        // left unchanged.
        if (entry.Target <= 0) continue;
        const TRichPicture picture = pictureOf(entry);
        // A conversion that fails now adds no replacement, even when a target is set.
        if (auto converted =
                ConvertTo(picture, PictureDisplaySize(picture), TPictureForm(entry.Target)))
            replacements.append({entry.Picture.Position, std::move(*converted)});
    }
    return replacements;
}

} // namespace kvelo
