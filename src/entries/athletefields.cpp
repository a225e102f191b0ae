// The athlete fields of the entry form (SignSheet::SaveAthleteField and CheckAthleteName): the
// checks and messages of a name, birth date, registration number and remark, and the athlete
// a name typed on a new-athlete row creates.
#include "entries/signsheet.h"

#include "core/codepage.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"

#include <QRegularExpression>

namespace {

constexpr int kAthleteNameBytes = 26;
constexpr int kAthleteRegNoBytes = 20;
constexpr int kAthleteRemarkBytes = 10;
constexpr int kAthleteLongName = 14;
constexpr int kAthleteYoungest = 6;
constexpr int kAthleteOldest = 70;

bool athleteRefuse(const QString &message, long style = MsgInformation)
{
    MsgBoxEx(message, style, MsgTitleNote);
    return false;
}

} // namespace

// Cleaned twice: a removed character can leave blanks at an end.
QString athleteFieldText(const QString &typed)
{
    return CleanText(CleanText(typed, QString(), true, 1), QString(), true, 1);
}

QString officialNamesText(const QString &text)
{
    // Line breaks count as separators here, before the cleaning takes them out.
    static const QRegularExpression separators(QStringLiteral("[\\s,，;；、]+"));
    QString names = athleteFieldText(QString(text).replace(separators, QStringLiteral("、")));
    while (names.startsWith(QStringLiteral("、")))
        names.remove(0, 1);
    while (names.endsWith(QStringLiteral("、")))
        names.chop(1);
    return names;
}

