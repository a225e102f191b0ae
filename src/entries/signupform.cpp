/*
 * Applies the rules of the entry form that lie outside the grid's own work: text typed or pasted
 * above the grid, names of new units, marks on athletes, hidden rows and printing. The free
 * functions settle a rule or change the grid's row hiding without the database or a message box.
 * The SignUpForm methods act on the results through m_da and m_sheet, which work on the same grid
 * model the view shows. A unit's entries therefore have to be loaded before athletes are marked or
 * names pasted. Refusals and database errors come back as false, a negative number or nullopt.
 */
#include "entries/signupform.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "meetdb/teamfamily.h"

#include <QSqlError>
#include <algorithm>

namespace {

// Counted in code page 936, where a Chinese character takes two bytes, so 16 bytes allow eight of
// them.
constexpr int kSignUpNewUnitBytes = 16;
const QString kSignUpListMark = QStringLiteral("、");

// The columns of the unit's row the officials boxes fill, in box order.
const char *const kSignUpOfficialColumns[SignOfficialCount] = {"TZ", "Leader", "Doctor", "coacher"};

} // namespace

// In these bytes a Chinese character counts two. The 22 of TZ thus hold three names of three
// characters with two "、" between them: 3 × 6 + 2 × 2 = 22. A value outside the enum gets 0, so
// signOfficialKey lets no text into such a box.
int signOfficialLimit(SignOfficial box)
{
    switch (box) {
    case SignOfficial::TZ:
    case SignOfficial::Doctor: return 22;
    case SignOfficial::Leader: return 26;
    case SignOfficial::Coacher: return 250;
    }
    return 0;
}

SignOfficialKey signOfficialKey(SignOfficial box, const QString &text, int selStart, int selLength, const QString &typed,
                                bool paste)
{
    SignOfficialKey key;
    // A selection outside the text is pulled back into it: with five characters, a start of 9
    // becomes 5 and the length 0. The start is settled first because the length is limited by what
    // follows it.
    selStart = std::clamp(selStart, 0, int(text.size()));
    selLength = std::clamp(selLength, 0, int(text.size()) - selStart);
    if (paste) {
        // A paste goes in unchanged: the character filter and the replacements apply to typed
        // keys, while the byte limit further down applies to both.
        key.insert = typed;
    } else {
        // A key without text is neither swallowed nor replaced, which leaves it to the caller.
        if (typed.isEmpty())
            return key;
        const QChar c = typed.at(0);
        // The filter sees the character as typed, before a full-width form is replaced, so a
        // character it refuses does not reach the replacements.
        if (FilterKey(c.unicode()) == 0) {
            key.swallow = true;
            return key;
        }
        key.insert = typed;
        if (c == QChar(0xFF08))
            key.insert = QStringLiteral("(");
        else if (c == QChar(0xFF09))
            key.insert = QStringLiteral(")");
        else if (c == QLatin1Char(',') || c == QChar(0xFF0C) || c == QLatin1Char(' ') || c == QChar(0x3000)) {
            // Names are listed with "、"; never two in a row, never one first.
            if (selStart == 0 || text.mid(selStart - 1, 1) == kSignUpListMark) {
                key.swallow = true;
                return key;
            }
            key.insert = kSignUpListMark;
        }
    }
    // The limit is checked on the text as it would stand after the key, with the selection gone. A
    // full box therefore still takes a character that replaces a selected one of the same width.
    const QString after = text.left(selStart) + key.insert + text.mid(selStart + selLength);
    if (cp936Length(after) > signOfficialLimit(box)) {
        key.swallow = true;
        key.tooLongPaste = paste;
        key.insert.clear();
    }
    return key;
}

QString signOfficialText(const QString &text)
{
    QString out = CleanText(text, QString(), true, 1);
    // A loop, because removing one mark and the blanks before it can bring another mark to the
    // end: "张三、 、" becomes "张三、" and then "张三".
    while (out.endsWith(kSignUpListMark))
        out = out.chopped(1).trimmed();
    return out;
}

QString signOfficialsLine(const QString &TZ, const QString &leader, const QString &coacher)
{
    QString line;
    if (!TZ.trimmed().isEmpty())
        line = QStringLiteral("团长：") + TZ.trimmed();
    if (!leader.trimmed().isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral("     ")) + QStringLiteral("领队：") + leader.trimmed();
    if (!coacher.trimmed().isEmpty())
        line += (line.isEmpty() ? QString() : QStringLiteral("\r\n")) + QStringLiteral("教练：") + coacher.trimmed();
    return line;
}

