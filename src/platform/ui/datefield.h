// The date field of the windows: "yyyy-MM-dd" with a calendar to drop down, and digits typed
// into the part under the cursor. A click selects the year, month or day clicked; a digit typed
// into a part that is already whole (the cursor put there by an arrow key, say) replaces it as
// on a selected part, so "18" typed into the day makes the 18th. A typed date counts once the
// field is left or Enter is pressed: dateChanged then runs the window's checks once.
//
// The least date (an end date never before its start, say) stands in for a minimum: typing may
// pass below it on the way to the date meant (a month typed after the day), and the field takes
// it when it is left below it; the arrows and the calendar never go below it.
#pragma once
#include <QDate>
#include <QDateEdit>

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);

    QDate leastDate() const { return m_least; }
    // A date below the new least date is raised to it at once.
    void setLeastDate(const QDate &date);

    void stepBy(int steps) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void raiseToLeast();

    QDate m_least;
};
