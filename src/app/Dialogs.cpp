/*
 * Builds the main window's small dialogs from Qt widgets: program settings, a window chooser,
 * grids of document counts and base dates, a window that counts a folder's contents, and a
 * contacts viewer. Each constructor except the contacts one names its widgets and then calls
 * Localize. The two grid dialogs share one path: listedBases turns the catalogue into lines,
 * addRow fills a grid made by makeGrid, and fitGrid sizes the dialog once all rows are in. Base
 * and folder names arrive in CP1251 and pass through FromCp1251 before they are shown.
 */
#include "Dialogs.h"

#include "rtfengine/viewer/RtfViewer.h"

#include "MainWindow.h"
#include "bases/Catalogue.h"
#include "bases/NodeKinds.h"
#include "gui/QtText.h"
#include "platform/DateTime.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kvelo {
namespace {

// OK is the default button, so Enter accepts; both buttons are children of the box, which the
// caller adds to the dialog's layout.
QDialogButtonBox* okCancel(QDialog* dialog, const char* okName, const char* cancelName) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QLatin1String(okName));
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QLatin1String(cancelName));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A two-column grid that starts with no rows and can't be edited; its last column stretches to the
// dialog's width.
QTableWidget* makeGrid(QWidget* parent, int firstColumnPx) {
    auto* grid = new QTableWidget(0, 2, parent);
    grid->setObjectName(QStringLiteral("StringGrid1"));
    grid->verticalHeader()->hide();
    grid->setColumnWidth(0, firstColumnPx);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// Widens the name column to the longest base name (within a small screen)
// and sizes the dialog to the grid.
void fitGrid(QDialog* dialog, QTableWidget* grid, int designColumnPx) {
    constexpr int MaxNameColumnPx = 420, ValueColumnPx = 170;
    grid->resizeColumnToContents(0);
    // Example: contents 300 px wide give 312, inside 250..420, and a dialog 312+170+40 = 522 px
    // wide; contents 100 px wide give 112, raised to the design 250, so the dialog is 460 px wide.
    // The height is always 320.
    grid->setColumnWidth(0, std::clamp(grid->columnWidth(0) + 12, designColumnPx, MaxNameColumnPx));
    dialog->resize(grid->columnWidth(0) + ValueColumnPx + 40, 320);
}

void addRow(QTableWidget* grid, const QString& name, const QString& value) {
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setItem(row, 0, new QTableWidgetItem(name));
    grid->setItem(row, 1, new QTableWidgetItem(value));
}

// Uses the base's record count when it is from 1 to 50; a count of 0 or above 50 falls back to
// GetDocCount. Example: 30 gives 30, while 0 or 51 asks GetDocCount.
int32_t documentCount(TKveloBase& base) {
    const int32_t records = base.GetRecordCount();
    return records == 0 || records > 50 ? base.GetDocCount() : records;
}

// A base without a root node gets an empty name.
QString baseName(const TKveloBase& base) {
    return base.RootNode() ? FromCp1251(base.RootNode()->Text()) : QString();
}

// One line of the information grids: a base file, or a group of base files
// with its members. Every base of the catalogue is listed once, in member
// order; the user base, search results and bookmarks are not base files.
struct ListedBase {
    TKveloBase* base;
    std::vector<TBase*> members; // a group's files; empty for a single file
};

std::vector<ListedBase> listedBases(Catalogue& catalogue) {
    std::vector<ListedBase> listed;
    // TBase is tested first, so a single base file is never listed as a group; a member of neither
    // type is left out.
    for (const auto& member : catalogue.Bases().Members()) {
        if (dynamic_cast<TBase*>(member.get()))
            listed.push_back({member.get(), {}});
        else if (auto* group = dynamic_cast<TKveloBases*>(member.get()))
            listed.push_back({group, BaseFiles(*group)});
    }
    return listed;
}

} // namespace

// --- TFrmSetup ----------------------------------------------------------------

TFrmSetup::TFrmSetup(QWidget* parent)
    : QDialog(parent), TNForm(this), comboLang_(new QComboBox(this)),
      editFontSize_(new QSpinBox(this)) {
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(QStringLiteral("Настройки программы"));
    comboLang_->setObjectName(QStringLiteral("ComboLang"));
    editFontSize_->setObjectName(QStringLiteral("EditFontSize"));
    editFontSize_->setRange(4, 72);
    editFontSize_->setValue(12);
    auto* form = new QFormLayout;
    auto* labelLang = new QLabel(QStringLiteral("&Язык интерфейса :"), this);
    labelLang->setObjectName(QStringLiteral("Label1"));
    labelLang->setBuddy(comboLang_);
    auto* labelSize = new QLabel(QStringLiteral("&Размер шрифта по умолчанию :"), this);
    labelSize->setObjectName(QStringLiteral("Label2"));
    labelSize->setBuddy(editFontSize_);
    form->addRow(labelLang, comboLang_);
    form->addRow(labelSize, editFontSize_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, "Button1", "Button2"));
    Localize();
    Fill();
}

