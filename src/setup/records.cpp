/*
 * Keeps the meet's record categories in the database and in a list in memory, and decides what may
 * be typed, stored or scored for them. load() fills the list; the methods that edit a category
 * write its row first and touch the list only when that write succeeded. A category's number is
 * also its place in the list, counted from 1, and adding, swapping and deleting keep both in step.
 * The cause of a failed write stays in one error member that lastError() hands out. Standing
 * records and group choices are not cached but read and written directly.
 */
#include "setup/records.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/rules/resultmask.h"
#include "setup/bibrow.h"

#include <QDate>

namespace {

// Found by type alone, because the name column of this row holds data: several fields, the first
// being the scoring mode.
const SysRowKey kRecordModeRow = SysRowKey::byTypeOnly(QStringLiteral("号码"));

// Blanks of either width go from names, codes and holders.
QString recordsWithoutBlanks(const QString &text)
{
    QString s = CleanText(text, {}, true, 2);
    // U+3000 is the full-width blank. Left in, it would let two names that look alike pass the
    // duplicate check.
    s.remove(QChar(0x3000));
    return s;
}

int recordsNumber(const QString &text)
{
    // Trimming lets a half-filled place such as " 5" count as 5.
    return jetVal(text.trimmed()).toInt();
}

} // namespace

const QStringList &recordLevelNames()
{
    // The position of a name is the stored level, so inserting or reordering names would relabel
    // stored categories. The 0 to 5 range enforced by load() has to match this list.
    static const QStringList names = QStringLiteral("组别级、年级级|运动会级、校级|区县市级|地市州级|省级|国家级")
                                         .split(QLatin1Char('|'));
    return names;
}

// ---- Scoring mode --------------------------------------------------------------------------

RecordScoring RecordScoring::fromMode(int m)
{
    // The defaults mean doubling, so 0 and every unknown number end up there.
    RecordScoring s;
    if (m != 1 && m != 2 && m != 11 && m != 12)
        return s;
    s.doublePoints = false;
    // The last digit selects the bonus rule and the ten the team rule: 2 sets everyBreak alone, 11
    // teamTwice alone, 12 both.
    s.everyBreak = m % 10 == 2;
    s.teamTwice = m > 10;
    return s;
}

int RecordScoring::modeOf(const QString &field)
{
    bool ok = false;
    const int m = field.trimmed().toInt(&ok);
    // " 12 " gives 12, while "3", an empty field and text that is no number give 0, which
    // fromMode() turns into doubling.
    return ok && (m == 1 || m == 2 || m == 11 || m == 12) ? m : 0;
}

int RecordScoring::mode() const
{
    // Doubling excludes the bonus rules, so the other two flags are ignored here. Without it this
    // reverses fromMode(): both flags set give 2 + 10 = 12.
    if (doublePoints)
        return 0;
    return (everyBreak ? 2 : 1) + (teamTwice ? 10 : 0);
}

std::optional<int> RecordStore::readMode()
{
    const SettingsRows::Lookup row = SettingsRows(m_da).find(kRecordModeRow);
    // nullopt keeps a failed read apart from a stored mode 0.
    if (row.outcome == SettingsRows::Outcome::Failed) {
        fail();
        return std::nullopt;
    }
    return RecordScoring::modeOf(BibRowName::parse(row.row.Name).m);
}

// ---- Categories ----------------------------------------------------------------------------

bool RecordStore::fail()
{
    // The result is false so that a caller can record the error and leave in one return.
    m_error = m_da.lastError();
    return false;
}

bool RecordStore::finishBatch(SqlBatch &batch)
{
    if (batch.finish())
        return true;
    // The steps inside a batch are not checked one by one, so the cause is taken from the batch
    // and not from the connection's last statement.
    m_error = batch.error();
    return false;
}

