/*
 * Computes new bib numbers for the listed athletes and writes them as the athletes' ids. loadList
 * fixes the row order, and the Make functions answer with one number for each row in that same
 * order, so the caller can pair current ids with results by index. ApplyNewNumbers takes those
 * pairs through writeBibNumbers, which asks the operator, opens a batch and calls rewrite. The
 * work column TathID holds the new numbers until the ids have taken them, and finding it outside a
 * rewrite means that one was cut short. Failing methods of BibNumbering mostly leave their reason
 * in m_error by way of fail.
 */
#include "entries/bibnumbers.h"

#include "core/dataaccess.h"
#include "core/settingsrows.h"
#include "meetdb/schema.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/typedguard.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

const QString kBibAthTable = QStringLiteral("tb_Ath");
// Athletes entered after the numbering get ids from here on: they have no bib yet.
constexpr qint64 kBibFirstUnnumbered = 1000000;
const QString kBibWorkColumn = QStringLiteral("TathID");
const SysRowKey kBibNumberRow = SysRowKey::byTypeOnly(QStringLiteral("号码"));
const SysRowKey kBibFirstNumberRow = SysRowKey::byTypeOnly(QStringLiteral("FPHM"));
const SysRowKey kBibClothRow = SysRowKey::byTypeOnly(QStringLiteral("uHMWS"));

// Gives the first value that no longer fits in the digits, so callers test with >=: 3 digits give
// 1000. Zero or fewer digits give 1, and qint64 holds the result up to 18 digits.
qint64 bibPowerOfTen(int digits)
{
    qint64 p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 10;
    return p;
}

// Digits needed for a count: 1 up to 9, 2 up to 99, and so on.
int bibDigitsOf(qint64 n)
{
    // Starting at 1 makes zero and negative counts take one digit. For 10 the loop passes 10 >=
    // 10, stops at 10 >= 100 and gives 2.
    int d = 1;
    while (n >= bibPowerOfTen(d))
        ++d;
    return d;
}

} // namespace

// With 3 digits, 7 becomes "007" and 1000 becomes an empty text. Negative numbers give an empty
// text too, and checkBibNumbers reports such a row as Missing.
QString bibNumberText(qint64 number, int digits)
{
    const QString text = QString::number(number);
    if (number < 0 || text.size() > digits)
        return QString();
    return text.rightJustified(digits, QLatin1Char('0'));
}

// With first 1, unit gap 10 and sex gap 5, the rows A 男, A 男, A 女, B 男 get 1, 2, 8 and 19. Units
// are told apart only by comparing a row with the run before it, so the rows must come grouped as
// loadList orders them.
std::optional<QStringList> MakeSimpleNumbers(const QList<BibRow> &rows, qint64 first, int unitGap, int sexGap,
                                             int digits)
{
    QStringList numbers;
    // An empty list is a success with no numbers, not nullopt, and the early return also protects
    // rows.first() below.
    if (rows.isEmpty())
        return numbers;
    const qint64 limit = bibPowerOfTen(digits);
    // One below the start, because the first row matches the unit and sex taken from it and so
    // goes through the ++n branch.
    qint64 n = first - 1;
    QString unit = rows.first().tName;
    QString sex = rows.first().sex;
    for (const BibRow &row : rows) {
        if (row.tName != unit) {
            n += unitGap + 1;
            unit = row.tName;
            sex = row.sex;
        } else {
            ++n;
            // A unit that starts with a mixed athlete never gets a sex gap.
            if (row.sex != sex && sex != QStringLiteral("混")) {
                sex = row.sex;
                n += sexGap;
            }
        }
        // Tested after the gaps are added, since a gap alone can push the number out of range.
        // With 3 digits, 999 is the last number given.
        if (n >= limit)
            return std::nullopt;
        numbers << bibNumberText(n, digits);
    }
    return numbers;
}

int bibNewcomers(const QList<BibRow> &rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [](const BibRow &r) { return r.athID >= kBibFirstUnnumbered; }));
}