// Leaves the language list empty when either settings file is missing. Each item's data is the
// language's name, which Apply uses to look its file up again; the item whose file matches the
// current one becomes current.
void TFrmSetup::Fill() {
    const Settings& s = AppSettings();
    comboLang_->clear();
    if (!s.LanguageFile || !s.SettingsFile) return;
    for (const auto& [name, file] : s.LanguageFile->ReadSectionValues("LANGUAGES")) {
        comboLang_->addItem(FromCp1251(name), FromCp1251(name));
        if (file == s.LanguageFileName) comboLang_->setCurrentIndex(comboLang_->count() - 1);
    }
    if (comboLang_->count() > 0 && comboLang_->currentIndex() < 0) comboLang_->setCurrentIndex(-1);
    // A missing FONTSIZE key gives 12; the spin box keeps any value it is given inside 4..72.
    editFontSize_->setValue(s.SettingsFile->ReadInteger("SETUP", "FONTSIZE", 12));
}

void TFrmSetup::Apply() {
    Settings& s = AppSettings();
    if (!s.LanguageFile || !s.SettingsFile) return;
    // Only a name that LANGUAGES maps to a non-empty file replaces LANGUAGE; FONTSIZE is written
    // every time, and both writes come before FreeIniFiles and CreateLangFiles.
    if (comboLang_->currentIndex() >= 0) {
        const std::string file = s.LanguageFile->ReadString(
            "LANGUAGES", ToCp1251(comboLang_->currentData().toString()), "");
        if (!file.empty()) s.SettingsFile->WriteString("SETUP", "LANGUAGE", file);
    }
    s.SettingsFile->WriteString("SETUP", "FONTSIZE", std::to_string(editFontSize_->value()));
    FreeIniFiles();
    CreateLangFiles();
}

// --- TFrmWinNames -------------------------------------------------------------

TFrmWinNames::TFrmWinNames(const std::vector<std::string>& titles, QWidget* parent)
    : QDialog(parent), TNForm(this), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("FrmWinNames"));
    setWindowTitle(QStringLiteral("Переход в окно"));
    list_->setObjectName(QStringLiteral("ListBox1"));
    for (const std::string& title : titles)
        list_->addItem(FromCp1251(title));
    // A double click accepts the dialog just as OK does.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(okCancel(this, "BtnOK", "BtnCancel"));
    resize(420, 300);
    Localize();
}

int TFrmWinNames::ChosenIndex() const {
    // Items were added in the order of titles, so the row is an index into them; -1 means nothing
    // is current or the current item is not selected.
    return list_->currentItem() && list_->currentItem()->isSelected() ? list_->currentRow() : -1;
}

// --- TFrmCount ----------------------------------------------------------------