bool RecordStore::load()
{
    m_categories.clear();
    SqlBatch batch(m_da);
    // A NULL level matches neither test and stays as it is. It reads as 0 below, which is also how
    // close() sorts it.
    m_da.ExecSql(QStringLiteral("UPDATE tb_record SET jbID = 1 WHERE jbID < 0 OR jbID > 5"));
    // The order matters: the setters find a category at list position reID - 1.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT reID, name, code, addp, fDate, jbID FROM tb_record ORDER BY reID"));
    if (!rs) {
        fail();
        batch.rollback();
        return false;
    }
    for (; !rs->Eof(); rs->MoveNext()) {
        RecordCategory c;
        c.reID = rs->value("reID").toInt();
        c.name = rs->text("name");
        c.code = rs->text("code");
        c.addp = rs->value("addp").isValid() ? QString::number(rs->value("addp").toDouble()) : QString();
        // Passing the stored text through storedDate() shows an unusable date as empty; the row
        // itself is not rewritten.
        c.fDate = storedDate(rs->text("fDate"));
        c.jbID = rs->value("jbID").toInt();
        m_categories.append(c);
    }
    return finishBatch(batch);
}

// The pointer leads into the list, so do not hold it across load(), an addition, a swap or a
// deletion.
const RecordCategory *RecordStore::category(int reID) const
{
    for (const RecordCategory &c : m_categories)
        if (c.reID == reID)
            return &c;
    return nullptr;
}

QString RecordStore::cleanName(const QString &typed)
{
    // Cutting comes after the blanks are gone, so they use up none of the allowed length.
    return recordsWithoutBlanks(typed).left(MaxNameLength);
}

QString RecordStore::cleanCode(const QString &typed)
{
    // Upper-casing comes before the cut because one letter can become two in upper case.
    return recordsWithoutBlanks(typed).toUpper().left(MaxCodeLength);
}

QString RecordStore::duplicateRefusal(int reID, const QString &heading, const QString &text, bool byName) const
{
    // The category itself is skipped, so retyping its own text is no clash; reID 0 skips none.
    // Case is ignored: "a1" clashes with "A1".
    for (const RecordCategory &c : m_categories)
        if (c.reID != reID && (byName ? c.name : c.code).compare(text, Qt::CaseInsensitive) == 0)
            return heading + QLatin1Char(' ') + text + QStringLiteral(" 已经存在！");
    return {};
}

QString RecordStore::nameRefusal(int reID, const QString &name) const
{
    // An empty name is refused on an existing category but passes on the new row.
    if (name.isEmpty())
        return reID == 0 ? QString() : QStringLiteral("【") + RecordNameHeading + QStringLiteral("】不能为空！");
    return duplicateRefusal(reID, RecordNameHeading, name, true);
}

QString RecordStore::codeRefusal(int reID, const QString &code) const
{
    // Results are marked with this code in isJL, where an empty text means no mark. A category
    // without a code could therefore not be marked at all, so even the new row needs one.
    if (code.isEmpty())
        return QStringLiteral("【") + RecordCodeHeading + QStringLiteral("】不能为空！") + MsgBr2
               + QStringLiteral("设置纪录代码方便比赛期间标注破纪录情况。");
    return duplicateRefusal(reID, RecordCodeHeading, code, false);
}

bool RecordStore::isInvalidDate(const QString &typed)
{
    // value() gives an empty text for a part that is not there, so "2024-05" has day 0 and is
    // invalid, as is "2023-02-29". A date left wholly blank is three zeros and passes.
    const QStringList parts = typed.split(QLatin1Char('-'));
    const int y = recordsNumber(parts.value(0));
    const int m = recordsNumber(parts.value(1));
    const int d = recordsNumber(parts.value(2));
    if (y == 0 && m == 0 && d == 0)
        return false;
    return !QDate(y, m, d).isValid();
}

