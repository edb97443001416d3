/*
 * Builds the date field from a masked QLineEdit, a drop-down button and a QMenu that holds a
 * QCalendarWidget through a QWidgetAction. The button and the edit's event filter both lead to
 * ShowCalendar, which refreshes the calendar's locale and page before popping up the menu. A
 * calendar click writes the date back into the edit, closes the menu and returns focus to the
 * edit.
 */
#include "DateField.h"

#include "InterfaceLanguage.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace kvelo {
namespace {

const QString DateFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

TDateField::TDateField(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)),
      popup_(new QMenu(this)), calendar_(new QCalendarWidget(popup_)) {
    // The mask keeps the dots in place and shows blanks for missing digits.
    edit_->setInputMask(QStringLiteral("99.99.9999;_"));
    edit_->setPlaceholderText(QStringLiteral("__.__.____"));
    // Measured on one digit more than the mask holds, plus 12 pixels.
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) +
                           12);
    button_->setArrowType(Qt::DownArrow);
    // Clicking the button leaves keyboard focus in the edit.
    button_->setFocusPolicy(Qt::NoFocus);
    auto* holder = new QWidgetAction(popup_);
    holder->setDefaultWidget(calendar_);
    popup_->addAction(holder);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    connect(button_, &QToolButton::clicked, this, &TDateField::ShowCalendar);
    connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& date) {
        SetDate(date);
        popup_->hide();
        edit_->setFocus();
    });
    // Connects one signal to another, so an activation (Enter or double-click) takes the same path
    // as a click.
    connect(calendar_, &QCalendarWidget::activated, calendar_, &QCalendarWidget::clicked);
}

bool TDateField::isBlank() const {
    // With an input mask, text() leaves out the blanks but keeps the separators, so an empty field
    // reads ".."; removing the dots then leaves nothing.
    return edit_->text().remove(QLatin1Char('.')).trimmed().isEmpty();
}

bool TDateField::eventFilter(QObject* watched, QEvent* event) {
    // A click into an empty field would put the cursor where the digits
    // cannot go yet; typing starts at the day instead.
    if (watched == edit_ && event->type() == QEvent::MouseButtonPress && isBlank()) {
        edit_->setFocus(Qt::MouseFocusReason);
        edit_->setCursorPosition(0);
        // Consuming the press stops QLineEdit from placing the cursor where the user clicked.
        return true;
    }
    // Alt+Down or F4 opens the calendar from the keyboard, as in a combo box.
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 ||
            (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier))) {
            ShowCalendar();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QDate TDateField::Date() const {
    // fromString needs a two-digit day and month and a four-digit year, so a partly typed field
    // gives an invalid date.
    return QDate::fromString(edit_->text(), DateFormat);
}

void TDateField::SetDate(const QDate& date) {
    edit_->setText(date.isValid() ? date.toString(DateFormat) : QString());
}

void TDateField::prepareCalendar() {
    // The locale is set on each showing, so a change of interface language after construction is
    // followed.
    calendar_->setLocale(InterfaceLocale());
    calendar_->setFirstDayOfWeek(InterfaceLocale().firstDayOfWeek());
    const QDate shown = Date().isValid() ? Date() : QDate::currentDate();
    calendar_->setSelectedDate(shown);
    // The page is set as well, so the calendar opens on the month of the selected date.
    calendar_->setCurrentPage(shown.year(), shown.month());
}

bool TDateField::CalendarShown() const {
    return popup_->isVisible();
}

void TDateField::ShowCalendar() {
    prepareCalendar();
    // Pops up at the field's lower-left corner, just below it.
    popup_->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace kvelo