// Half-width and full-width blanks are dropped from the typed name and from the listed units
// before they are compared, so "一中" clashes with a stored "一  中". The byte limit is measured on
// the bare name; padding comes last and does not count towards it.
SignNewUnitCheck checkSignNewUnit(const QString &typed, const QStringList &units)
{
    SignNewUnitCheck check;
    QString name = typed;
    name.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    if (name.isEmpty()) {
        check.message = QStringLiteral("新单位名不能为空！");
        check.style = MsgInformation;
        check.clearBox = true;
        return check;
    }
    if (cp936Length(name) > kSignUpNewUnitBytes) {
        check.message = QStringLiteral("单位名称太长！\r\n\r\n单位名最多8个汉字(16个字符)。");
        check.style = MsgCritical;
        check.focusBox = true;
        return check;
    }
    // Taken by value, since remove() changes the string and the caller's list must stay as it is.
    for (QString unit : units) {
        if (unit.remove(QLatin1Char(' ')).remove(QChar(0x3000)) == name) {
            check.message = QStringLiteral("单位：%1 已存在，不能添加同名单位！").arg(name);
            check.style = MsgInformation;
            return check;
        }
    }
    check.passed = true;
    check.name = padTwoCharacterName(name);
    return check;
}

QStringList signSubGroupBlocks(const GridModel &grid)
{
    QStringList labels;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        const QString label = grid.text(r, SignCol::Label);
        // A line break inside the label is what marks a sub-group's block here. The rows of a
        // block share its label, hence the check for duplicates.
        if (label.contains(QStringLiteral("\r\n")) && !labels.contains(label))
            labels << label;
    }
    return labels;
}

// Sets the state of every row below the fixed ones, so it also overrides what foldSignBlock has
// hidden or shown.
void applySignRowHiding(GridModel &grid, const QSet<QString> &hidden)
{
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        grid.setRowHidden(r, hidden.contains(grid.text(r, SignCol::Label)));
}

// Flips each inner row from its own state, so a partly hidden block swaps its rows instead of
// lining them up. For a block in rows 5 to 9, rows 6, 7 and 8 flip; a block of one or two rows
// stays as it is.
void foldSignBlock(GridModel &grid, int row)
{
    const auto [first, last] = SignGrid(grid).blockRows(row);
    for (int r = first + 1; r < last; ++r)
        grid.setRowHidden(r, !grid.rowHidden(r));
}

// Records just the rows it hides itself, so rows that were hidden before stay hidden afterwards.
// They are kept by index: the grid must outlive this object, and its rows must not move in the
// meantime.
SignPrintLayout::SignPrintLayout(GridModel &grid) : m_grid(grid)
{
    m_markerHidden = grid.colHidden(SignCol::Marker);
    grid.setColHidden(SignCol::Marker, true);
    const SignGrid g(grid);
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        if (g.rowKind(r) == SignRowKind::NewAthlete && !grid.rowHidden(r)) {
            grid.setRowHidden(r, true);
            m_rowsHidden << r;
        }
    }
}

SignPrintLayout::~SignPrintLayout()
{
    m_grid.setColHidden(SignCol::Marker, m_markerHidden);
    // An index past the end is skipped, in case the grid has become shorter meanwhile.
    for (const int r : std::as_const(m_rowsHidden))
        if (r < m_grid.rows())
            m_grid.setRowHidden(r, false);
}

SignUpForm::SignUpForm(DataAccess &da, AppContext &ctx, GridModel &grid) : m_da(da), m_sheet(da, ctx, grid) {}

std::optional<QList<SignUpGroup>> SignUpForm::mainGroups(QString *error)
{
    const auto rs = m_da.OpenRs(QStringLiteral("SELECT GgID, gName FROM tb_Group WHERE gID = GgID AND gID > 0 ORDER BY gID"));
    if (!rs) {
        if (error)
            *error = m_da.lastError().text();
        return std::nullopt;
    }
    QList<SignUpGroup> groups;
    for (; !rs->Eof(); rs->MoveNext())
        groups.append({rs->value(0).toInt(), rs->text(1)});
    return groups;
}

// Stores the text as given, so cleaning it and keeping the box's limit come before this call. With
// no unit's row found it returns false without a message.
bool SignUpForm::storeOfficial(SignOfficial box, const QString &text)
{
    int tID = 0;
    for (const UnitRow &u : m_sheet.unitRows())
        if (!u.subGroup)
            tID = u.tID;
    if (tID == 0)
        return false;
    // A column name cannot be a bound value, so it comes from the fixed table, whose order has to
    // match SignOfficial. The text and the key are bound.
    const QString sql =
        QStringLiteral("UPDATE tb_Team SET %1 = :value WHERE tID = :tID").arg(QLatin1String(kSignUpOfficialColumns[int(box)]));
    if (m_da.ExecSql(sql, {}, {}, {{QStringLiteral("value"), text}, {QStringLiteral("tID"), tID}}))
        return true;
    MsgBoxEx(msgLines({QStringLiteral("保存失败！"), m_da.lastError().text()}), MsgCritical, QStringLiteral("错误"));
    return false;
}