// With ids 5, 12, 1000000 and 1000003 and 3 digits the result is 005, 012, 013 and 014. Numbers
// freed below the highest bib are not used again.
std::optional<QStringList> MakeNewcomerNumbers(const QList<BibRow> &rows, qint64 first, int digits)
{
    // Zero stands for "nobody has a bib yet". Ids of a million and more must stay out of the
    // maximum, or the newcomers' own temporary ids would set the start.
    qint64 highest = 0;
    for (const BibRow &r : rows)
        if (r.athID > 0 && r.athID < kBibFirstUnnumbered)
            highest = std::max(highest, r.athID);
    const qint64 limit = bibPowerOfTen(digits);
    // After every bib already worn, so that none of them changes.
    qint64 n = highest > 0 ? highest + 1 : first;
    QStringList numbers;
    numbers.reserve(rows.size());
    for (const BibRow &r : rows) {
        if (r.athID < kBibFirstUnnumbered) {
            numbers << bibNumberText(r.athID, digits);
            continue;
        }
        // Checked only when a newcomer needs a number, so a list whose highest bib is 999 still
        // succeeds with 3 digits if nobody is left to number.
        if (n >= limit)
            return std::nullopt;
        numbers << bibNumberText(n++, digits);
    }
    return numbers;
}

// Three groups, at most 12 units in a group and at most 25 athletes in a unit give 1 + 2 + 2, five
// digits in all. A meet with a single group gets no group code.
BibLayoutDigits bibLayoutDigits(int groups, int mostUnits, int mostAthletes)
{
    BibLayoutDigits d;
    d.groups = groups;
    // Ten groups take one digit: their codes are the group ids less one (0 to 9).
    d.group = groups <= 1 ? 0 : groups <= 10 ? 1 : bibDigitsOf(groups);
    // Units are numbered from 1; 99 of them already take three digits, and three digits take
    // the most a group holds (999).
    d.unit = mostUnits <= 0 ? 2 : mostUnits <= 9 ? 1 : mostUnits <= 98 ? 2 : std::max(3, bibDigitsOf(mostUnits));
    d.athlete = bibDigitsOf(std::max(0, mostAthletes));
    return d;
}

// With 2 athlete digits, at most 12 men and 10 women and a men's start of 1, men may start from 0
// to 77 and women from 13 to 90. Women starting at 90 then end at 99.
BibStartRanges bibStartRanges(int athleteDigits, int mostMen, int mostWomen, int menStart)
{
    const qint64 top = bibPowerOfTen(athleteDigits);
    BibStartRanges r;
    r.menMin = 0;
    // Leaves room for the largest men's block and the largest women's block after it. The lower
    // bound of 0 keeps the range from turning negative when the two do not fit.
    r.menMax = int(std::max<qint64>(0, top - 1 - mostWomen - mostMen));
    r.womenMin = menStart + mostMen;
    // The largest women's block must end inside the athlete digits, or its numbers would run
    // into the unit's digits.
    r.womenMax = int(std::max<qint64>(r.womenMin, std::min(top - 1, top - mostWomen)));
    return r;
}

// A team id is read as group id times 1000 plus unit position. With three groups, digits 1 + 2 + 2
// and a men's start of 1, team 2005 spells 20500, so its men get 20501, 20502 and on. Rows of one
// block must be adjacent, because a team met again later would start its numbers over.
QStringList MakeGroupUnitNumbers(const QList<BibRow> &rows, const BibLayoutDigits &layout, bool bySex,
                                 int menStart, int womenStart)
{
    QStringList numbers;
    const int total = layout.total();
    qint64 previous = 0;
    qint64 blockTeam = -1;
    QString blockSex;
    for (const BibRow &row : rows) {
        // Without bySex a team is one block, and the sex of its first row alone decides which
        // start is added.
        const bool newBlock = row.tID != blockTeam || (bySex && row.sex != blockSex);
        if (newBlock) {
            blockTeam = row.tID;
            blockSex = row.sex;
            QString code;
            if (layout.group > 0) {
                const qint64 gID = row.tID / 1000;
                code = QString::number(layout.groups == 10 ? gID - 1 : gID).rightJustified(layout.group, QLatin1Char('0'));
            }
            code += QString::number(row.tID % 1000).rightJustified(layout.unit, QLatin1Char('0'));
            code += QString(layout.athlete, QLatin1Char('0'));
            // Leading zeros are lost here and put back by the padding to total digits below: with
            // ten groups, group 1 spells "00500", which becomes 500 and is written as 00501 after
            // a start of 1. A "混" block gets no start and counts from the zeros themselves.
            previous = code.toLongLong();
            if (row.sex == QStringLiteral("男"))
                previous += menStart;
            else if (row.sex == QStringLiteral("女"))
                previous += womenStart;
        } else {
            ++previous;
        }
        numbers << QString::number(previous).rightJustified(total, QLatin1Char('0'));
    }
    return numbers;
}