TFrmCount::TFrmCount(Catalogue& catalogue, QWidget* parent)
    : QDialog(parent), TNForm(this), grid_(makeGrid(this, 250)) {
    setObjectName(QStringLiteral("FrmCount"));
    setWindowTitle(QStringLiteral("Количество документов"));
    grid_->setHorizontalHeaderLabels({LoadStr("Base"), LoadStr("DocCount")});
    // A single base gives one row. A group gives a row per member file and then a row under the
    // group's own name with their sum: members of 10 and 20 give rows 10, 20 and 30.
    for (const ListedBase& entry : listedBases(catalogue)) {
        if (entry.members.empty()) {
            addRow(grid_, baseName(*entry.base), QString::number(documentCount(*entry.base)));
            continue;
        }
        // The sum is 64-bit so that adding many 32-bit counts can't overflow.
        int64_t total = 0;
        for (TBase* member : entry.members) {
            const int32_t n = documentCount(*member);
            addRow(grid_, baseName(*member), QString::number(n));
            total += n;
        }
        addRow(grid_, baseName(*entry.base), QString::number(total));
        for (int column = 0; column < 2; ++column) { // the group's total stands out
            QTableWidgetItem* item = grid_->item(grid_->rowCount() - 1, column);
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    // 250 is the design width, which fitGrid keeps as the least width of the name column.
    fitGrid(this, grid_, 250);
    Localize();
}

// --- TFrmDateRenew ------------------------------------------------------------

TFrmDateRenew::TFrmDateRenew(Catalogue& catalogue, QWidget* parent)
    : QDialog(parent), TNForm(this), grid_(makeGrid(this, 230)) {
    setObjectName(QStringLiteral("FrmDateRenew"));
    setWindowTitle(QStringLiteral("Дата обновления"));
    const QFileInfo program(QCoreApplication::applicationFilePath());
    auto* labelKvelo = new QLabel(this);
    labelKvelo->setObjectName(QStringLiteral("LabelKvelo"));
    // The program's own date is its executable file's modification time, shown as dd.MM.yy.
    labelKvelo->setText(
        QStringLiteral("Программа %1 от %2 г.")
            .arg(program.fileName(), program.lastModified().toString(QStringLiteral("dd.MM.yy"))));
    grid_->setHorizontalHeaderLabels({LoadStr("Base"), LoadStr("DateRenew")});
    for (const ListedBase& entry : listedBases(catalogue)) {
        // Unlike the count dialog, a group gets no row of its own here: only its member files are
        // listed, and a single base stands for itself.
        std::vector<TKveloBase*> files(entry.members.begin(), entry.members.end());
        if (files.empty()) files.push_back(entry.base);
        for (TKveloBase* file : files) {
            // A base without a date of its own (day 0) has none to show.
            const TDateTime date = file->GetBaseDate();
            addRow(grid_, baseName(*file),
                   date <= 0 ? QStringLiteral("—") : FromCp1251(DateToStr(date)));
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(labelKvelo);
    layout->addWidget(grid_);
    fitGrid(this, grid_, 230);
    Localize();
}

// --- TFormInfo ----------------------------------------------------------------

TFormInfo::TFormInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), TNForm(this),
      labelBase_(new QLabel(this)), labelFolder_(new QLabel(QStringLiteral("0"), this)),
      labelDoc_(new QLabel(QStringLiteral("0"), this)), progress_(new QProgressBar(this)) {
    setObjectName(QStringLiteral("FormInfo"));
    setWindowTitle(QStringLiteral("Информация"));
    labelBase_->setObjectName(QStringLiteral("LabelBase"));
    labelFolder_->setObjectName(QStringLiteral("LabelFolder"));
    labelDoc_->setObjectName(QStringLiteral("LabelDoc"));
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    auto* form = new QFormLayout;
    const char* names[] = {"Label1", "Label2", "Label3"};
    const QString captions[] = {QStringLiteral("Папка :"), QStringLiteral("Папок :"),
                                QStringLiteral("Документов :")};
    QLabel* values[] = {labelBase_, labelFolder_, labelDoc_};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setObjectName(QLatin1String(names[i]));
        form->addRow(label, values[i]);
    }
    auto* close = new QPushButton(QStringLiteral("&Закрыть"), this);
    close->setObjectName(QStringLiteral("Button1"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress_);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(360, 170);
    Localize();
}

TFormInfo& TFormInfo::Shared(QWidget* parent) {
    static QPointer<TFormInfo> window;
    // One window for the whole process: the QPointer turns null when the window is deleted, and
    // only then is a new one made; while it lives, the parent passed by later calls is ignored.
    if (!window) window = new TFormInfo(parent);
    return *window;
}

void TFormInfo::showCounts() {
    labelFolder_->setText(QString::number(folders_));
    labelDoc_->setText(QString::number(documents_));
}

// Expands the folder first so its children exist, then follows GetNext until a node is no deeper
// than the folder, which keeps the walk inside its subtree. Each folder is expanded inside
// main.Expanding before the walk moves on, so the nodes that expansion adds are reached too.
void TFormInfo::Run(Catalogue& catalogue, TTreeNode* folder, TFrmMain& main) {
    catalogue.Bases().ExpandNode(folder);
    // Counts start from zero on every run, since the window is shared.
    folders_ = documents_ = 0;
    labelBase_->setText(FromCp1251(folder->Text()));
    showCounts();
    progress_->setRange(0, 200);
    progress_->setValue(0);
    progress_->show();
    show();
    const int level = folder->Level();
    for (TTreeNode* n = folder->GetNext(); n && n->Level() > level; n = n->GetNext()) {
        if (IsFolder(n)) {
            main.Expanding([&] {
                catalogue.Bases().ExpandNode(n);
                n->Expand();
            });
            // The bar's range is 0..200 and it grows by one per folder, capped, so past 200
            // folders it stays full.
            progress_->setValue(std::min(progress_->value() + 1, progress_->maximum()));
            ++folders_;
            showCounts();
            // Events are processed after each folder so the counts and bar repaint during a long
            // walk; the document count is only shown at these points and at the end.
            QCoreApplication::processEvents();
        } else {
            ++documents_;
        }
    }
    progress_->hide();
    showCounts();
}

// --- TFrmContacts -------------------------------------------------------------

TFrmContacts::TFrmContacts(QWidget* parent) : QDialog(parent), viewer1_(new TRtfViewer(this)) {
    // Its constructor neither passes itself to TNForm nor calls Localize.
    setObjectName(QStringLiteral("FrmContacts"));
    setWindowTitle(QStringLiteral("Контактные телефоны"));
    viewer1_->setObjectName(QStringLiteral("Viewer1"));
    // The viewer takes the palette's base colour and has no border, and the zero margins below let
    // it fill the dialog.
    viewer1_->SetDefBackground(palette().color(QPalette::Base));
    viewer1_->SetBorderStyle(TBorderStyle::bsNone);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer1_);
    resize(480, 360);
}

} // namespace kvelo