QString RecordStore::storedDate(const QString &typed)
{
    const QStringList parts = typed.trimmed().split(QLatin1Char('-'));
    // Exactly three parts are required. "2024-5-3" is stored as "2024-05-03", and a day that is
    // not in the calendar as "".
    if (parts.size() != 3)
        return {};
    const QDate date(recordsNumber(parts[0]), recordsNumber(parts[1]), recordsNumber(parts[2]));
    return date.isValid() && date.year() > 0 ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

double RecordStore::storedBonus(const QString &typed)
{
    // Unfilled places can stand anywhere in the text, so "_2.5" and "2._5" both read as 2.5.
    QString s = typed;
    s.remove(QLatin1Char('_'));
    s.remove(QLatin1Char(' '));
    return jetVal(s).toDouble();
}

bool RecordStore::addCategory(const QString &name)
{
    RecordCategory c;
    // This number is free only while the categories are numbered 1 to count() without gaps.
    c.reID = count() + 1;
    c.name = name;
    if (!m_categories.isEmpty()) {
        const RecordCategory &above = m_categories.last();
        c.jbID = above.jbID;
        c.addp = above.addp;
        c.fDate = above.fDate;
    }
    // An empty bonus is stored as NULL, which keeps "none" apart from a bonus of 0. The code
    // starts empty, so the category counts for firstWithoutCode() until setCode() fills it.
    if (!m_da.ExecSql(QStringLiteral("INSERT INTO tb_record (reID, agID, name, code, addp, fDate, jbID, jsRef, sel)"
                                     " VALUES (:re, 1, :name, '', :addp, :date, :jb, 0, 1)"),
                      {}, {},
                      {{QStringLiteral("re"), c.reID}, {QStringLiteral("name"), c.name},
                       {QStringLiteral("addp"), c.addp.isEmpty() ? QVariant() : QVariant(c.addp.toDouble())},
                       {QStringLiteral("date"), c.fDate}, {QStringLiteral("jb"), c.jbID}}))
        return fail();
    m_categories.append(c);
    return true;
}

// SQL cannot bind a column name as a value, so the name goes in as text through <col> while the
// value and the key are bound. The list in memory is left to the calling setter.
bool RecordStore::setColumn(int reID, const QString &column, const QVariant &value)
{
    // column is one of the few names this class passes, never typed text.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_record SET <col> = :v WHERE reID = :re"), QStringLiteral("col"), column,
                      {{QStringLiteral("v"), value}, {QStringLiteral("re"), reID}}))
        return fail();
    return true;
}

bool RecordStore::setName(int reID, const QString &name)
{
    if (!setColumn(reID, QStringLiteral("name"), name))
        return false;
    // reID must lie between 1 and count(), here and in the other setters, as it is turned straight
    // into a list position.
    m_categories[reID - 1].name = name;
    return true;
}

bool RecordStore::setCode(int reID, const QString &code)
{
    if (!setColumn(reID, QStringLiteral("code"), code))
        return false;
    m_categories[reID - 1].code = code;
    return true;
}

bool RecordStore::setBonus(int reID, double bonus)
{
    if (!setColumn(reID, QStringLiteral("addp"), bonus))
        return false;
    // The shown text is rebuilt from the number, so a bonus typed as 2.50 appears as "2.5".
    m_categories[reID - 1].addp = QString::number(bonus);
    return true;
}

bool RecordStore::setDate(int reID, const QString &date)
{
    if (!setColumn(reID, QStringLiteral("fDate"), date))
        return false;
    m_categories[reID - 1].fDate = date;
    return true;
}

bool RecordStore::setLevel(int reID, int jbID)
{
    if (!setColumn(reID, QStringLiteral("jbID"), jbID))
        return false;
    m_categories[reID - 1].jbID = jbID;
    return true;
}

bool RecordStore::swapWithNext(int reID)
{
    // The last category has no next one to swap with.
    if (reID < 1 || reID >= count())
        return false;
    SqlBatch batch(m_da);
    const QString move = QStringLiteral("UPDATE tb_record SET reID = <to> WHERE reID = <from>");
    const QString names = QStringLiteral("from|to");
    // For reID 3 the moves are 3 to 255, 4 to 3 and 255 to 4. The spare key keeps two categories
    // from sharing a number in between, which would merge them for every later step.
    m_da.ExecSql(move, names, QStringLiteral("%1|%2").arg(reID).arg(SwapKey));
    m_da.ExecSql(move, names, QStringLiteral("%1|%2").arg(reID + 1).arg(reID));
    m_da.ExecSql(move, names, QStringLiteral("%1|%2").arg(SwapKey).arg(reID + 1));
    if (!finishBatch(batch))
        return false;
    m_categories.swapItemsAt(reID - 1, reID);
    // The swapped entries still carry their old numbers, so both are set again to match their new
    // places.
    m_categories[reID - 1].reID = reID;
    m_categories[reID].reID = reID + 1;
    return true;
}