QString groupUnitRefusal(const BibLayoutDigits &layout)
{
    // Six digits end at 999999. A seven-digit bib could reach 1,000,000, where ids count as not
    // yet numbered.
    if (layout.total() < 7)
        return QString();
    return QStringLiteral("按此方案编排号码需 %1 位号码！").arg(layout.total()) + QStringLiteral("\r\n\r\n")
           + QStringLiteral("系统只支持最多6位编号，请使用其它方案编排号码。");
}

// Missing rows are looked for first, so an empty text is never reported as a duplicate. Numbers
// are compared as text, so "07" and "7" count as different and the list must be padded alike
// throughout.
BibCheck checkBibNumbers(const QStringList &numbers)
{
    BibCheck out;
    for (int i = 0; i < numbers.size(); ++i) {
        if (numbers.at(i).trimmed().isEmpty()) {
            out.kind = BibCheck::Missing;
            out.row = i;
            return out;
        }
    }
    // The pair a scan of every row against the later ones finds first: the number whose first
    // row comes earliest among those used twice, with its second row.
    QHash<QString, int> firstRow;
    firstRow.reserve(numbers.size());
    for (int j = 0; j < numbers.size(); ++j) {
        const auto it = firstRow.constFind(numbers.at(j));
        if (it == firstRow.constEnd()) {
            firstRow.insert(numbers.at(j), j);
            continue;
        }
        // For 5, 7, 7, 5 the pair of rows 1 and 2 is found first and then replaced by 0 and 3,
        // whose first row is earlier. A third use of the same number does not replace the pair,
        // because its first row is equal and not smaller.
        if (out.kind == BibCheck::Ok || it.value() < out.row) {
            out.kind = BibCheck::Duplicate;
            out.row = it.value();
            out.other = j;
        }
    }
    return out;
}

// With lowest 1 and the numbers 2 and 3 missing, three athletes get 1, 4 and 5. The pool's highest
// number is not known here, so the caller has to compare the last result with it.
QList<qint64> MakePoolNumbers(int count, qint64 lowest, const QList<qint64> &missing)
{
    const QSet<qint64> skip(missing.begin(), missing.end());
    QList<qint64> numbers;
    numbers.reserve(count);
    qint64 n = lowest;
    for (int i = 0; i < count; ++i) {
        while (skip.contains(n))
            ++n;
        numbers << n++;
    }
    return numbers;
}

QString bibNewcomersNote()
{
    return QStringLiteral("只为还没有号码的运动员编号：请选“否”，再点击【只为未编号的运动员编号】。");
}

QString bibRewriteFailedText(const QString &why)
{
    return QStringLiteral("编号未成功！") + QStringLiteral("\r\n\r\n") + QStringLiteral("系统自动恢复原来的编号。")
           + QStringLiteral("\r\n") + why;
}

// ---- BibNumbering ------------------------------------------------------------------------

bool BibNumbering::fail(const QSqlError &error)
{
    // Returns false so that a bool method can store the reason and leave in one statement. Methods
    // that return an optional or a BibChange call it and then return their own failure value.
    m_error = error;
    return false;
}

bool BibNumbering::fail(const QString &text)
{
    // The UnknownError type makes the error valid even when its text is empty. writeBibNumbers
    // relies on that to tell that a reason has been stored already.
    return fail(QSqlError(text, QString(), QSqlError::UnknownError));
}

bool BibNumbering::hasInterruptedRewrite() const
{
    // The column being there is the whole test: rewrite drops it as its last step, so a finished
    // rewrite leaves none.
    return liveColumn(m_da.database(), kBibAthTable, kBibWorkColumn).has_value();
}

// Needs the work column to be there, since its statements name TathID; ask hasInterruptedRewrite
// first.
bool BibNumbering::repairInterruptedRewrite(bool *completed)
{
    if (completed)
        *completed = false;
    SqlBatch batch(m_da);
    // The new ids are taken only when every named athlete has one and no two share it; a
    // rewrite stopped while the column was being filled leaves every id as it was.
    const auto named = queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE IFNULL(name, '') <> ''"));
    // Counting distinct positive numbers covers both conditions at once: three athletes with 5, 6
    // and 6, or with 5, 6 and none, give 2 and not 3.
    const auto filled = queryNumber(m_da, QStringLiteral("SELECT count(DISTINCT TathID) FROM tb_Ath"
                                                         " WHERE IFNULL(name, '') <> '' AND TathID > 0"));
    if (!named || !filled)
        return fail(m_da.lastError());
    const bool whole = *named == *filled;
    if (whole) {
        // Ids are moved below zero first, since a new number may still be the id of another
        // athlete. Id 12 becomes -10000012. Negative ids are skipped so that a row parked by the
        // interrupted run is not turned back to a positive id.
        m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET athID = -athID - <park> WHERE IFNULL(name, '') <> '' AND athID >= 0"),
                     QStringLiteral("park"), QString::number(BibParkOffset));
        m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET athID = TathID WHERE IFNULL(name, '') <> ''"));
    }
    m_da.ExecSql(QStringLiteral("ALTER TABLE tb_Ath DROP COLUMN TathID"));
    if (!batch.finish())
        return fail(batch.error());
    // Tells whether the new numbers were taken. A true return with completed false means the
    // column was removed and the old ids stay.
    if (completed)
        *completed = whole;
    return true;
}