// The date a birth text names: a date the program reads anywhere, or the stored form with a
// two-digit year ("10-05-03"), read as the latest such year not after today.
std::optional<QDate> athleteBirthDate(const QString &text, const QDate &today)
{
    // The form the program writes ("2010-03-24") read at once: the general reader is slow, and
    // an import of returned workbooks reads thousands of births. Anything else, an impossible
    // date too, goes the general way.
    static const QRegularExpression written(QStringLiteral(R"(^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})$)"));
    if (const QRegularExpressionMatch w = written.match(text.trimmed()); w.hasMatch()) {
        const QDate date(w.captured(1).toInt(), w.captured(2).toInt(), w.captured(3).toInt());
        if (date.isValid())
            return date;
    }
    if (const auto date = dateFromText(text))
        return date->date();
    static const QRegularExpression twoDigitYear(QStringLiteral(R"(^(\d{2})([-/.])(\d{1,2})\2(\d{1,2})$)"));
    const QRegularExpressionMatch m = twoDigitYear.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int year = today.year() / 100 * 100 + m.captured(1).toInt();
    if (year > today.year())
        year -= 100;
    const QDate date(year, m.captured(3).toInt(), m.captured(4).toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString athleteBirthShown(const QString &stored)
{
    static const QRegularExpression whole(QStringLiteral(R"(^(\d{4}|\d{2})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?$)"));
    const QRegularExpressionMatch m = whole.match(stored.trimmed());
    if (!m.hasMatch())
        return stored;
    const int year = m.captured(1).toInt();
    const QDate date(m.captured(1).size() == 2 ? 2000 + year : year, m.captured(2).toInt(), m.captured(3).toInt());
    return date.isValid() ? date.toString(QStringLiteral("yy-MM-dd")) : stored;
}

FieldOutcome SignSheet::SaveAthleteField(int row, int col, const QString &typed, FieldSource source)
{
    SignGrid g(m_grid);
    const SignRowKind kind = g.rowKind(row);
    // A team row takes only its remark.
    if (kind == SignRowKind::Header || (kind == SignRowKind::Team && col != g.remarkCol()))
        return {};
    QString text = athleteFieldText(typed);
    const qint64 athID = g.rowAthlete(row);
    const bool newAthlete = kind == SignRowKind::NewAthlete && athID <= 0;
    AthleteField field = AthleteField::Name;

    if (col == SignCol::Name) {
        text = CleanText(nameWithoutMarks(text), QString(), false, 1);
        if (newAthlete && text.isEmpty())
            return {true, QString()};
        // Typed or pasted, a new athlete asks for room in the unit's team once the name is
        // there: refused, the typed name stays in the editor.
        if (newAthlete && m_teamSizeCheck && !m_teamSizeCheck(row))
            return {};
        text = nameWithMark(padTwoCharacterName(text), g.ticked(row, SignCol::Test), g.ticked(row, SignCol::Special));
        if (cp936Length(text) > kAthleteNameBytes)
            return {athleteRefuse(QStringLiteral("运动员姓名最多13个汉字/26个字符！")), {}};
        const NameCheck check = CheckAthleteName(row, text);
        if (!check.passed)
            return {};
        text = check.name;
    } else if (col == SignCol::Birth) {
        field = AthleteField::Birth;
        // An empty text clears a birth date typed by mistake.
        if (!text.isEmpty()) {
            const QDate today = m_today();
            const auto birth = athleteBirthDate(text, today);
            if (!birth)
                return {athleteRefuse(QStringLiteral("无效日期！")), {}};
            const int age = today.year() - birth->year();
            if (age < kAthleteYoungest || age > kAthleteOldest)
                return {athleteRefuse(msgLines({QStringLiteral("运动员年龄小于6岁、或大于70岁！"), QStringLiteral("可能出生日期录入错误！")}),
                                      MsgCritical),
                        {}};
            text = birth->toString(QStringLiteral("yy-MM-dd"));
        }
    } else if (col == SignCol::RegNo) {
        field = AthleteField::RegNo;
        if (cp936Length(text) > kAthleteRegNoBytes)
            return {athleteRefuse(QStringLiteral("注册号/学号，不能操作过20个字符（1个汉字占2个字符）！")), {}};
    } else if (col == g.remarkCol()) {
        field = AthleteField::Remark;
        if (cp936Length(text) > kAthleteRemarkBytes)
            return {athleteRefuse(QStringLiteral("备注，不能操作过10个字符（或5个汉字）！")), {}};
    } else {
        return {true, typed};
    }

    // Birth, number and remark belong to an athlete (a team row's remark to the team shown).
    if (field != AthleteField::Name && athID == 0)
        return {};
    if (newAthlete) {
        const QString sex = SignGrid::parseLabel(g.blockLabel(row), mainGroupName()).sex;
        const auto id = m_store.nextAthleteId();
        const int tID = unitTeamId(SignGrid::parseLabel(g.blockLabel(row), mainGroupName()).groupName);
        if (!id || tID == 0 || !m_store.createAthlete(*id, tID, text, sex))
            return {failedWrite(), {}};
        m_grid.setRowData(row, *id);
    } else if (!m_store.storeField(athID, field, text)) {
        return {failedWrite(), {}};
    }
    if (field == AthleteField::Name)
        m_grid.setFontSize(row, SignCol::Name, cp936Length(text) > kAthleteLongName ? 9 : 10.5);
    if (source == FieldSource::Paste) {
        m_grid.setText(row, col, text);
        if (field == AthleteField::Name)
            promoteNewAthleteRow(row);
    }
    return {true, text};
}

NameCheck SignSheet::CheckAthleteName(int row, const QString &text)
{
    // Also when padded or marked: such a name would read as a team row.
    if (nameWithoutMarks(text).remove(QLatin1Char(' ')) == SignText::TeamRow)
        return {athleteRefuse(QStringLiteral("队员的姓名不能为“团体”！")), text};
    if (text.isEmpty())
        return {athleteRefuse(QStringLiteral("运动员的姓名不能为空！")), text};
    const QString name = padTwoCharacterName(text);
    SignGrid g(m_grid);
    const auto [first, last] = g.blockRows(row);
    for (int r = first; r <= last; ++r) {
        if (r == row || g.rowKind(r) != SignRowKind::Athlete || m_grid.text(r, SignCol::Name) != name)
            continue;
        const SignBlock block = SignGrid::parseLabel(g.blockLabel(row), mainGroupName());
        // The twin in red and the typed name in the cell while the message is read.
        const auto twinColor = m_grid.foreColor(r, SignCol::Name);
        const QString shown = m_grid.text(row, SignCol::Name);
        m_grid.setForeColor(r, SignCol::Name, SignColor::Marker);
        m_grid.setText(row, SignCol::Name, name);
        MsgBoxEx(QStringLiteral("报名表中%1已存在姓名为：%2 的 %3 队员。\r\n\r\n若%1确实存在多个姓名为：%2 的 %3 队员，\r\n\r\n"
                                "请再其中一个队员的姓名后面加：大/小...、A/B...、1/2等字符以区别！")
                     .arg(block.groupName, name, block.sex),
                 MsgInformation, MsgTitleNote);
        m_grid.setText(row, SignCol::Name, shown);
        m_grid.setForeColor(r, SignCol::Name, twinColor);
        return {false, name};
    }
    return {true, name};
}