bool RecordStore::deleteCategory(int reID)
{
    // This also guarantees that there is an entry to remove from the list further down.
    if (!category(reID))
        return false;
    SqlBatch batch(m_da);
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_record WHERE reID = <re>"), QStringLiteral("re"), QString::number(reID));
    // One row at a time, upwards: each moves into the place just freed.
    for (int r = reID + 1; r <= count(); ++r)
        m_da.ExecSql(QStringLiteral("UPDATE tb_record SET reID = <to> WHERE reID = <from>"), QStringLiteral("from|to"),
                     QStringLiteral("%1|%2").arg(r).arg(r - 1));
    // The list shrinks only after the commit, so count() in the loop above still includes the
    // deleted category: deleting 2 of 4 moves 3 to 2 and 4 to 3.
    if (!finishBatch(batch))
        return false;
    m_categories.removeAt(reID - 1);
    for (int i = reID - 1; i < count(); ++i)
        m_categories[i].reID = i + 1;
    return true;
}

int RecordStore::firstWithoutCode() const
{
    for (const RecordCategory &c : m_categories)
        if (c.code.isEmpty())
            return c.reID;
    return 0;
}

bool RecordStore::writeMode(int mode)
{
    SettingsRows rows(m_da);
    const SettingsRows::Lookup found = rows.find(kRecordModeRow);
    if (found.outcome == SettingsRows::Outcome::Failed)
        return fail();
    SysRow row = found.row;
    BibRowName name = BibRowName::parse(row.Name);
    // Only the first field changes; the other fields of the name and the rest of the row go back
    // as they were read.
    name.m = QString::number(mode);
    // Set outright so that the written row carries the type by which it is looked up.
    row.Type = QStringLiteral("号码");
    row.Name = name.name();
    return rows.writeRow(kRecordModeRow, row) || fail();
}

std::optional<StandingsChange> RecordStore::modeChange(int mode)
{
    const SettingsRows::Lookup found = SettingsRows(m_da).find(kRecordModeRow);
    // Result entry doubles the points while the field reads "0" exactly.
    const bool doubledBefore = found.ok() && BibRowName::parse(found.row.Name).m.trimmed() == QLatin1String("0");
    // Only a step into or out of doubling matters: 1 to 12 returns nullopt, 1 to 0 a change. An
    // empty field is not "0", so choosing mode 0 over it is a change too, although modeOf() reads
    // it as 0.
    if (doubledBefore == (mode == 0))
        return std::nullopt;
    StandingsChange change;
    change.action = mode == 0 ? QStringLiteral("设为“破纪录双倍计名次分”") : QStringLiteral("取消“破纪录双倍计名次分”");
    change.kind = StandingsChange::Kind::Points;
    change.change = [this, mode](bool, QString *error) {
        return writeMode(mode) || failWith(error, m_error.text());
    };
    return change;
}