int SignUpForm::teamEntryCount(qint64 athID)
{
    const auto n = queryNumber(m_da,
                               QStringLiteral("SELECT COUNT(S.athID) FROM tb_evID AS ev INNER JOIN tb_JBevent AS J ON ev.evID = J.evID "
                                              "INNER JOIN tb_Sign AS S ON J.eventID = S.eventID "
                                              "WHERE ev.mltperson = 1 AND S.athID = :athID"),
                               {{QStringLiteral("athID"), athID}});
    return n ? int(*n) : -1;
}

bool SignUpForm::toggleAthleteMark(int row, int col)
{
    GridModel &grid = m_sheet.grid();
    const SignGrid g(grid);
    if ((col != SignCol::Test && col != SignCol::Special) || g.rowKind(row) != SignRowKind::Athlete
        || g.rowAthlete(row) <= 0)
        return false;
    // A ticked test cell means that either column takes the athlete out of the test state: Test
    // clears the tick, Special moves it over. Setting Special on an athlete who is not a test
    // entrant needs neither check.
    if (g.ticked(row, SignCol::Test)) {
        // A test entrant becomes a normal or special-recruit athlete: the limits count it again.
        if (!m_sheet.RecheckAthleteLimits(row, col))
            return false;
    } else if (col == SignCol::Test) {
        const int n = teamEntryCount(g.rowAthlete(row));
        if (n < 0) {
            MsgBoxEx(msgLines({QStringLiteral("读取团体项目报名失败！"), m_da.lastError().text()}), MsgCritical,
                     QStringLiteral("错误"));
            return false;
        }
        if (n > 0) {
            MsgBoxEx(QStringLiteral("该队员已报 %1 个团体项目。\r\n\r\n故不能把该队员设置为 测验 队员！\r\n\r\n"
                                    "或者，取消该队员的团体项目报名后，再设置。")
                         .arg(n),
                     MsgInformation, MsgTitleNote);
            return false;
        }
    }
    // Both cells are remembered, because setting one clears the other and a failed store has to
    // restore the pair.
    const QString before[2] = {grid.text(row, SignCol::Test), grid.text(row, SignCol::Special)};
    const bool on = !g.ticked(row, col);
    grid.setText(row, col, on ? SignText::Tick : QString());
    if (on)
        grid.setText(row, col == SignCol::Test ? SignCol::Special : SignCol::Test, QString());
    if (m_sheet.storeNameMark(row))
        return true;
    grid.setText(row, SignCol::Test, before[0]);
    grid.setText(row, SignCol::Special, before[1]);
    return false;
}

int SignUpForm::pasteNames(int row, const QString &text)
{
    const SignGrid g(m_sheet.grid());
    int last = -1;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : lines.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        // The new-athlete row is looked up again for each name, starting below the row just
        // filled, so the names follow one another down the block.
        const int target = g.newAthleteRow(row);
        if (target < 0)
            break;
        const FieldOutcome outcome = m_sheet.SaveAthleteField(target, SignCol::Name, line, FieldSource::Paste);
        // A name that is accepted but comes back empty also ends the list, as no athlete was added
        // for it.
        if (!outcome.accepted || outcome.text.isEmpty())
            break;
        last = target;
        row = target + 1;
    }
    return last;
}

std::optional<QString> SignUpForm::addUnit(const QString &typed, const QStringList &units, SignNewUnitCheck *checked)
{
    // The result is handed out before the message is shown and also for a refused name, so the
    // caller can follow clearBox and focusBox.
    const SignNewUnitCheck check = checkSignNewUnit(typed, units);
    if (checked)
        *checked = check;
    if (!check.passed) {
        MsgBoxEx(check.message, check.style, MsgTitleNote);
        return std::nullopt;
    }
    TeamChange change;
    change.group = m_sheet.mainGroupName();
    change.tName = check.name;
    // AddModfiyTeam shows its own box when it fails.
    if (!AddModfiyTeam(m_da, change))
        return std::nullopt;
    m_unitAdded = true;
    return check.name;
}

QString SignUpForm::printName() const
{
    return m_sheet.unitName() + QStringLiteral("(") + m_sheet.mainGroupName() + QStringLiteral(")报名表");
}

void SignUpForm::printForm(const QString &officialsLine,
                           const std::function<void(GridModel &, const QString &, const QString &)> &print)
{
    GridModel &grid = m_sheet.grid();
    // Must stay a named local although nothing reads it: its destructor restores the grid after
    // print returns or throws. print has to be done with the grid by the time it returns.
    const SignPrintLayout layout(grid);
    print(grid, printName(), officialsLine);
}
