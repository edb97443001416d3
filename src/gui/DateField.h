// A date typed as DD.MM.YYYY with the separators shown, or picked from a
// calendar that opens at the typed date (today when none) in the interface
// language (Alt+Down or F4 from the keyboard). An empty field shows only its
// separators and means "no date".
#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QMenu;
class QToolButton;

namespace kvelo {

class TDateField : public QWidget {
    Q_OBJECT
public:
    explicit TDateField(QWidget* parent = nullptr);

    // The typed date; invalid while the field is empty or not a whole date.
    QDate Date() const;
    // An invalid date empties the field.
    void SetDate(const QDate& date);
    QLineEdit* Edit() const { return edit_; }
    QToolButton* CalendarButton() const { return button_; }
    // The calendar of the pop-up, prepared as it is shown.
    QCalendarWidget* Calendar() const { return calendar_; }
    bool CalendarShown() const;
    // Prepares the calendar for the typed date and shows it under the field.
    void ShowCalendar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepareCalendar();
    bool isBlank() const;

    QLineEdit* edit_;
    QToolButton* button_;
    QMenu* popup_;
    QCalendarWidget* calendar_;
};

} // namespace kvelo