bool RecordStore::close(std::optional<int> mode)
{
    SqlBatch batch(m_da);
    if (mode && !writeMode(*mode))
        return false;

    // An empty table gives 0 and a failed query -1, so the two can be told apart.
    const int highest = int(queryNumber(m_da, QStringLiteral("SELECT IFNULL(MAX(reID), 0) FROM tb_record")).value_or(-1));
    if (highest < 0) {
        m_error = m_da.lastError();
        batch.rollback();
        return false;
    }
    // Raised past every present key first, so that no new number meets an old one.
    m_da.ExecSql(QStringLiteral("UPDATE tb_record SET reID = reID + <m>"), QStringLiteral("m"),
                 QString::number(highest + 1));
    // The old number as second key keeps the order inside a level. Categories 1, 2, 3 with levels
    // 2, 1, 2 become 2, 1, 3.
    const std::optional<QStringList> order =
        queryTexts(m_da, QStringLiteral("SELECT reID FROM tb_record ORDER BY IFNULL(jbID, 0), reID"));
    if (!order) {
        m_error = m_da.lastError();
        batch.rollback();
        return false;
    }
    // With three categories numbered 1 to 3, the raise by 4 has moved them to 5, 6 and 7, so the
    // targets 1 to 3 are free whatever the order.
    for (int i = 0; i < order->size(); ++i)
        m_da.ExecSql(QStringLiteral("UPDATE tb_record SET reID = <to> WHERE reID = <from>"), QStringLiteral("from|to"),
                     (*order)[i] + QLatin1Char('|') + QString::number(i + 1));
    // The list in memory keeps the old numbers; run load() before using this store's categories
    // again.
    return finishBatch(batch);
}

// ---- Standing records ----------------------------------------------------------------------

std::optional<QList<StandingRecord>> RecordStore::LoadRecordList(int reID)
{
    SqlBatch batch(m_da);
    // Running this at each listing gives an event that joined the catalogue later its row as well.
    // The rows have to exist before any editing, since setRecordField() only updates.
    m_da.ExecSql(QStringLiteral("INSERT INTO tb_recordlist (reID, evID)"
                                " SELECT DISTINCT <re>, J.evID FROM tb_JBevent J INNER JOIN tb_evID V ON V.evID = J.evID"
                                " WHERE J.agID = 1 AND NOT EXISTS (SELECT 1 FROM tb_recordlist L"
                                " WHERE L.reID = <re> AND L.evID = J.evID)"),
                 QStringLiteral("re"), QString::number(reID));
    if (!finishBatch(batch))
        return std::nullopt;
    auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT L.evID, V.sex, V.TF, V.event, V.remark AS evRemark, V.RF, L.result, L.athletic, L.datetime,"
        " L.spot, L.cougam, L.remark FROM tb_recordlist L INNER JOIN tb_evID V ON V.evID = L.evID"
        " WHERE L.reID = <re> ORDER BY L.evID"),
        QStringLiteral("re"), QString::number(reID));
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QList<StandingRecord> list;
    for (; !rs->Eof(); rs->MoveNext()) {
        StandingRecord r;
        r.evID = rs->value("evID").toInt();
        r.sex = rs->text("sex");
        r.TF = rs->text("TF");
        r.event = rs->text("event");
        if (const QString note = rs->text("evRemark"); !note.isEmpty())
            r.event += QLatin1Char('(') + note + QLatin1Char(')');
        r.RF = rs->text("RF");
        r.result = rs->text("result");
        r.athletic = rs->text("athletic");
        r.datetime = rs->text("datetime");
        r.spot = rs->text("spot");
        r.cougam = rs->text("cougam");
        r.remark = rs->text("remark");
        list.append(r);
    }
    return list;
}

bool RecordStore::setRecordField(int reID, int evID, RecordField field, const QString &value)
{
    // The enum value is the index, so this order must follow RecordField: Holder is 1 and picks
    // athletic, Meet is 4 and picks cougam.
    static const char *const columns[] = {"result", "athletic", "datetime", "spot", "cougam", "remark"};
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_recordlist SET <col> = :v WHERE reID = :re AND evID = :ev"),
                      QStringLiteral("col"), QString::fromLatin1(columns[int(field)]),
                      {{QStringLiteral("v"), value}, {QStringLiteral("re"), reID}, {QStringLiteral("ev"), evID}}))
        return fail();
    return true;
}

QString RecordStore::storedResult(const QString &typed, const QString &RF)
{
    return ResultMask(RF).normalise(typed);
}