// Both numbering methods that work by blocks depend on this order, which keeps the rows of one
// unit and one sex together. Unit position sorts before the group id, so under one GgID teams 1003
// and 2003 can follow each other, and MakeSimpleNumbers treats them as one unit if their names are
// equal. Athletes without a matching team or group row drop out through the inner joins.
std::optional<QList<BibRow>> BibNumbering::loadList()
{
    // Sexes in the order of the system code page, as the meet has always listed them.
    auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT IFNULL(G.gName, ''), T.tName, IFNULL(A.sex, ''), A.name, A.athID, A.tID"
        " FROM tb_Ath AS A INNER JOIN tb_Team AS T ON T.tID = A.tID INNER JOIN tb_Group AS G ON G.gID = T.gID"
        " WHERE IFNULL(A.name, '') <> ''"
        " ORDER BY G.GgID, T.tID % 1000, G.gID,"
        " CASE A.sex WHEN '混' THEN 0 WHEN '男' THEN 1 WHEN '女' THEN 2 ELSE 3 END, A.sex, A.athID"));
    if (!rs) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    QList<BibRow> rows;
    rows.reserve(rs->RecordCount());
    for (; !rs->Eof(); rs->MoveNext()) {
        BibRow row;
        row.gName = rs->text(0).isEmpty() ? QStringLiteral(" ") : rs->text(0);
        row.tName = rs->text(1);
        row.sex = rs->text(2);
        row.name = rs->text(3);
        row.athID = rs->value(4).toLongLong();
        row.tID = rs->value(5).toLongLong();
        rows << row;
    }
    return rows;
}

std::optional<BibMeetCounts> BibNumbering::counts()
{
    BibMeetCounts c;
    // The largest number of one sex within a single team row. max over no rows is null, so IFNULL
    // turns a meet without such athletes into 0.
    const QString mostOfSex = QStringLiteral("SELECT IFNULL(max(n), 0) FROM (SELECT count(*) AS n FROM tb_Ath"
                                             " WHERE athID > 0 AND sex = :sex GROUP BY tID)");
    const auto men = queryNumber(m_da, mostOfSex, {{QStringLiteral("sex"), QStringLiteral("男")}});
    const auto women = queryNumber(m_da, mostOfSex, {{QStringLiteral("sex"), QStringLiteral("女")}});
    const auto groups = queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_Group WHERE gID > 0"));
    const auto units = queryNumber(m_da, QStringLiteral("SELECT IFNULL(max(n), 0) FROM (SELECT count(*) AS n"
                                                        " FROM tb_Team WHERE gID > 0 GROUP BY gID)"));
    const auto athletes = queryNumber(m_da, QStringLiteral("SELECT IFNULL(max(n), 0) FROM (SELECT count(*) AS n"
                                                           " FROM tb_Ath WHERE athID > 0 GROUP BY tID)"));
    if (!men || !women || !groups || !units || !athletes) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    c.mostMen = int(*men);
    c.mostWomen = int(*women);
    c.groups = int(*groups);
    c.mostUnits = int(*units);
    c.mostAthletes = int(*athletes);
    return c;
}

std::optional<BibPool> BibNumbering::readPool()
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT hmID, nHM FROM tb_HMDef ORDER BY hmID, nHM"));
    if (!rs) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    BibPool pool;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int hmID = rs->value(0).toInt();
        const qint64 n = rs->value(1).toLongLong();
        // The row's hmID tells what nHM means: -1, 0 and 1 are the digits and the two bounds,
        // anything above 1 is a missing number and anything below -1 is ignored. A bound without a
        // row stays empty. Should one be stored twice, the larger wins, because the query sorts by
        // nHM.
        if (hmID == -1)
            pool.digits = n;
        else if (hmID == 0)
            pool.lowest = n;
        else if (hmID == 1)
            pool.highest = n;
        else if (hmID > 1)
            pool.missing << n;
    }
    return pool;
}

