#include "platform/ui/datefield.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>

DateField::DateField(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // A date counts once it is typed whole, not at every digit.
    setKeyboardTracking(false);
    connect(this, &QAbstractSpinBox::editingFinished, this, &DateField::raiseToLeast);
    lineEdit()->installEventFilter(this);
}

void DateField::setLeastDate(const QDate &date)
{
    m_least = date;
    if (QCalendarWidget *calendar = calendarWidget())
        calendar->setMinimumDate(date.isValid() ? date : QDate(100, 1, 1));
    raiseToLeast();
}

void DateField::raiseToLeast()
{
    if (m_least.isValid() && date() < m_least)
        setDate(m_least);
}

void DateField::stepBy(int steps)
{
    QDateEdit::stepBy(steps);
    raiseToLeast();
}

void DateField::keyPressEvent(QKeyEvent *event)
{
    // A digit into a whole part replaces it; into a part being typed it goes on.
    const QString text = event->text();
    const bool digit = text.size() == 1 && text.at(0).isDigit() && !(event->modifiers() & Qt::ControlModifier);
    if (digit && !lineEdit()->hasSelectedText()) {
        const Section section = currentSection();
        const int whole = section == YearSection ? 4 : 2;
        if (section != NoSection && sectionText(section).size() >= whole)
            setSelectedSection(section);
    }
    QDateEdit::keyPressEvent(event);
}

bool DateField::eventFilter(QObject *watched, QEvent *event)
{
    // The part clicked is the part the digits go to (a drag keeps what it selected).
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText()
        && currentSection() != NoSection)
        setSelectedSection(currentSection());
    return QDateEdit::eventFilter(watched, event);
}