QString RecordStore::storedHolder(const QString &typed)
{
    QString name = recordsWithoutBlanks(typed);
    // A name of two characters gets two spaces in the middle, "张三" becoming "张  三". Since blanks
    // are removed first, storing that form again gives the same text.
    if (name.size() == 2)
        name = name.left(1) + QStringLiteral("  ") + name.right(1);
    return name.left(MaxHolderLength);
}

bool RecordStore::isInvalidMonth(const QString &typed)
{
    // In "24年13月" the month is the two characters from index 3, here 13.
    return recordsNumber(typed.mid(3, 2)) > 12;
}

QString RecordStore::storedYearMonth(const QString &typed)
{
    const int year = recordsNumber(typed.left(2));
    const int month = recordsNumber(typed.mid(3, 2));
    if (year == 0 && month == 0)
        return {};
    // A missing or impossible month leaves the year alone: "24年  月" becomes "24年", while "24年 5月"
    // becomes "24年5月".
    QString kept = month == 0 || month > 12 ? typed.left(3) : typed;
    kept.remove(QLatin1Char(' '));
    return kept;
}

QString RecordStore::storedText(const QString &typed, int maxLength)
{
    return CleanText(typed).left(maxLength);
}

// ---- The groups' breakable categories --------------------------------------------------------

std::optional<QList<int>> RecordStore::groupCategories(int gID)
{
    const std::optional<QStringList> ids =
        queryTexts(m_da, QStringLiteral("SELECT reID FROM tb_GR WHERE gID = :g ORDER BY reID"), {{QStringLiteral("g"), gID}});
    if (!ids) {
        fail();
        return std::nullopt;
    }
    QList<int> list;
    for (const QString &id : *ids)
        list.append(id.toInt());
    return list;
}

std::optional<int> RecordStore::markedResults(int gID, int reID)
{
    // The join goes through the code, the only link between a result and a category. Without the
    // test for an empty code, a category lacking one would match every result whose mark is empty.
    const std::optional<qint64> n = queryNumber(
        m_da,
        QStringLiteral("SELECT COUNT(*) FROM tb_Result R INNER JOIN tb_record C ON R.isJL = C.code"
                       " WHERE R.gID = :g AND C.reID = :re AND IFNULL(C.code, '') <> ''"),
        {{QStringLiteral("g"), gID}, {QStringLiteral("re"), reID}});
    if (!n) {
        fail();
        return std::nullopt;
    }
    return int(*n);
}

bool RecordStore::allowCategory(int gID, int reID)
{
    SqlBatch batch(m_da);
    m_da.ExecSql(QStringLiteral("INSERT INTO tb_GR (gID, reID) SELECT :g, :re"
                                " WHERE NOT EXISTS (SELECT 1 FROM tb_GR WHERE gID = :g AND reID = :re)"),
                 {}, {}, {{QStringLiteral("g"), gID}, {QStringLiteral("re"), reID}});
    return finishBatch(batch);
}

StandingsChange RecordStore::disallowChange(int gID, int reID, const QString &what)
{
    StandingsChange change;
    change.action = what;
    change.kind = StandingsChange::Kind::Points;
    change.groups = {gID};
    change.change = [this, gID, reID](bool, QString *error) {
        return disallowCategory(gID, reID, true) || failWith(error, m_error.text());
    };
    return change;
}

bool RecordStore::disallowCategory(int gID, int reID, bool clearMarks)
{
    // Marks and permission go in one batch, so a failure cannot clear the marks and still leave
    // the category allowed. The test for an empty isJL keeps a category without a code from
    // touching unmarked results.
    SqlBatch batch(m_da);
    if (clearMarks)
        m_da.ExecSql(QStringLiteral("UPDATE tb_Result SET isJL = '' WHERE gID = :g AND IFNULL(isJL, '') <> ''"
                                    " AND isJL = (SELECT code FROM tb_record WHERE reID = :re)"),
                     {}, {}, {{QStringLiteral("g"), gID}, {QStringLiteral("re"), reID}});
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_GR WHERE gID = :g AND reID = :re"), {}, {},
                 {{QStringLiteral("g"), gID}, {QStringLiteral("re"), reID}});
    return finishBatch(batch);
}