bool BibNumbering::ApplyNewNumbers(const QList<std::pair<qint64, qint64>> &idToNumber)
{
    // Results of an earlier call must go first: writeBibNumbers keeps an error that is already
    // valid, so an old one would hide the new reason. m_declined is reset over there.
    m_refused = false;
    m_error = QSqlError();
    return writeBibNumbers(m_da, idToNumber, QStringLiteral("本次编号"), m_busy, [&] { return rewrite(idToNumber); }, m_error,
                           m_declined);
}

bool writeBibNumbers(DataAccess &da, const QList<std::pair<qint64, qint64>> &idToNumber, const QString &what,
                     const std::function<void(bool)> &busy, const std::function<bool()> &write, QSqlError &error,
                     bool &declined)
{
    declined = false;
    QString why;
    // The question comes before the busy hook and before the batch, so no batch is open while the
    // operator decides. Any verdict other than Go and Failed counts as declined.
    switch (decideBibChanges(da, idToNumber, what, bibNewcomersNote(), &why)) {
    case TypedVerdict::Go: break;
    case TypedVerdict::Failed: error = QSqlError(why, QString(), QSqlError::UnknownError); return false;
    default: declined = true; return false;
    }
    if (busy)
        busy(true);
    SqlBatch batch(da);
    // write runs inside the batch and reports failure by returning false. The batch is then rolled
    // back and finish is not called.
    const bool written = write();
    if (!written)
        batch.rollback();
    const bool finished = written && batch.finish();
    // Reached on success and on failure alike, so each busy(true) gets its busy(false). The
    // returns above leave before the hook has been called.
    if (busy)
        busy(false);
    // A statement of write that failed has said why already.
    if (!finished && !error.isValid())
        error = batch.error();
    return finished;
}

// Inside the caller's batch: the work column takes the new numbers, every athlete in it is
// parked and then given its number, and the column goes. Any failure rolls all of it back.
bool BibNumbering::rewrite(const QList<std::pair<qint64, qint64>> &idToNumber)
{
    const QSqlDatabase db = m_da.database();
    QString why;
    // A column left by an interrupted run is used again, but emptied first. The statements below
    // pick their athletes by TathID IS NOT NULL, so an old value would renumber someone who is not
    // in the list.
    if (hasInterruptedRewrite()) {
        if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET TathID = NULL")))
            return fail(m_da.lastError());
    } else if (!addSchemaColumn(db, kBibAthTable, *meetSchema().table(kBibAthTable)->workColumn(kBibWorkColumn), &why)) {
        return fail(why);
    }

    QSqlQuery fill(db);
    if (!fill.prepare(QStringLiteral("UPDATE tb_Ath SET TathID = ? WHERE athID = ?")))
        return fail(fill.lastError());
    for (const auto &[athID, number] : idToNumber) {
        fill.bindValue(0, number);
        fill.bindValue(1, athID);
        if (!fill.exec())
            return fail(fill.lastError());
    }

    // No number twice, none below 1, and none that an athlete left out of the list holds.
    const auto clashes = queryNumber(
        m_da, QStringLiteral("SELECT (SELECT count(*) FROM (SELECT TathID FROM tb_Ath WHERE TathID IS NOT NULL"
                             "  GROUP BY TathID HAVING count(*) > 1))"
                             " + (SELECT count(*) FROM tb_Ath WHERE TathID IS NOT NULL AND TathID < 1)"
                             " + (SELECT count(*) FROM tb_Ath WHERE TathID IS NULL"
                             "  AND athID IN (SELECT TathID FROM tb_Ath WHERE TathID IS NOT NULL))"));
    if (!clashes)
        return fail(m_da.lastError());
    // The three counts are added, so a single clash of any kind refuses the whole list. Two listed
    // athletes may swap 3 and 4, but giving 7 to one while an unlisted athlete holds 7 is refused.
    if (*clashes > 0) {
        // Marks a refusal of the numbers themselves, as opposed to a failed statement. The error
        // stored with it has no text, so callers should look at refused() first.
        m_refused = true;
        return fail(QString());
    }

    // All listed athletes are parked before any gets its number. In a swap of 1 and 2, a direct
    // update would give the first athlete an id the second still holds. The chain stops at the
    // first failure, so lastError belongs to the statement that failed.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET athID = -athID - <park> WHERE TathID IS NOT NULL"),
                      QStringLiteral("park"), QString::number(BibParkOffset))
        || !m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET athID = TathID WHERE TathID IS NOT NULL"))
        || !m_da.ExecSql(QStringLiteral("ALTER TABLE tb_Ath DROP COLUMN TathID")))
        return fail(m_da.lastError());
    return true;
}

