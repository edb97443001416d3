/*
 * Builds the splash and About window and loads the program's RTF pages. The picture starts as a
 * painted built-in one and can be replaced by bitmaps from the program folder: an English picture
 * when the language setting asks for it, and a book picture that overrides both. In the About
 * role, the window adds an OK button and shows about.rtf in an RTF viewer laid over the picture.
 * ShowPicture later swaps in any picture file and resizes the window to it, and TFrmContacts reads
 * Contacts.rtf the same way. The file helpers report failure as an empty optional or false instead
 * of throwing.
 */
#include "Dialogs.h"

#include "gui/PictureFile.h"
#include "gui/QtText.h"
#include "platform/Streams.h"
#include "rtfengine/viewer/RtfViewer.h"
#include "settings/Settings.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvelo {
namespace {

// The whole file when it can be read; nothing otherwise.
std::optional<std::string> readProgramFile(const char* name) {
    // Only stream errors become "nothing"; other exceptions leave this function.
    try {
        const std::vector<uint8_t> bytes = ReadWholeFile(AppSettings().ProgramDir + name);
        return std::string(bytes.begin(), bytes.end());
    } catch (const EStreamError&) {
        return std::nullopt;
    }
}

// Shows an RTF file's bytes through the engine; false when they cannot be read.
bool loadRtf(TRtfViewer& viewer, const std::string& bytes) {
    // The stream is built over the string's own buffer, which stays alive for the whole load.
    TByteViewStream stream(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // Any standard exception from the engine, such as malformed RTF, is reported as false.
    try {
        viewer.LoadFromStream(stream);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The picture of a program-folder file, or nothing when there is none.
std::optional<QPixmap> programPicture(const char* name) {
    QPixmap picture = ReadPictureFile(AppSettings().ProgramDir + name);
    // A null pixmap, because the file is missing or cannot be decoded, becomes an empty optional.
    if (picture.isNull()) return std::nullopt;
    return picture;
}

} // namespace

QPixmap BuiltInSplashPicture() {
    // The pixmap has the fixed window size, and the gradient filled below covers all of it before
    // anything else is drawn.
    QPixmap pixmap(TFormLogo::WidthPx, TFormLogo::HeightPx);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, TFormLogo::HeightPx);
    sky.setColorAt(0, QColor(0x1f, 0x4f, 0x8f));
    sky.setColorAt(1, QColor(0x0b, 0x24, 0x47));
    p.fillRect(pixmap.rect(), sky);
    // A stack of books on the left.
    const QColor spines[] = {QColor(0xc0, 0x39, 0x2b), QColor(0xe6, 0xb2, 0x2e),
                             QColor(0x2f, 0x8f, 0x4e), QColor(0xec, 0xf0, 0xf1)};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(spines[i]);
        p.setPen(Qt::NoPen);
        // Each book is shifted 28 px right and 6 px up and is 6 px taller, so all bottoms stay at
        // 250. For example, i=0 gives y 90 and height 160, and i=3 gives y 72 and height 178.
        p.drawRoundedRect(QRectF(40 + i * 28, 90 - i * 6, 22, 160 + i * 6), 3, 3);
    }
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Liberation Sans"));
    title.setPixelSize(64);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(170, 80, 300, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KVELO"));
    QFont subtitle = title;
    subtitle.setPixelSize(17);
    subtitle.setBold(false);
    p.setFont(subtitle);
    p.drawText(QRect(172, 160, 300, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Информационно-поисковая система\nправовых документов"));
    // A thin half-transparent white rule under the subtitle, just above where the version label is
    // placed.
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(172, 228, 450, 228);
    return pixmap;
}

TFormLogo::TFormLogo(Role role, QWidget* parent)
    : QDialog(parent,
              Qt::FramelessWindowHint | (role == Role::Splash ? Qt::SplashScreen : Qt::Dialog)),
      image1_(new QLabel(this)), labelVersion_(new QLabel(this)), labelMaker_(new QLabel(this)),
      view_(new TRtfViewer(this)) {
    setObjectName(QStringLiteral("FormLogo"));
    setFixedSize(WidthPx, HeightPx);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(0, 0, WidthPx, HeightPx);
    QPixmap picture = BuiltInSplashPicture();
    // The English picture is used only when a settings file exists and its LANGUAGE entry reads
    // "kvelo.eng"; a missing entry counts as "kvelo.rus".
    if (AppSettings().SettingsFile &&
        AppSettings().SettingsFile->ReadString("Setup", "LANGUAGE", "kvelo.rus") == "kvelo.eng")
        if (const auto english = programPicture("KveloEng.bmp")) picture = *english;
    const std::optional<QPixmap> bookPicture = programPicture("KveloBook.bmp");
    const bool book = bookPicture.has_value();
    // The book picture, when present, wins over both the built-in and the English picture.
    if (book) picture = *bookPicture;
    image1_->setPixmap(picture);
    labelVersion_->setObjectName(QStringLiteral("LabelVersion"));
    labelVersion_->setText(QStringLiteral("Версия %1").arg(QStringLiteral(KVELO_VERSION)));
    labelVersion_->setStyleSheet(QStringLiteral("color: white"));
    labelVersion_->setGeometry(172, 236, 280, 20);
    labelMaker_->setObjectName(QStringLiteral("LabelMaker"));
    labelMaker_->setText(QStringLiteral("Свободная программа для Linux"));
    labelMaker_->setStyleSheet(QStringLiteral("color: #c9d9f0"));
    labelMaker_->setGeometry(172, 258, 280, 20);
    // The version and maker labels are drawn over the picture only when no book picture replaced
    // it.
    labelVersion_->setVisible(!book);
    labelMaker_->setVisible(!book);
    view_->setObjectName(QStringLiteral("View"));
    view_->SetBorderStyle(TBorderStyle::bsNone);
    view_->SetDefBackground(QColor(0xEE, 0xF2, 0xF8));
    // The viewer starts at x 170, leaves 20 px on the right, and ends 60 px above the bottom,
    // which leaves room for the OK button placed at HeightPx - 44.
    view_->setGeometry(170, 20, WidthPx - 190, HeightPx - 80);
    view_->hide();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setGeometry(WidthPx - 100, HeightPx - 44, 80, 28);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Only the About role has a button; the splash has no way to be dismissed by the user here.
    ok->setVisible(role == Role::About);
    if (role == Role::About) {
        // The RTF page appears only when about.rtf was read and parsed. It then hides the version
        // label it would cover; otherwise the picture and labels stay as they are.
        if (const auto about = readProgramFile("about.rtf"); about && loadRtf(*view_, *about)) {
            view_->show();
            labelVersion_->hide();
        }
    }
}

// Returns false and changes nothing when the picture cannot be read. Otherwise the window takes
// the picture's exact size, both labels are hidden, and repaint draws the change at once instead
// of waiting for the event loop.
bool TFormLogo::ShowPicture(const std::string& path) {
    const QPixmap picture = ReadPictureFile(path);
    if (picture.isNull()) return false;
    image1_->setPixmap(picture);
    image1_->setGeometry(0, 0, picture.width(), picture.height());
    setFixedSize(picture.size());
    labelVersion_->hide();
    labelMaker_->hide();
    repaint();
    return true;
}

// False when Contacts.rtf is missing or the viewer cannot parse it.
bool TFrmContacts::Load() {
    const auto contacts = readProgramFile("Contacts.rtf");
    if (!contacts) return false;
    return loadRtf(*viewer1_, *contacts);
}

} // namespace kvelo
