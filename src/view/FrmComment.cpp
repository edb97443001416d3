/*
 * Provides the single note window that every document window shares. Shared creates it hidden on
 * first use, without a parent, and deletes it when the application is about to quit; Existing
 * returns it, or null if it has not been created yet or is gone. ShowText fills and colours the
 * memo, sizes the window to fit the text and centres it on the primary screen. An event filter
 * installed on the whole application hides the window whenever a modal window is shown.
 */
#include "FrmComment.h"

#include "gui/QtText.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace kvelo {
namespace {

QPointer<TFrmComment>& sharedWindow() {
    // A QPointer becomes null once the window is deleted, so Existing never hands out a dangling
    // pointer.
    static QPointer<TFrmComment> window;
    return window;
}

} // namespace

TFrmComment::TFrmComment(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowCloseButtonHint), TNForm(this),
      memo_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("FrmComment"));
    setWindowTitle(QStringLiteral("Справка"));
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    QFont font = memo_->font();
    font.setBold(true);
    font.setPixelSize(13);
    memo_->setFont(font);
    QPalette palette = memo_->palette();
    palette.setColor(QPalette::Base, QColor(0xe3, 0xe3, 0xe3));
    memo_->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(memo_);
    resize(415, 131);
    // Installed on the application rather than on a widget, so the filter sees the Show events of
    // every widget.
    qApp->installEventFilter(this);
    Localize();
}

bool TFrmComment::eventFilter(QObject* watched, QEvent* event) {
    // A modal window (settings, page setup, print preview, a message) must
    // never be covered by the note; the note steps aside for it.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal()) hide();
    }
    // Hiding the note does not consume the event; the modal window is still shown.
    return QWidget::eventFilter(watched, event);
}

void TFrmComment::ShowText(const std::string& text, Kind kind) {
    setWindowTitle(QStringLiteral("Direrudavur"));
    memo_->setPlainText(FromCp1251(text));
    QPalette palette = memo_->palette();
    // Warnings and notes are told apart only by their text colour.
    palette.setColor(QPalette::Text,
                     kind == Kind::Warning ? QColor(0, 128, 128) : QColor(128, 0, 0));
    memo_->setPalette(palette);
    // Only the height follows the text, at half a pixel per byte plus 20: a 300-byte text gives
    // 170 pixels.
    resize(width(), static_cast<int>(text.size()) / 2 + 20);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
}

TFrmComment* TFrmComment::Existing() {
    return sharedWindow().data();
}

TFrmComment& TFrmComment::Shared() {
    if (!sharedWindow()) {
        sharedWindow() = new TFrmComment;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, sharedWindow().data(),
                         &QObject::deleteLater);
        sharedWindow()->hide();
    }
    return *sharedWindow();
}

} // namespace kvelo