// The result tells the outcome, and lastError() is set only for Failed. refused() and declined()
// belong to ApplyNewNumbers and are not touched here.
BibChange BibNumbering::changeNumber(qint64 athID, qint64 number)
{
    // Must come before the search for holders, which would find the athlete itself and answer
    // Taken.
    if (number == athID)
        return BibChange::Unchanged;
    if (number <= 0)
        return BibChange::Zero;
    const auto holders = queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID = :n"),
                                     {{QStringLiteral("n"), number}});
    if (!holders) {
        fail(m_da.lastError());
        return BibChange::Failed;
    }
    if (*holders > 0)
        return BibChange::Taken;
    QString why;
    switch (decideBibChanges(m_da, {{athID, number}}, QStringLiteral("修改号码"), QString(), &why)) {
    case TypedVerdict::Go: break;
    case TypedVerdict::Failed: fail(why); return BibChange::Failed;
    default: return BibChange::Declined;
    }
    // One update is enough without parking, because the number was just found to be free.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Ath SET athID = :n WHERE athID = :old"), {}, {},
                      {{QStringLiteral("n"), number}, {QStringLiteral("old"), athID}})) {
        fail(m_da.lastError());
        return BibChange::Failed;
    }
    // No row changed means the old id is no longer in the table, which must not be reported as
    // Changed.
    if (m_da.lastRowsAffected() != 1) {
        fail(QStringLiteral("athID %1 not found").arg(athID));
        return BibChange::Failed;
    }
    return BibChange::Changed;
}

// A missing row and a failed read both give nullopt, and m_error is not set. Empty fields are
// kept, so positions stay the same when writeNumberRow joins the list again.
std::optional<QStringList> BibNumbering::readNumberRow() const
{
    const SettingsRows::Lookup row = SettingsRows(m_da).find(kBibNumberRow);
    if (!row.ok())
        return std::nullopt;
    return row.row.vval.split(QLatin1Char(','));
}

bool BibNumbering::writeNumberRow(const QStringList &fields)
{
    if (!SettingsRows(m_da).update(kBibNumberRow, fields.join(QLatin1Char(','))))
        return fail(m_da.lastError());
    return true;
}

bool BibNumbering::writeFirstNumberRow(int digits, const QString &firstNumber)
{
    SettingsRows rows(m_da);
    const SettingsRows::Lookup row = rows.find(kBibFirstNumberRow);
    // A failed read has to stop here. Treated like a missing row, it would lead to writing fields
    // built from nothing over those already stored.
    if (row.outcome == SettingsRows::Outcome::Failed)
        return fail(m_da.lastError());
    QStringList fields = row.ok() ? row.row.vval.split(QLatin1Char(',')) : QStringList();
    // Makes sure that fields 1 and 2 exist before they are set. Field 0 and any fields after the
    // third are written back as read: "a" with 3 digits and first number 001 becomes "a,3,001".
    while (fields.size() < 3)
        fields << QString();
    fields[1] = QString::number(digits);
    fields[2] = firstNumber;
    // A meet that came without the row gets it here.
    const SysRowKey key = row.ok() ? kBibFirstNumberRow : SysRowKey::of(QStringLiteral("FPHM"), QStringLiteral("FPHM"));
    if (!rows.write(key, fields.join(QLatin1Char(','))))
        return fail(m_da.lastError());
    return true;
}

bool BibNumbering::writeBibClothDigits(int digits)
{
    SettingsRows rows(m_da);
    const SettingsRows::Lookup found = rows.find(kBibClothRow);
    if (found.outcome == SettingsRows::Outcome::Failed)
        return fail(m_da.lastError());
    // Starts from the stored row when there is one, so that only its Name changes and the other
    // fields are written back as they were.
    SysRow row = found.ok() ? found.row : SysRow{QStringLiteral("uHMWS"), QString(), QString()};
    row.Name = QString::number(digits);
    if (!rows.writeRow(kBibClothRow, row))
        return fail(m_da.lastError());
    return true;
}
