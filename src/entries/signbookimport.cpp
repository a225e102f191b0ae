#include "entries/signbookimport.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/md5.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "core/texthelpers.h"
#include "entries/entrylimits.h"
#include "entries/entrystore.h"
#include "entries/signgrid.h"
#include "entries/signworkbook.h"
#include "entries/teamlist.h"
#include "meetdb/bibtext.h"
#include "meetdb/bmlimit.h"
#include "meetdb/meetchecks.h"
#include "meetdb/rules/entrylimit.h"
#include "meetdb/teamfamily.h"
#include "meetdb/typedguard.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace {

constexpr int kImportNameBytes = 26;
constexpr int kImportRegNoBytes = 20;
constexpr int kImportRemarkChars = 10;
constexpr int kImportBirthChars = 8;
constexpr int kImportUnitBytes = 16;

const QString kImportMen = QStringLiteral("男");
const QString kImportWomen = QStringLiteral("女");
const QString kImportMixed = QStringLiteral("混");

// Line breaks out, blanks trimmed: how a title or label is compared.
QString importKeyText(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t.trimmed();
}

bool importSameName(const QString &a, const QString &b)
{
    // The meet database compares names without regard to the case of ASCII letters.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every blank (made once: an import cleans several texts of every row with it).
const QRegularExpression &importBlanks()
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    return blanks;
}

// A name as the entry form stores it: every blank, mark and tab out, two characters padded,
// the mark of the ticks added.
QString importAthleteName(const QString &cell, bool test, bool special)
{
    QString bare = athleteFieldText(cell);
    bare.remove(SpecialRecruitMark);
    bare.remove(TestEntrantMark);
    bare.remove(importBlanks());
    if (bare.isEmpty())
        return QString();
    return nameWithMark(padTwoCharacterName(bare), test, special);
}

// The birth column's value as stored, or nullopt when it is none of what its title allows.
std::optional<QString> importBirth(const ExcelCell &cell, const QString &title, const QDate &today)
{
    if (cell.kind == ExcelCellKind::Date && cell.date.isValid())
        return cell.date.date().toString(QStringLiteral("yy-MM-dd"));
    const QString text = athleteFieldText(cell.text);
    if (text.isEmpty())
        return QString();
    if (title == QStringLiteral("号码"))
        return text.left(kImportBirthChars);
    // Read before cleaning: "/" is one of the characters cleaning removes ("2011/3/4").
    if (const auto date = athleteBirthDate(cell.text.trimmed(), today))
        return date->toString(QStringLiteral("yy-MM-dd"));
    if (title == QStringLiteral("出生年月")) {
        static const QRegularExpression yearMonth(QStringLiteral(R"(^(\d{4})\s*[-/.年]\s*(\d{1,2})\s*月?$)"));
        const QRegularExpressionMatch m = yearMonth.match(cell.text.trimmed());
        const int month = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (month >= 1 && month <= 12)
            return QDate(m.captured(1).toInt(), month, 1).toString(QStringLiteral("yy-MM"));
    }
    return std::nullopt;
}

// The first field of the first row; nullopt when the read fails (*error) or finds no row. Read
// through the statements a batch keeps prepared: the import reads the same things for every file.
std::optional<QVariant> importFirstValue(DataAccess &da, const QString &sql, const SqlBinds &binds, QSqlError *error = nullptr)
{
    const auto rows = queryRows(da, sql, binds, error);
    if (!rows || rows->isEmpty() || rows->first().isEmpty())
        return std::nullopt;
    return rows->first().first();
}

bool importRefuse(SignBookRefusal *refusal, int row, int column, const QString &why)
{
    if (refusal)
        *refusal = SignBookRefusal{row, column, why};
    return false;
}

// The team a workbook's tick enters, and its members with it: a workbook has one column per
// event, so the first team of an event that has several ("A队"); "" for an event of one team
// or an individual event.
QString importTeamLetter(const SignGridEvent &ev)
{
    return ev.team && EntryLimit::read(ev.eaLRS).teams.value_or(0) > 1 ? QStringLiteral("A队") : QString();
}

// What a tick cell holds: nothing, "√", or something that refuses the file.
std::optional<bool> importTick(const ExcelSheet &sheet, int row, int column)
{
    const QString text = sheet.text(row, column).trimmed();
    if (text.isEmpty())
        return false;
    if (text == SignText::Tick)
        return true;
    return std::nullopt;
}

} // namespace

QString SignBookEntrant::teamLetter(int k, const SignGridEvent &ev) const
{
    return k >= 0 && k < teamLetters.size() ? teamLetters.at(k) : importTeamLetter(ev);
}

// ---- The family --------------------------------------------------------------------------

const GroupLimitRecord *SignBookFamily::blockGroup(const QString &label) const
{
    const QString key = importKeyText(label);
    const QString group = key.left(std::max<qsizetype>(0, key.size() - 1));
    for (const GroupLimitRecord &r : source.limits.records)
        if (group.isEmpty() ? r.gID == gID : importSameName(r.gName, group))
            return &r;
    return nullptr;
}

const SignGridBlock *SignBookFamily::block(int blockGID, const QString &sex) const
{
    for (const SignGridBlock &b : blocks)
        if (b.gID == blockGID && b.sex == sex)
            return &b;
    return nullptr;
}

std::optional<SignBookFamily> readSignBookFamily(DataAccess &da, int gID, QString *error, const QHash<int, SignBookFamily> *known)
{
    const auto rs = da.OpenRs(QStringLiteral("SELECT gName, IFNULL(GgID, 0) FROM tb_Group WHERE gID = :g"), {}, {},
                              {{QStringLiteral("g"), gID}});
    if (!rs || rs->Eof()) {
        failWith(error, rs ? QStringLiteral("本届运动会无此组别") : da.lastError().text());
        return std::nullopt;
    }
    SignBookFamily family;
    family.gID = gID;
    family.groupName = rs->text(0);
    const int GgID = rs->value(1).toInt() > 0 ? rs->value(1).toInt() : gID;
    family.mainID = GgID;
    if (known) {
        for (const SignBookFamily &other : *known) {
            if (other.mainID != GgID)
                continue;
            family.source = other.source;
            family.blocks = other.blocks;
            family.testEntrantsAllowed = other.testEntrantsAllowed;
            return family;
        }
    }
    auto source = readSignGridSource(da, GgID, error);
    if (!source)
        return std::nullopt;
    family.source = std::move(*source);
    family.blocks = signGridBlocks(family.source);
    family.testEntrantsAllowed = BmLimit::read(da).isOn(BmLimit::TestEntrants);
    return family;
}

// ---- Stage 1 -------------------------------------------------------------------------------

QString CutImportedText(const QString &text, int maxBytes, bool *cut)
{
    QString kept = cp936Left(text, maxBytes);
    // A character code page 936 cannot write counts one byte but may take two places of the
    // column: the column's width in characters holds as well.
    while (kept.size() > maxBytes)
        kept.chop(kept.back().isLowSurrogate() ? 2 : 1);
    if (cut)
        *cut = kept != text;
    return kept;
}

std::optional<SignBookPlan> planSignBook(const SignBookSheet &book, const SignBookFamily &family, SignBookRefusal *refusal)
{
    const ExcelSheet &sheet = book.sheet;
    // A formula shows what the file claims it computed; the form never holds one.
    int formulaRow = 0;
    int formulaColumn = 0;
    sheet.forEachCell([&](int row, int column, const ExcelCell &cell) {
        if (cell.kind == ExcelCellKind::Formula
            && (formulaRow == 0 || row < formulaRow || (row == formulaRow && column < formulaColumn))) {
            formulaRow = row;
            formulaColumn = column;
        }
    });
    if (formulaRow > 0) {
        importRefuse(refusal, formulaRow, formulaColumn, QStringLiteral("单元格中不能有公式！"));
        return std::nullopt;
    }

    SignBookPlan plan;
    const struct {
        QString label;
        int row, column, maxBytes;
        QString *value;
    } officials[] = {{QStringLiteral("团长"), 2, 2, SignBookHeadBytes, &plan.TZ},
                     {QStringLiteral("领队"), 3, 2, SignBookManagerBytes, &plan.Leader},
                     {QStringLiteral("教练"), 4, 2, SignBookCoachBytes, &plan.coacher},
                     {QStringLiteral("队医"), 2, SignBookCol::Doctor, SignBookDoctorBytes, &plan.Doctor}};
    for (const auto &o : officials) {
        bool cut = false;
        *o.value = CutImportedText(officialNamesText(sheet.text(o.row, o.column)), o.maxBytes, &cut);
        while (o.value->endsWith(QStringLiteral("、")))
            o.value->chop(1);
        if (cut)
            plan.cutOfficials.append(o.label);
    }

    const QString birthTitle = sheet.text(SignBookTitleRow, SignBookCol::Birth).trimmed();
    const QDate today = QDate::currentDate();
    // Each title read once, and each block's events by the titles their columns carry (the
    // first in the form's column order where two events share a name).
    QHash<int, QString> titles;
    for (int c = SignBookCol::FirstEvent; c < book.remarkColumn; ++c)
        titles.insert(c, importKeyText(sheet.text(SignBookTitleRow, c)));
    QHash<const SignGridBlock *, QHash<QString, int>> byTitle[2]; // [0] athlete rows, [1] team rows
    for (const SignGridBlock &b : family.blocks) {
        for (int team = 0; team < 2; ++team) {
            QHash<QString, int> &map = byTitle[team][&b];
            for (const int i : team ? b.teamEvents : b.athleteEvents) {
                const QString title = importKeyText(family.source.events.at(i).event);
                if (!map.contains(title))
                    map.insert(title, i);
            }
        }
    }
    QHash<QString, int> named; // block and name: the row that holds it
    for (int r = SignBookFirstBlockRow; r <= sheet.rowCount(); ++r) {
        const QString label = importKeyText(sheet.text(r, SignBookCol::Label));
        if (label.isEmpty() || sheet.text(r, SignBookCol::Number).trimmed() == QStringLiteral("*"))
            continue;
        SignBookEntrant e;
        e.row = r;
        e.blockLabel = label;
        e.sex = label.right(1);
        const GroupLimitRecord *group = family.blockGroup(label);
        if (!group || (e.sex != kImportMen && e.sex != kImportWomen && e.sex != kImportMixed)) {
            importRefuse(refusal, r, SignBookCol::Label,
                         QStringLiteral("组别“%1”不是本报名表的组别！").arg(athleteFieldText(label)));
            return std::nullopt;
        }
        e.gID = group->gID;
        e.groupName = group->gName;
        const SignGridBlock *block = family.block(e.gID, e.sex);
        const QString nameCell = sheet.text(r, SignBookCol::Name);
        e.teamRow = QString(nameCell).remove(importBlanks()) == SignText::TeamRow;

        std::optional<bool> ticks[2];
        for (int i = 0; i < 2; ++i) {
            const int column = i == 0 ? SignBookCol::Test : SignBookCol::Special;
            ticks[i] = importTick(sheet, r, column);
            if (!ticks[i]) {
                importRefuse(refusal, r, column, QStringLiteral("只能填“√”或不填！"));
                return std::nullopt;
            }
        }
        if (!e.teamRow) {
            e.name = importAthleteName(nameCell, *ticks[0], *ticks[1]);
            if (e.name.isEmpty())
                continue;
            // Where the entry form has no athlete rows, the workbook has none either.
            if (!block || !block->athleteRows) {
                const QString why = e.sex == kImportMixed ? QStringLiteral("混合组别只能报团体项目！")
                                    : block ? QStringLiteral("“%1”只能报团体项目，运动员须填在其所在小组别的报名行中！")
                                                  .arg(athleteFieldText(label))
                                            : QStringLiteral("“%1”没有可报的个人项目，不能填写运动员！").arg(athleteFieldText(label));
                importRefuse(refusal, r, SignBookCol::Name, why);
                return std::nullopt;
            }
            // The column's width counts characters: a character code page 936 cannot write is one
            // byte there but may take two places.
            if (cp936Length(e.name) > kImportNameBytes || e.name.size() > kImportNameBytes) {
                importRefuse(refusal, r, SignBookCol::Name, QStringLiteral("运动员姓名最多13个汉字/26个字符！"));
                return std::nullopt;
            }
            // Two athletes of one name in one block would become one: the entry form refuses it.
            const QString key = QString::number(e.gID) + QLatin1Char('|') + e.sex + QLatin1Char('|') + e.name;
            if (const int twin = named.value(key); twin > 0) {
                importRefuse(refusal, r, SignBookCol::Name,
                             QStringLiteral("与第 %1 行同名（%2）！同一组别、性别中确有同名队员时，"
                                            "请在其中一人的姓名后加：大/小、A/B、1/2等字符以区别。")
                                 .arg(twin)
                                 .arg(e.name));
                return std::nullopt;
            }
            named.insert(key, r);
            e.testEntrant = e.name.endsWith(TestEntrantMark);
        }
        const auto birth = importBirth(sheet.cell(r, SignBookCol::Birth), birthTitle, today);
        if (!birth) {
            importRefuse(refusal, r, SignBookCol::Birth, QStringLiteral("无效日期！"));
            return std::nullopt;
        }
        e.birth = *birth;
        e.aNo = athleteFieldText(sheet.text(r, SignBookCol::RegNo));
        if (cp936Length(e.aNo) > kImportRegNoBytes || e.aNo.size() > kImportRegNoBytes) {
            importRefuse(refusal, r, SignBookCol::RegNo, QStringLiteral("注册号/学号，不能操作过20个字符（1个汉字占2个字符）！"));
            return std::nullopt;
        }
        e.remark = athleteFieldText(sheet.text(r, book.remarkColumn)).left(kImportRemarkChars);

        const QHash<QString, int> *open = nullptr;
        if (block && (e.teamRow ? block->teamRow : block->athleteRows))
            open = &byTitle[e.teamRow ? 1 : 0][block];
        for (int c = SignBookCol::FirstEvent; c < book.remarkColumn; ++c) {
            const auto tick = importTick(sheet, r, c);
            if (!tick) {
                importRefuse(refusal, r, c, QStringLiteral("只能填“√”或不填！"));
                return std::nullopt;
            }
            if (!*tick || !open)
                continue;
            const int i = open->value(titles.value(c), -1);
            if (i >= 0 && !e.events.contains(i))
                e.events.append(i);
        }
        plan.entrants.append(e);
    }
    return plan;
}

// ---- Stage 2 -------------------------------------------------------------------------------

std::optional<SignBookLimitBreach> checkSignBookLimits(const SignBookPlan &plan, const SignBookFamily &family)
{
    UnitLimits unit;
    unit.family = family.source.limits;
    unit.testEntrantsAllowed = family.testEntrantsAllowed;
    // The athletes as they are counted: the unit's row of a group stands as its gID.
    QHash<qint64, QList<EntryColumn>> ticked;
    qint64 next = 1;
    for (const SignBookEntrant &e : plan.entrants) {
        if (e.teamRow)
            continue;
        const auto breach = [&](const QString &event, const QString &rule) {
            return SignBookLimitBreach{e.row, e.blockLabel, e.name, event, rule};
        };
        LimitsInForce block;
        LoadGroupLimits(block, unit.family, e.groupName, e.sex);
        // Every athlete row is an athlete of its own (a workbook refuses two of one name in a block).
        {
            if (!e.testEntrant) {
                if (const auto excess = teamSizeExcess(unit, block, e.gID)) {
                    QString rule = QStringLiteral("规程规定：") + excess->subject + QStringLiteral("队员最多可报 ")
                                   + QString::number(excess->limit) + QStringLiteral(" 名");
                    if (unit.testEntrantsAllowed)
                        rule += QStringLiteral("（不含测验队员）");
                    rule += QStringLiteral("，本表已报 %1 名，该队员超出限报人数！").arg(excess->count);
                    return breach(QString(), rule);
                }
            }
        }
        const qint64 athID = next++;
        unit.rows.athletes.append({athID, e.gID, e.sex, e.name});
        for (int k = 0; k < e.events.size(); ++k) {
            const SignGridEvent &ev = family.source.events.at(e.events.at(k));
            EntryColumn column;
            column.event = SignCellEvent{ev.gID, ev.eventID, ev.eaLRS, ev.team};
            column.caption = ev.event;
            column.eventName = ev.event;
            column.teamLetter = e.teamLetter(k, ev);
            column.outsideLimit = ev.outsideLimit;
            LimitsInForce limits = block;
            ParseEventLimits(limits, column.event);
            const EntryAthlete athlete{athID, e.sex, e.testEntrant, ticked.value(athID)};
            if (const auto refusal = entryRefusal(unit, limits, athlete, column, true, EntryEndingAdd))
                return breach(ev.event, *refusal);
            unit.rows.entries.append({athID, ev.gID, ev.eventID, column.teamLetter, e.sex, e.gID, e.testEntrant});
            ticked[athID].append(column);
        }
    }
    return std::nullopt;
}

// ---- What a table takes with it ------------------------------------------------------------

namespace {

// The unit's rows in its family, as AddModfiyTeam finds them: the number of the family's main
// group's row named :unit, in every group of the family (:main).
const QString kImportUnitRows = QStringLiteral(
    "SELECT G.gID * 1000 + N.n FROM tb_Group AS G,"
    " (SELECT tID % 1000 AS n FROM tb_Team WHERE gID = :main AND tName = :unit ORDER BY tID LIMIT 1) AS N"
    " WHERE G.GgID = :main AND G.gID > 0");

// The heats the unit's athletes stand in.
const QString kImportUnitHeats = QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.sgID FROM tb_Result AS R"
                                                " INNER JOIN tb_Ath AS A ON A.athID = R.athID WHERE A.tID IN (")
                                 + kImportUnitRows + QStringLiteral(")");

// The rows of the unit's athletes that hold a result or a remark: what the question names and
// counts (R the results, A the athletes).
const QString kImportResultTyped = QStringLiteral("(IFNULL(R.result, '') <> '' OR IFNULL(R.remark, '') <> '')");
const QString kImportUnitResults = QStringLiteral(" WHERE ") + kImportResultTyped + QStringLiteral(" AND A.tID IN (")
                                   + kImportUnitRows + QStringLiteral(")");

// What the question lists of a result (from A the athlete, V the event, E the round, R the result),
// and in which order.
const QString kImportLostFields = QStringLiteral(
    "A.athID, IFNULL(A.name, ''), IFNULL(A.eTeam, ''), IFNULL(V.sex, ''), IFNULL(V.event, ''),"
    " IFNULL(E.roundName, ''), TRIM(IFNULL(R.result, '')), TRIM(IFNULL(R.remark, ''))");
const QString kImportLostJoins = QStringLiteral(
    " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
    " LEFT JOIN tb_JBevent AS J ON J.eventID = R.eventID LEFT JOIN tb_evID AS V ON V.evID = J.evID"
    " LEFT JOIN tb_ER AS E ON E.gID = R.gID AND E.eventID = R.eventID AND E.roundID = R.roundID");
const QString kImportLostOrder = QStringLiteral("A.athID < 0, abs(A.athID), R.eventID, R.roundID");

// A result added to what the unit loses: its athlete (name and team letter as stored), the event's
// sex and name, the round's name, and the result and remark trimmed.
void addLostResult(SignBookLosses &losses, int bibDigits, qint64 athID, const QString &athlete, const QString &letter,
                   const QString &sex, const QString &event, const QString &round, const QString &result, const QString &remark)
{
    if (losses.withResults.isEmpty() || losses.withResults.last().athID != athID) {
        // An athlete by the bib he wears, as the start lists print it.
        QString name = athID > 0 ? boxAthlete(athlete, athID, bibDigits) : QStringLiteral("团体");
        if (athID < 0 && !letter.isEmpty())
            name += QStringLiteral("（") + letter + QStringLiteral("）");
        losses.withResults.append({athID, name, {}});
    }
    QString mark = result;
    if (!remark.isEmpty())
        mark += mark.isEmpty() ? remark : QLatin1Char(' ') + remark;
    QStringList parts{sex + event, round, mark};
    parts.removeAll(QString());
    losses.withResults.last().results.append(parts.join(QLatin1Char(' ')));
    ++losses.results;
}

// A unit's key in one number: its main group and its number.
qint64 importUnitKey(qint64 mainID, qint64 number)
{
    return mainID * 1000 + number;
}

// How much of the lost results the box lists: an athlete's results, and the athletes.
constexpr int kLossResultsShown = 4;
constexpr int kLossAthletesShown = 12;

// The binds of the unit's rows; nullopt (why set) when the meet cannot be read, an empty one
// when the file's group is gone.
std::optional<SqlBinds> importUnitBinds(DataAccess &da, int gID, const QString &unitName, QSqlError *why)
{
    const auto main = importFirstValue(da, QStringLiteral("SELECT GgID FROM tb_Group WHERE gID = :g"), {{QStringLiteral("g"), gID}}, why);
    if (!main && why->isValid())
        return std::nullopt;
    return SqlBinds{{QStringLiteral("main"), main ? main->toLongLong() : -1}, {QStringLiteral("unit"), unitName}};
}

} // namespace

std::optional<int> countSignBookResults(DataAccess &da, const SignBookFamily &family, const QString &unitName, QString *error)
{
    QSqlError why;
    const auto binds = importUnitBinds(da, family.gID, unitName, &why);
    const auto count = binds ? importFirstValue(da,
                                                QStringLiteral("SELECT count(*) FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID")
                                                    + kImportUnitResults,
                                                *binds, &why)
                             : std::nullopt;
    if (!count) {
        failWith(error, QStringLiteral("该单位的成绩不能读取：") + why.text());
        return std::nullopt;
    }
    return count->toInt();
}

std::optional<SignBookLosses> readSignBookLosses(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                 QString *error)
{
    SignBookLosses losses;
    losses.unit = family.groupName + QStringLiteral("＿") + unitName;
    QSqlError why;
    const auto failed = [&]() -> std::optional<SignBookLosses> {
        failWith(error, QStringLiteral("该单位的成绩不能读取：") + why.text());
        return std::nullopt;
    };
    const auto binds = importUnitBinds(da, family.gID, unitName, &why);
    if (!binds)
        return failed();
    const auto results = queryRows(da, QStringLiteral("SELECT ") + kImportLostFields + kImportLostJoins + kImportUnitResults
                                           + QStringLiteral(" ORDER BY ") + kImportLostOrder,
                                   *binds, &why);
    if (!results)
        return failed();
    QString digitsError;
    const std::optional<int> bibDigits = results->isEmpty() ? std::optional(0) : readBibClothDigits(da, &digitsError);
    if (!bibDigits) {
        failWith(error, QStringLiteral("该单位的成绩不能读取：") + digitsError);
        return std::nullopt;
    }
    for (const QVariantList &r : *results)
        addLostResult(losses, *bibDigits, r.at(0).toLongLong(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(),
                      r.at(4).toString(), r.at(5).toString(), r.at(6).toString(), r.at(7).toString());
    // A unit without results loses nothing the box would name: nothing more is read.
    if (losses.none())
        return losses;
    const auto athletes = importFirstValue(da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID > 0 AND tID IN (") + kImportUnitRows
                                                   + QStringLiteral(")"),
                                           *binds, &why);
    if (!athletes)
        return failed();
    losses.athletes = athletes->toInt();
    // The heats the box counts are the athletes' own (heat 100 stands for its round's heats).
    const auto heats = importFirstValue(da,
                                        QStringLiteral("SELECT count(*) FROM tb_SG AS S WHERE S.sgID < 100 AND IFNULL(S.state, '') = 'CJ'"
                                                       " AND (S.gID, S.eventID, S.roundID, S.sgID) IN (")
                                            + kImportUnitHeats + QStringLiteral(")"),
                                        *binds, &why);
    if (!heats)
        return failed();
    losses.finishedHeats = heats->toInt();
    return losses;
}

// ---- The same in one pass ----

std::optional<std::pair<qint64, qint64>> SignBookLossesPass::writeMark(DataAccess &da) const
{
    const auto changes = importFirstValue(da, QStringLiteral("SELECT total_changes()"), {});
    const auto version = importFirstValue(da, QStringLiteral("PRAGMA data_version"), {});
    if (!changes || !version)
        return std::nullopt;
    return std::pair<qint64, qint64>{changes->toLongLong(), version->toLongLong()};
}

bool SignBookLossesPass::read(DataAccess &da, QString *error)
{
    m_read = false;
    m_units.clear();
    m_reopened.clear();
    m_reopenedViews.clear();
    m_asked.reset();
    QSqlError why;
    const auto failed = [&] { return failWith(error, QStringLiteral("该单位的成绩不能读取：") + why.text()); };
    const auto mark = writeMark(da);
    if (!mark)
        return failWith(error, QStringLiteral("该单位的成绩不能读取：") + da.lastError().text());
    // Each table read plainly once, put together here: a unit's rows are those of the athletes of
    // its number in every group of its main group (kImportUnitRows).
    QHash<qint64, qint64> mainOf; // group -> main group
    QHash<qint64, std::pair<QString, QString>> events; // eventID -> sex and name, as V gives them
    QHash<qint64, QString> rounds; // round -> its name
    QSet<qint64> finished;         // finished heats (heat 100 stands for its round's heats)
    QSet<qint64> views;            // rounds whose all-heats view is finished or delivered
    struct Athlete {
        qint64 unit = 0;
        QString name, eTeam;
    };
    QHash<qint64, Athlete> athletes;
    const auto roundKey = [](const SqlRowView &r) { return (r.toLongLong(0) * 10000 + r.toLongLong(1)) * 1000 + r.toLongLong(2); };
    bool ok = forEachRow(da, QStringLiteral("SELECT gID, GgID FROM tb_Group WHERE gID > 0"), {},
                         [&](const SqlRowView &r) { mainOf.insert(r.toLongLong(0), r.toLongLong(1)); }, &why)
              && forEachRow(da,
                            QStringLiteral("SELECT J.eventID, IFNULL(V.sex, ''), IFNULL(V.event, '') FROM tb_JBevent AS J"
                                           " LEFT JOIN tb_evID AS V ON V.evID = J.evID"),
                            {}, [&](const SqlRowView &r) { events.insert(r.toLongLong(0), {r.text(1), r.text(2)}); }, &why)
              && forEachRow(da, QStringLiteral("SELECT gID, eventID, roundID, IFNULL(roundName, '') FROM tb_ER"), {},
                            [&](const SqlRowView &r) { rounds.insert(roundKey(r), r.text(3)); }, &why)
              && forEachRow(da,
                            QStringLiteral("SELECT gID, eventID, roundID, sgID FROM tb_SG WHERE sgID < 100 AND IFNULL(state, '') = 'CJ'"),
                            {}, [&](const SqlRowView &r) { finished.insert(roundKey(r) * 1000 + r.toLongLong(3)); }, &why)
              && forEachRow(da, QStringLiteral("SELECT gID, eventID, roundID FROM tb_SG WHERE sgID = 100 AND IFNULL(state, '') <> ''"), {},
                            [&](const SqlRowView &r) { views.insert(roundKey(r)); }, &why)
              && forEachRow(da, QStringLiteral("SELECT athID, tID, IFNULL(name, ''), IFNULL(eTeam, '') FROM tb_Ath WHERE tID IS NOT NULL"),
                            {},
                            [&](const SqlRowView &r) {
                                const qint64 tID = r.toLongLong(1);
                                const auto main = mainOf.constFind(tID / 1000);
                                if (tID < 0 || main == mainOf.cend())
                                    return;
                                const qint64 unit = importUnitKey(*main, tID % 1000);
                                athletes.insert(r.toLongLong(0), Athlete{unit, r.text(2), r.text(3)});
                                if (r.toLongLong(0) > 0)
                                    ++m_units[unit].athletes;
                            },
                            &why);
    if (!ok)
        return failed();
    // Every row of the units' athletes: the typed ones for the list, every one for its heat.
    struct Lost {
        const Athlete *athlete = nullptr;
        qint64 athID = 0, eventID = 0, round = 0;
        QString result, remark;
    };
    QHash<qint64, QList<Lost>> lost;
    ok = forEachRow(da,
                    QStringLiteral("SELECT gID, eventID, roundID, sgID, athID, ")
                        + QString(kImportResultTyped).remove(QStringLiteral("R."))
                        + QStringLiteral(", TRIM(IFNULL(result, '')), TRIM(IFNULL(remark, '')) FROM tb_Result"),
                    {},
                    [&](const SqlRowView &r) {
                        const auto athlete = athletes.constFind(r.toLongLong(4));
                        if (athlete == athletes.cend())
                            return;
                        const qint64 round = roundKey(r);
                        if (views.contains(round))
                            m_units[athlete->unit].views.insert(round);
                        if (!r.value(3).isNull()) {
                            const qint64 heat = round * 1000 + r.toLongLong(3);
                            if (finished.contains(heat))
                                m_units[athlete->unit].finishedHeats.insert(heat);
                        }
                        if (r.toLongLong(5) != 0)
                            lost[athlete->unit].append(Lost{&*athlete, r.toLongLong(4), r.toLongLong(1), round, r.text(6), r.text(7)});
                    },
                    &why);
    if (!ok)
        return failed();
    const std::optional<int> bibDigits = lost.isEmpty() ? std::optional(0) : readBibClothDigits(da, error);
    if (!bibDigits)
        return false;
    // In the order readSignBookLosses lists them.
    for (auto u = lost.begin(); u != lost.end(); ++u) {
        std::stable_sort(u->begin(), u->end(), [](const Lost &a, const Lost &b) {
            return std::make_tuple(a.athID < 0, std::abs(a.athID), a.eventID, a.round % 1000)
                   < std::make_tuple(b.athID < 0, std::abs(b.athID), b.eventID, b.round % 1000);
        });
        SignBookLosses losses;
        for (const Lost &l : *u) {
            const auto event = events.constFind(l.eventID);
            const bool named = event != events.cend();
            addLostResult(losses, *bibDigits, l.athID, l.athlete->name, l.athlete->eTeam, named ? event->first : QString(),
                          named ? event->second : QString(), rounds.value(l.round), l.result, l.remark);
        }
        Unit &unit = m_units[u.key()];
        unit.withResults = std::move(losses.withResults);
        unit.results = losses.results;
    }
    m_mark = *mark;
    m_read = true;
    return true;
}

std::optional<qint64> SignBookLossesPass::unitKey(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                  QString *error)
{
    QSqlError why;
    const auto binds = importUnitBinds(da, family.gID, unitName, &why);
    // The unit's row in the main group gives its number, as kImportUnitRows takes it.
    const auto key = binds ? importFirstValue(da,
                                              QStringLiteral("SELECT gID * 1000 + tID % 1000 FROM tb_Team WHERE gID = :main"
                                                             " AND tName = :unit ORDER BY tID LIMIT 1"),
                                              *binds, &why)
                           : std::nullopt;
    if (!key && (!binds || why.isValid())) {
        failWith(error, QStringLiteral("该单位的成绩不能读取：") + why.text());
        return std::nullopt;
    }
    return key ? key->toLongLong() : 0;
}

std::optional<SignBookLosses> SignBookLossesPass::losses(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                         QString *error)
{
    // Written meanwhile by anything but this run: the meet is read again.
    const auto mark = writeMark(da);
    if (!mark) {
        failWith(error, QStringLiteral("该单位的成绩不能读取：") + da.lastError().text());
        return std::nullopt;
    }
    if ((!m_read || *mark != m_mark) && !read(da, error))
        return std::nullopt;
    const auto key = unitKey(da, family, unitName, error);
    if (!key)
        return std::nullopt;
    m_asked = std::tuple(family.gID, unitName, *key);
    SignBookLosses losses;
    losses.unit = family.groupName + QStringLiteral("＿") + unitName;
    const auto unit = m_units.constFind(*key);
    if (*key == 0 || unit == m_units.cend() || unit->results == 0)
        return losses;
    losses.athletes = unit->athletes;
    losses.withResults = unit->withResults;
    losses.results = unit->results;
    for (const qint64 heat : unit->finishedHeats)
        losses.finishedHeats += m_reopened.contains(heat) ? 0 : 1;
    return losses;
}

void SignBookLossesPass::writing(DataAccess &da)
{
    // Anything written since the question (while its box was open) is not the run's own.
    if (m_read && writeMark(da) != std::optional(m_mark))
        m_read = false;
}

std::optional<bool> SignBookLossesPass::reopenHeats(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                    QString *error, QList<std::pair<RoundKey, int>> *reopened)
{
    if (!m_read || !m_asked || std::get<0>(*m_asked) != family.gID || std::get<1>(*m_asked) != unitName)
        return false;
    const qint64 key = std::get<2>(*m_asked);
    const auto unit = m_units.constFind(key);
    if (key == 0 || unit == m_units.cend())
        return true; // no athlete of the unit stands in a heat
    // The keys as read() makes them: ((gID × 10000 + eventID) × 1000 + roundID) × 1000 + sgID.
    const auto round = [](qint64 key) { return QVariantList{key / 10000000, key / 1000 % 10000, key % 1000}; };
    // A heat (by its own number) while it stands finished, an all-heats view (100) while it
    // stands finished or delivered, as reopenHeatsIn takes them, and the totals of the
    // sub-events sent back.
    QList<std::pair<RoundKey, int>> views;
    QList<std::pair<RoundKey, int>> *sentBack = reopened ? reopened : &views;
    const auto reopen = [&](qint64 roundKey, qint64 sgID) {
        const QVariantList key = round(roundKey);
        if (!da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', JZ = 0, XG = 0 WHERE gID = ? AND eventID = ? AND roundID = ?"
                                       " AND sgID = ? AND IFNULL(state, '') <> '' AND (sgID = 100 OR state = 'CJ')"),
                        {}, {}, SqlBinds::positional(QVariantList(key) << sgID)))
            return false;
        if (da.lastRowsAffected() > 0)
            sentBack->append({RoundKey{key[0].toInt(), key[1].toInt(), key[2].toInt()}, int(sgID)});
        return true;
    };
    bool ok = true;
    for (auto heat = unit->finishedHeats.cbegin(); ok && heat != unit->finishedHeats.cend(); ++heat)
        ok = m_reopened.contains(*heat) || reopen(*heat / 1000, *heat % 1000);
    for (auto view = unit->views.cbegin(); ok && view != unit->views.cend(); ++view)
        ok = m_reopenedViews.contains(*view) || reopen(*view, 100);
    if (!ok) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    if (!reopenTotalsOf(da, sentBack, error))
        return std::nullopt;
    return true;
}

void SignBookLossesPass::written(DataAccess &da, const SignBookFamily &family, const QString &unitName)
{
    if (!m_read)
        return;
    const auto mark = writeMark(da);
    const auto key = mark ? unitKey(da, family, unitName, nullptr) : std::nullopt;
    if (!key) {
        // Not known to stand for the meet any more: read again when asked next.
        m_read = false;
        return;
    }
    // The unit's athletes are new, without results, and the finished heats the old ones stood in
    // are unfinished now.
    if (const auto unit = m_units.find(*key); unit != m_units.end()) {
        for (const qint64 heat : unit->finishedHeats)
            m_reopened.insert(heat);
        for (const qint64 round : unit->views)
            m_reopenedViews.insert(round);
        m_units.erase(unit);
    }
    m_mark = *mark;
}

QString signBookLossesText(const SignBookLosses &losses, const QString &fate)
{
    QStringList parts;
    // Who keeps his bib and who leaves, where the caller knows it: the athletes who come back
    // are entered anew from the table, but keep their bibs.
    if (fate.isEmpty())
        parts << QStringLiteral("导入【%1】的报名表，将删除该单位现有的 %2 名运动员，连同他们的报名和成绩。")
                     .arg(losses.unit)
                     .arg(losses.athletes);
    else
        parts << QStringLiteral("导入【%1】的报名表：").arg(losses.unit) + QStringLiteral("\r\n") + fate;
    QStringList lines{(fate.isEmpty() ? QString() : QStringLiteral("该单位运动员的报名按报名表重新写入，"))
                      + QStringLiteral("以下运动员已录入的 %1 个成绩将被删除：").arg(losses.results)};
    int notShown = 0;
    int resultsNotShown = 0;
    for (const SignBookLostAthlete &a : losses.withResults) {
        if (lines.size() > kLossAthletesShown) {
            ++notShown;
            resultsNotShown += int(a.results.size());
            continue;
        }
        QString line = a.name + QStringLiteral("：") + a.results.mid(0, kLossResultsShown).join(QStringLiteral("、"));
        if (a.results.size() > kLossResultsShown)
            line += QStringLiteral(" 等 %1 个成绩").arg(a.results.size());
        lines << line;
    }
    if (notShown > 0)
        lines << QStringLiteral("……其余 %1 名运动员的 %2 个成绩").arg(notShown).arg(resultsNotShown);
    parts << lines.join(QStringLiteral("\r\n"));
    if (losses.finishedHeats > 0)
        parts << QStringLiteral("这些成绩所在的 %1 个已完成的组将退回【未完成】，并按余下的成绩重新排名。").arg(losses.finishedHeats);
    parts << QStringLiteral("是否仍然导入该单位的报名表？\r\n（选“否”：该单位的运动员、号码、报名和成绩都不作改动）");
    return msgLines(parts);
}

bool confirmSignBookLosses(const SignBookLosses &losses, const QString &fate)
{
    return MsgBoxEx(signBookLossesText(losses, fate), MsgYesNo | MsgExclamation | MsgDefaultButton2, QStringLiteral("特别提示"))
           == MsgYes;
}

// ---- Athletes who come back ----------------------------------------------------------------

namespace {

// Ids from here on are athletes entered after the numbering: they wear no bib yet.
constexpr qint64 kImportUnnumbered = 1000000;
// How many names of the new athletes a box lists.
constexpr int kImportNewcomersShown = 10;

// Who an athlete is across two tables of his unit: his name without its marks and blanks (a
// two-character name is stored spaced), and his sex.
QString importPersonKey(const QString &name, const QString &sex)
{
    QString bare = nameWithoutMarks(name);
    bare.remove(importBlanks());
    return bare.toCaseFolded() + QLatin1Char('|') + sex;
}

// A registration number as compared: without blanks, the case of letters aside; "" for none.
QString importNumberKey(const QString &aNo)
{
    QString number = aNo;
    number.remove(importBlanks());
    return number.toCaseFolded();
}

// The registration numbers that tell athletes apart, and whose each is (by index): a number
// carried twice tells nobody apart.
QHash<QString, int> importSoleNumbers(const QStringList &numbers)
{
    QHash<QString, int> of;
    QSet<QString> twice;
    for (int i = 0; i < numbers.size(); ++i) {
        if (numbers.at(i).isEmpty())
            continue;
        if (of.contains(numbers.at(i)))
            twice.insert(numbers.at(i));
        of.insert(numbers.at(i), i);
    }
    for (const QString &number : twice)
        of.remove(number);
    return of;
}

// A former athlete as the bib lines name him: the bib he wears, as printed, and his name.
QString importWornBib(const SignBookFormer &f, int bibDigits)
{
    const QString bib = boxBib(f.athID, bibDigits);
    return bib.isEmpty() ? f.name + QStringLiteral("（未编号）") : bib + QLatin1Char(' ') + f.name;
}

// Bibs as printed, consecutive ones as a run ("000084-000101、000103").
QString importBibRuns(QList<qint64> ids, int bibDigits)
{
    std::sort(ids.begin(), ids.end());
    QStringList runs;
    for (qsizetype i = 0; i < ids.size();) {
        qsizetype last = i;
        while (last + 1 < ids.size() && ids.at(last + 1) == ids.at(last) + 1)
            ++last;
        runs << (last == i ? boxBib(ids.at(i), bibDigits)
                           : boxBib(ids.at(i), bibDigits) + QLatin1Char('-') + boxBib(ids.at(last), bibDigits));
        i = last + 1;
    }
    return runs.join(QStringLiteral("、"));
}

} // namespace

std::optional<QList<SignBookFormer>> readSignBookFormer(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                        QString *error)
{
    QSqlError why;
    const auto binds = importUnitBinds(da, family.gID, unitName, &why);
    const auto rows = binds ? queryRows(da,
                                        // By the unit's rows (their index), not by a range of ids over the meet.
                                        QStringLiteral("SELECT athID, tID / 1000, IFNULL(name, ''), IFNULL(sex, ''), IFNULL(aNo, '')"
                                                       " FROM tb_Ath WHERE +athID > 0 AND tID IN (")
                                            + kImportUnitRows + QStringLiteral(") ORDER BY athID"),
                                        *binds, &why)
                            : std::nullopt;
    if (!rows) {
        failWith(error, QStringLiteral("该单位的运动员不能读取：") + why.text());
        return std::nullopt;
    }
    QList<SignBookFormer> former;
    for (const QVariantList &r : *rows)
        former << SignBookFormer{r.at(0).toLongLong(), r.at(1).toInt(), r.at(2).toString(), r.at(3).toString(), r.at(4).toString()};
    return former;
}

SignBookReturning matchReturningAthletes(const QList<SignBookFormer> &former, const SignBookPlan &plan)
{
    SignBookReturning out;
    // The former athletes and the plan's, by person and by number, each in its order.
    QStringList formerKey;
    QStringList formerNumber;
    QHash<QString, QList<int>> formerOf;
    for (int i = 0; i < former.size(); ++i) {
        formerKey << importPersonKey(former.at(i).name, former.at(i).sex);
        formerNumber << importNumberKey(former.at(i).aNo);
        formerOf[formerKey.last()] << i;
    }
    QStringList planKey;
    QStringList planNumber;
    QHash<QString, QList<int>> planOf;
    for (int i = 0; i < plan.entrants.size(); ++i) {
        const SignBookEntrant &e = plan.entrants.at(i);
        planKey << (e.teamRow ? QString() : importPersonKey(e.name, e.sex));
        planNumber << (e.teamRow ? QString() : importNumberKey(e.aNo));
        if (!e.teamRow)
            planOf[planKey.last()] << i;
    }
    const QHash<QString, int> formerByNumber = importSoleNumbers(formerNumber);
    const QHash<QString, int> planByNumber = importSoleNumbers(planNumber);
    QSet<int> taken;  // former athletes paired
    QSet<int> placed; // the plan's athletes paired
    const auto pair = [&](int entrant, int f) {
        out.ids.insert(entrant, former.at(f).athID);
        taken.insert(f);
        placed.insert(entrant);
    };
    // 1. The same number and the same person: the number tells namesakes apart.
    for (auto number = planByNumber.cbegin(); number != planByNumber.cend(); ++number) {
        const int f = formerByNumber.value(number.key(), -1);
        if (f >= 0 && formerKey.at(f) == planKey.at(number.value()))
            pair(number.value(), f);
    }
    // 2. The same person by name.
    QSet<int> unsure; // former athletes among namesakes not told apart
    for (auto person = planOf.cbegin(); person != planOf.cend(); ++person) {
        const QList<int> candidates = formerOf.value(person.key());
        QList<int> left; // the plan's athletes not paired within their group
        // In the same group: the one former athlete of that group.
        for (const int entrant : person.value()) {
            if (placed.contains(entrant))
                continue;
            QList<int> sameGroup;
            for (const int f : candidates)
                if (!taken.contains(f) && former.at(f).gID == plan.entrants.at(entrant).gID)
                    sameGroup << f;
            if (sameGroup.size() == 1)
                pair(entrant, sameGroup.first());
            else
                left << entrant;
        }
        // Moved to another group of the family: only when one is left on each side.
        QList<int> free;
        for (const int f : candidates)
            if (!taken.contains(f))
                free << f;
        if (left.size() == 1 && free.size() == 1) {
            pair(left.first(), free.first());
            continue;
        }
        // Anyone of them may be anyone: the bibs of that name are not handed on by guess.
        if (left.isEmpty() || free.isEmpty())
            continue;
        SignBookNamesakes namesakes;
        for (const int f : free) {
            namesakes.former << former.at(f);
            unsure.insert(f);
        }
        namesakes.listed = left;
        out.namesakes << namesakes;
    }
    // 3. The same number under another name: a name corrected, where neither name stands on the
    // other side (else the names have paired, and the number tells nothing the names do not).
    for (auto number = planByNumber.cbegin(); number != planByNumber.cend(); ++number) {
        const int entrant = number.value();
        const int f = formerByNumber.value(number.key(), -1);
        if (f < 0 || placed.contains(entrant) || taken.contains(f) || formerOf.contains(planKey.at(entrant))
            || planOf.contains(formerKey.at(f)))
            continue;
        pair(entrant, f);
        out.renamed.insert(entrant, former.at(f));
    }
    for (int f = 0; f < former.size(); ++f)
        if (!taken.contains(f) && !unsure.contains(f))
            out.leaving << former.at(f);
    std::sort(out.namesakes.begin(), out.namesakes.end(), [](const SignBookNamesakes &a, const SignBookNamesakes &b) {
        return a.former.first().athID < b.former.first().athID;
    });
    return out;
}

QString signBookBibLines(const QList<SignBookFormer> &former, const SignBookPlan &plan, const SignBookReturning &returning,
                         int bibDigits)
{
    if (former.isEmpty())
        return {};
    QList<qint64> keptBibs;
    int keptUnnumbered = 0;
    for (auto kept = returning.ids.cbegin(); kept != returning.ids.cend(); ++kept) {
        if (returning.renamed.contains(kept.key()))
            continue;
        if (*kept < kImportUnnumbered)
            keptBibs << *kept;
        else
            ++keptUnnumbered;
    }
    const qsizetype kept = keptBibs.size() + keptUnnumbered;
    QString head = kept == former.size() ? QStringLiteral("该单位现有的 %1 名运动员都再次列入报名表").arg(former.size())
                   : kept == 0               ? QStringLiteral("该单位现有 %1 名运动员").arg(former.size())
                                             : QStringLiteral("该单位现有 %1 名运动员，其中 %2 名再次列入报名表").arg(former.size()).arg(kept);
    if (!keptBibs.isEmpty())
        head += QStringLiteral("，保留原号码：") + importBibRuns(keptBibs, bibDigits);
    if (keptUnnumbered > 0)
        head += keptBibs.isEmpty() ? QStringLiteral("（尚未编号）") : QStringLiteral("；另有 %1 名尚未编号").arg(keptUnnumbered);
    QStringList lines{head + QStringLiteral("。")};
    if (!returning.renamed.isEmpty()) {
        QList<int> order = returning.renamed.keys();
        std::sort(order.begin(), order.end(), [&](int a, int b) { return returning.renamed.value(a).athID < returning.renamed.value(b).athID; });
        QStringList renamed;
        for (const int entrant : order)
            renamed << importWornBib(returning.renamed.value(entrant), bibDigits) + QStringLiteral(" → ") + plan.entrants.at(entrant).name;
        lines << QStringLiteral("%1 名的注册号/学号不变、姓名改了，保留原号码：").arg(renamed.size()) + QStringLiteral("\r\n")
                     + typedBoxLines(renamed);
    }
    if (!returning.leaving.isEmpty()) {
        QStringList leaving;
        for (const SignBookFormer &f : returning.leaving)
            leaving << importWornBib(f, bibDigits) + QStringLiteral(" → 删除");
        lines << QStringLiteral("%1 名不再列入报名表，将被删除：").arg(leaving.size()) + QStringLiteral("\r\n") + typedBoxLines(leaving);
    }
    QSet<int> namesakesListed;
    for (const SignBookNamesakes &n : returning.namesakes) {
        const SignBookFormer &first = n.former.first();
        QStringList gone;
        for (const SignBookFormer &f : n.former)
            gone << importWornBib(f, bibDigits) + QStringLiteral(" → 删除");
        for (const int entrant : n.listed)
            namesakesListed.insert(entrant);
        lines << QStringLiteral("同名的“%1”（%2）：该单位现有 %3 名，报名表中有 %4 名，无法确定报名表中的是原来的哪一名"
                                "（没有能区分他们的注册号/学号）。原来的 %3 名将被删除，报名表中的 %4 名作为新运动员导入：")
                         .arg(nameWithoutMarks(first.name).trimmed(), first.sex)
                         .arg(n.former.size())
                         .arg(n.listed.size())
                     + QStringLiteral("\r\n") + typedBoxLines(gone);
    }
    QStringList newcomers;
    int unnumbered = 0;
    for (int i = 0; i < plan.entrants.size(); ++i) {
        if (plan.entrants.at(i).teamRow || returning.ids.contains(i))
            continue;
        ++unnumbered;
        if (!namesakesListed.contains(i))
            newcomers << plan.entrants.at(i).name;
    }
    if (!newcomers.isEmpty()) {
        QString line = QStringLiteral("%1 名新运动员：").arg(newcomers.size()) + newcomers.mid(0, kImportNewcomersShown).join(QStringLiteral("、"));
        if (newcomers.size() > kImportNewcomersShown)
            line += QStringLiteral(" 等");
        lines << line + QStringLiteral("。");
    }
    if (unnumbered > 0)
        lines << QStringLiteral("新运动员导入后未编号，请在【号码编排】中“只为未编号的运动员编号”。");
    return lines.join(QStringLiteral("\r\n"));
}

std::optional<SignBookBibFate> readSignBookBibFate(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                   const SignBookPlan &plan, QString *error)
{
    const auto former = readSignBookFormer(da, family, unitName, error);
    if (!former)
        return std::nullopt;
    SignBookBibFate fate;
    fate.unit = family.groupName + QStringLiteral("＿") + unitName;
    if (former->isEmpty())
        return fate;
    const SignBookReturning returning = matchReturningAthletes(*former, plan);
    const auto worn = [](const SignBookFormer &f) { return f.athID > 0 && f.athID < kImportUnnumbered; };
    fate.bibsGo = std::any_of(returning.leaving.cbegin(), returning.leaving.cend(), worn)
                  || std::any_of(returning.renamed.cbegin(), returning.renamed.cend(), worn);
    for (const SignBookNamesakes &n : returning.namesakes)
        fate.bibsGo = fate.bibsGo || std::any_of(n.former.cbegin(), n.former.cend(), worn);
    const std::optional<bool> drawn = heatsDrawn(da, error);
    const std::optional<int> bibDigits = drawn ? readBibClothDigits(da, error) : std::nullopt;
    if (!bibDigits)
        return std::nullopt;
    fate.drawn = *drawn;
    fate.lines = signBookBibLines(*former, plan, returning, *bibDigits);
    return fate;
}

TypedVerdict decideSignBookBibs(const SignBookBibFate &fate)
{
    if (!fate.drawn || !fate.bibsGo)
        return TypedVerdict::Go;
    const QStringList parts{QStringLiteral("导入【%1】的报名表：").arg(fate.unit) + QStringLiteral("\r\n") + fate.lines,
                            QStringLiteral("各项目已经分组，这些号码已用于分组名单、秩序册和号码布。"),
                            QStringLiteral("是否继续导入该单位的报名表？\r\n（选“否”：该单位的运动员、号码和报名都不作改动）")};
    if (MsgBoxEx(msgLines(parts), MsgYesNo | MsgExclamation | MsgDefaultButton2, TypedQuestionTitle) != MsgYes)
        return TypedVerdict::Declined;
    return TypedVerdict::Go;
}

QString askSignBookRegroup(DataAccess &da, const SignBookFamily &family)
{
    bool regroups = false;
    if (ConfirmRegroup(da, SignBookImport::groupList(QStringList{family.groupName}), &regroups))
        return {};
    return regroups ? SignBookRegroupDeclinedReason : SignBookGoOnDeclinedReason;
}

// ---- Stage 3 -------------------------------------------------------------------------------

bool writeSignBookPlan(DataAccess &da, const SignBookFamily &family, const QString &unitName, const SignBookPlan &plan,
                       const QString &mark, SignBookIds &ids, QString *error, const SignBookReopen &reopenHeats,
                       const StandingsChanger &keeper)
{
    qint64 nextAthID = std::max(ids.nextAthID, qint64(1000000));
    qint64 nextTmpAthID = std::min(ids.nextTmpAthID, qint64(-1));
    if (!ids.checked) {
        QSqlError why;
        const auto highest = importFirstValue(da, QStringLiteral("SELECT IFNULL(Max(athID), 0) FROM tb_Ath"), {}, &why);
        const auto lowest = highest ? importFirstValue(da, QStringLiteral("SELECT IFNULL(Min(athID), 0) FROM tb_Ath"), {}, &why)
                                    : std::nullopt;
        if (!highest || !lowest)
            return failWith(error, why.text());
        nextAthID = std::max(nextAthID, highest->toLongLong() + 1);
        nextTmpAthID = std::min(nextTmpAthID, lowest->toLongLong() - 1);
    }

    // Inside an import run's transaction this file's batch is undone alone when it fails.
    SqlBatch batch(da, SqlBatch::OwnFailure{});
    // The unit's athletes go below with their rows in the start lists: a finished heat that
    // loses one no longer stands with its places, and the rounds grouped before the meet are
    // to be grouped again, now that a table is actually written.
    QSqlError lost;
    const auto unitBinds = importUnitBinds(da, family.gID, unitName, &lost);
    if (!unitBinds)
        return failWith(error, lost.text());
    // The marks first: a round that has run is never marked, and it is told by its heats as
    // they stand before any goes back to unfinished.
    if (!markRegroupIn(da, family.gID))
        return failWith(error, da.lastError().text());
    // The unit's heats are read once, not once a heat of the meet; a run that knows them already
    // writes them without reading.
    // The views that hold figures lose the unit's rows too, finished or not: they are ranked
    // afresh with those sent back (read before the rows go).
    const std::optional<QList<std::pair<RoundKey, int>>> holding = keeper ? viewsHoldingStandingsIn(da, kImportUnitHeats, *unitBinds, error)
                                                                          : QList<std::pair<RoundKey, int>>();
    if (!holding)
        return false;
    QList<std::pair<RoundKey, int>> views;
    const std::optional<bool> reopened = reopenHeats ? reopenHeats(error, &views) : std::optional(false);
    if (!reopened)
        return false;
    if (!*reopened && !reopenHeatsIn(da, kImportUnitHeats, *unitBinds, error, &views))
        return false;
    for (const auto &view : *holding)
        if (!views.contains(view))
            views.append(view);
    // Who comes back keeps his id (his bib), read before the unit's athletes go.
    const auto former = readSignBookFormer(da, family, unitName, error);
    if (!former)
        return false;
    const SignBookReturning returning = matchReturningAthletes(*former, plan);
    TeamChange change;
    change.group = QString::number(family.gID);
    change.tName = unitName;
    change.deleteAthletes = true;
    change.tAName = plan.fullName;
    QStringList columns{QStringLiteral("TZ"), QStringLiteral("Leader"), QStringLiteral("coacher")};
    QStringList values{plan.TZ, plan.Leader, plan.coacher};
    if (plan.writesDoctor) {
        columns << QStringLiteral("Doctor");
        values << plan.Doctor;
    }
    change.fields = teamFieldText(columns, values);
    TeamFamilyFailure failure;
    if (!AddModfiyTeam(da, change, &failure))
        return failWith(error, failure.description.isEmpty() ? QStringLiteral("参赛单位不能写入") : failure.description);
    QSqlError why;
    const auto unitRow = importFirstValue(da, QStringLiteral("SELECT tID FROM tb_Team WHERE gID = :g AND tName = :t COLLATE NOCASE"),
                                          {{QStringLiteral("g"), family.gID}, {QStringLiteral("t"), unitName}}, &why);
    if (!unitRow)
        return failWith(error, QStringLiteral("参赛单位不能读取：") + why.text());
    const qint64 unitID = unitRow->toLongLong();
    const qint64 number = unitID % 1000;
    // An empty text is stored as '' as the entry form stores it, never as Null.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };

    if (plan.staff) {
        if (!da.ExecSql(QStringLiteral("DELETE FROM tb_TeamLD WHERE tID = :tID"), {}, {}, {{QStringLiteral("tID"), unitID}}))
            return failWith(error, da.lastError().text());
        for (const SignBookStaff &p : *plan.staff) {
            if (!da.ExecSql(QStringLiteral("INSERT INTO tb_TeamLD (tID, pID, pName, pJob, Tel, s, pt, p) "
                                           "VALUES (:tID, :pID, :pName, :pJob, :Tel, :s, :pt, :p)"),
                            {}, {},
                            {{QStringLiteral("tID"), unitID}, {QStringLiteral("pID"), p.pID}, {QStringLiteral("pName"), text(p.pName)},
                             {QStringLiteral("pJob"), text(p.pJob)}, {QStringLiteral("Tel"), text(p.Tel)},
                             {QStringLiteral("s"), text(p.s)}, {QStringLiteral("pt"), text(p.pt)}, {QStringLiteral("p"), text(p.p)}}))
                return failWith(error, da.lastError().text());
        }
    }

    // Team-entry athletes already written, by group, sex and team letter: one carries every
    // entry of its team.
    QHash<QString, qint64> teams;
    QSet<QString> entries;
    for (int i = 0; i < plan.entrants.size(); ++i) {
        const SignBookEntrant &e = plan.entrants.at(i);
        const qint64 tID = qint64(e.gID) * 1000 + number;
        // The personal data a workbook does not carry stay Null, as the entry form leaves them.
        const auto add = [&](qint64 athID, const QString &name, const QString &eTeam) {
            // Bound by position: a table writes thousands of these rows.
            return da.ExecSql(QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, birth, aNo, Remark, eTeam, s, pt, p, ATeacher) "
                                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                              {}, {},
                              SqlBinds::positional({athID, tID, text(name), e.sex, text(e.birth), text(e.aNo), text(e.remark),
                                                    text(eTeam), e.teamRow ? QString() : e.idNumber,
                                                    e.teamRow ? QString() : e.photoType, e.teamRow ? QString() : e.photo,
                                                    e.teamRow ? QStringLiteral("") : text(e.teacher)}));
        };
        // An entry of the event's own group: a sub-group's athlete may enter the main group's
        // event, as on the entry form.
        const auto enter = [&](qint64 athID, const SignGridEvent &ev, const QString &eTeam) {
            const QString key = QStringLiteral("%1|%2|%3").arg(athID).arg(ev.gID).arg(ev.eventID);
            if (entries.contains(key))
                return true;
            entries.insert(key);
            return da.ExecSql(QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (?, ?, ?, ?)"), {}, {},
                              SqlBinds::positional({athID, ev.gID, ev.eventID, text(eTeam)}));
        };
        if (!e.teamRow) {
            const auto kept = returning.ids.constFind(i);
            const qint64 athID = kept != returning.ids.cend() ? *kept : nextAthID++;
            if (!add(athID, e.name, QString()))
                return failWith(error, da.lastError().text());
            for (int k = 0; k < e.events.size(); ++k) {
                const SignGridEvent &ev = family.source.events.at(e.events.at(k));
                if (!enter(athID, ev, e.teamLetter(k, ev)))
                    return failWith(error, da.lastError().text());
            }
            continue;
        }
        const QString block = QString::number(e.gID) + QLatin1Char('|') + e.sex + QLatin1Char('|');
        for (int k = 0; k < e.events.size(); ++k) {
            const SignGridEvent &ev = family.source.events.at(e.events.at(k));
            const QString letter = e.teamLetter(k, ev);
            qint64 &athID = teams[block + letter];
            if (athID == 0) {
                athID = nextTmpAthID--;
                if (!add(athID, QString(), letter))
                    return failWith(error, da.lastError().text());
            }
            if (!enter(athID, ev, letter))
                return failWith(error, da.lastError().text());
        }
    }
    if (!da.ExecSql(QStringLiteral("UPDATE tb_Team SET ostMD5 = :mark WHERE tID = :tID"), {}, {},
                    {{QStringLiteral("mark"), mark}, {QStringLiteral("tID"), unitID}}))
        return failWith(error, da.lastError().text());
    // The heats the unit's athletes left are ranked afresh without them.
    if (!keepReopenedStandings(da, keeper, views, error))
        return false;
    if (!batch.finish())
        return failWith(error, batch.error().text());
    ids.nextAthID = nextAthID;
    ids.nextTmpAthID = nextTmpAthID;
    ids.checked = true;
    return true;
}

// ---- The whole import ----------------------------------------------------------------------

SignBookImport::SignBookImport(DataAccess &da, AppContext &ctx, const MD5 &md5, const QString &folder)
    : m_da(da), m_ctx(ctx), m_md5(md5), m_folder(folder), m_now([] { return QDateTime::currentDateTime(); })
{
}

SignBookImport::~SignBookImport() = default;

void SignBookImport::settle(SignBookList &list)
{
    if (!m_run)
        return;
    // A transaction that could not begin holds nothing to commit.
    const bool begun = !m_run->error().isValid();
    const bool committed = !begun || m_run->finish();
    const QSqlError why = m_run->error();
    m_run.reset();
    if (std::exchange(m_spillWasOn, false))
        queryRows(m_da, QStringLiteral("PRAGMA cache_spill=ON"));
    if (const auto store = std::exchange(m_tempStore, std::nullopt); store && *store != 2)
        queryRows(m_da, QStringLiteral("PRAGMA temp_store=%1").arg(*store));
    // Once the lock is given up others may write athletes: the ids are checked again.
    m_idsChecked = false;
    const QList<int> written = std::exchange(m_unsettled, {});
    if (committed || written.isEmpty())
        return;
    // Undone with the transaction: the files are not imported, and the ids they took are free.
    m_nextAthID = m_settledAthID;
    m_ctx.NextTmpAthID = m_settledTmpAthID;
    QStringList lines{QStringLiteral("下列报名表文件导入失败，参赛单位未作改动！")};
    for (const int index : written) {
        lines << QStringLiteral("    ") + list.rows().at(index).fileName;
        list.setInvalid(index, QStringLiteral("导入失败"));
    }
    lines << why.text();
    MsgBoxEx(msgLines(lines), MsgCritical, MsgTitleNote);
}

QList<int> SignBookImport::chosenRows(const SignBookList &list, SignBookFilter filter)
{
    QList<int> rows;
    for (const int i : list.shown(filter))
        if (list.rows().at(i).selected && parseSignBookName(list.rows().at(i).fileName))
            rows.append(i);
    return rows;
}

QString SignBookImport::groupList(const QStringList &groups)
{
    QString text = QStringLiteral("|");
    QSet<QString> listed;
    for (const QString &group : groups) {
        if (listed.contains(group))
            continue;
        listed.insert(group);
        text += group + QLatin1Char('|');
    }
    return text;
}

SignBookOutcome SignBookImport::invalid(SignBookList &list, int index, const QString &why)
{
    list.setInvalid(index, why);
    return SignBookOutcome::Invalid;
}

std::optional<SignBookImport::Checked> SignBookImport::checkRow(SignBookList &list, int index, SignBookOutcome *outcome)
{
    const SignBookRow row = list.rows().at(index);
    const QString &file = row.fileName;
    const QString path = m_folder + QLatin1Char('/') + file;
    const auto note = [&](const QStringList &lines, long style = MsgInformation) {
        settle(list);
        MsgBoxEx(msgLines(lines), style, MsgTitleNote);
    };
    const QString cannot = QStringLiteral("不能导入该报名表。");
    const auto refuse = [outcome](SignBookOutcome why) -> std::optional<Checked> {
        *outcome = why;
        return std::nullopt;
    };

    // 1. The file is still there (and still a file of its own, not a link to elsewhere).
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile()) {
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】已不在文件夹中！"), cannot}, MsgCritical);
        return refuse(invalid(list, index, QStringLiteral("文件已不在文件夹中")));
    }
    // 2. The unit's name.
    const QString unit = TeamList::cleanName(row.name.unit);
    if (cp936Length(unit) > kImportUnitBytes || unit.isEmpty()) {
        note({QStringLiteral("不能导入报名表文件【") + file + QStringLiteral("】！"),
              unit.isEmpty() ? QStringLiteral("其参赛单位的名称无效！") : QStringLiteral("其参赛单位的名称太长！"),
              QStringLiteral("参赛单位名称不能超过8个汉字（16个字符)。")});
        return refuse(invalid(list, index, unit.isEmpty() ? QStringLiteral("单位名称无效") : QStringLiteral("单位名称太长")));
    }
    // 3. The group.
    const auto groupRow = importFirstValue(m_da, QStringLiteral("SELECT gID FROM tb_Group WHERE gID > 0 AND gName = :g COLLATE NOCASE"),
                                           {{QStringLiteral("g"), row.name.group}});
    const auto group = groupRow ? std::optional<qint64>(groupRow->toLongLong()) : std::nullopt;
    if (!group) {
        note({QStringLiteral("本届运动会无组别：") + row.name.group + QStringLiteral(" ！"),
              QStringLiteral("不能导入报名表【") + file + QStringLiteral("】。")},
             MsgCritical);
        return refuse(invalid(list, index, QStringLiteral("无此组别")));
    }
    // 4. Imported before. The file as the list read it, unless it changed since; then read
    // again, once, sheet and digest from the same bytes.
    QString why;
    std::shared_ptr<const SignBookFile> read = row.file;
    const auto readAgain = [&] {
        const auto again = readSignBookFile(path, m_md5, [](const QString &) { return true; }, &why);
        read = again ? std::make_shared<const SignBookFile>(*again) : nullptr;
        return read != nullptr;
    };
    if ((!read || info.lastModified() != row.fileTime || info.size() != row.fileSize) && !readAgain()) {
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】不能读取！"), why, cannot}, MsgCritical);
        return refuse(invalid(list, index, signBookNoteReason(path, why)));
    }
    const QString mark = signBookMark(read->md5);
    const auto stored = importFirstValue(m_da, QStringLiteral("SELECT IFNULL(ostMD5, '') FROM tb_Team WHERE gID = :g AND tName = :t COLLATE NOCASE"),
                                         {{QStringLiteral("g"), *group}, {QStringLiteral("t"), unit}});
    if (stored && stored->toString().compare(mark, Qt::CaseInsensitive) == 0) {
        const QString text = QStringLiteral("报名表文件：\r\n    ") + QDir::toNativeSeparators(path)
                             + QStringLiteral("\r\n已经导入过！\r\n\r\n是否重新导入？");
        settle(list);
        if (MsgBoxEx(text, MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) != MsgYes)
            return refuse(SignBookOutcome::Skipped);
    }
    // 5. The entry sheet (a file imported before was listed by its digest alone).
    if (!read->parsed && !readAgain()) {
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】不能读取！"), why, cannot}, MsgCritical);
        return refuse(invalid(list, index, signBookNoteReason(path, why)));
    }
    if (!read->sheet) {
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】无效的！"), cannot, read->why}, MsgCritical);
        return refuse(invalid(list, index, signBookNoteReason(path, read->why)));
    }
    const SignBookSheet *sheet = &*read->sheet;
    // The family's groups, events and limits do not change during an import: read once.
    if (!m_families.contains(int(*group))) {
        auto read = readSignBookFamily(m_da, int(*group), &why, &m_families);
        if (!read) {
            note({QStringLiteral("报名表文件【") + file + QStringLiteral("】不能导入："), why}, MsgCritical);
            return refuse(invalid(list, index, QStringLiteral("组别不能读取")));
        }
        m_families.insert(int(*group), std::move(*read));
    }
    const SignBookFamily *family = &m_families[int(*group)];
    // 6, 7 and 9 read: the plan.
    SignBookRefusal refusal;
    const auto plan = planSignBook(*sheet, *family, &refusal);
    if (!plan) {
        QString where = QStringLiteral("第 %1 行").arg(refusal.row);
        if (refusal.column > 0) {
            where += QStringLiteral("、%1 列").arg(excelColumnName(refusal.column));
            const QString title = importKeyText(sheet->sheet.text(SignBookTitleRow, refusal.column));
            if (refusal.row > SignBookTitleRow && !title.isEmpty())
                where += QStringLiteral("（") + title + QStringLiteral("）");
        }
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】") + where + QStringLiteral("：") + refusal.why,
              cannot},
             MsgCritical);
        return refuse(invalid(list, index, where + QStringLiteral("：") + refusal.why));
    }
    if (const auto breach = checkSignBookLimits(*plan, *family)) {
        QString who = QStringLiteral("组别：") + breach->block + QStringLiteral("　第 %1 行　姓名：").arg(breach->row) + breach->name;
        if (!breach->event.isEmpty())
            who += QStringLiteral("　项目：") + breach->event;
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】超出报名限制！"), who, breach->rule,
              cannot},
             MsgCritical);
        return refuse(invalid(list, index, QStringLiteral("第 %1 行超出报名限制").arg(breach->row)));
    }
    static const QHash<QString, int> kMaxBytes{{QStringLiteral("团长"), SignBookHeadBytes},
                                               {QStringLiteral("领队"), SignBookManagerBytes},
                                               {QStringLiteral("教练"), SignBookCoachBytes},
                                               {QStringLiteral("队医"), SignBookDoctorBytes}};
    for (const QString &official : plan->cutOfficials) {
        const int max = kMaxBytes.value(official);
        note({family->groupName + QStringLiteral("_") + unit + QStringLiteral(" 的报名表中 ") + official + QStringLiteral(" 太长！"),
              QStringLiteral("其最长不操作过%1个字符（%2个汉字）").arg(max).arg(max / 2),
              QStringLiteral("为了正确导入报名表，软件将自动去掉多余部分！")});
    }
    // The family's rounds already grouped are drawn again once a table is written: asked now that
    // the file is read and accepted, once for the family in a run (a file declined here, and
    // every later one of the family, stays on the list as it was).
    const auto declined = [&](const QString &reason) {
        m_declinedWhy.insert(index, reason);
        return refuse(SignBookOutcome::Declined);
    };
    if (!m_regroupAnswers.contains(family->mainID)) {
        settle(list);
        m_regroupAnswers.insert(family->mainID, askSignBookRegroup(m_da, *family));
    }
    if (const QString regroup = m_regroupAnswers.value(family->mainID); !regroup.isEmpty())
        return declined(regroup);
    // Who of the unit's athletes comes back with his bib, who leaves and who comes new.
    const auto fate = readSignBookBibFate(m_da, *family, unit, *plan, &why);
    if (!fate) {
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】不能导入："), why}, MsgCritical);
        return refuse(invalid(list, index, QStringLiteral("号码不能读取")));
    }
    // A unit already competing loses its results with its athletes: only when the operator
    // agrees, asked each time (a file declined stays on the list as it was). The question says
    // what becomes of the bibs too.
    const auto losses = readSignBookLosses(m_da, *family, unit, &why);
    if (!losses) {
        note({QStringLiteral("报名表文件【") + file + QStringLiteral("】不能导入："), why}, MsgCritical);
        return refuse(invalid(list, index, QStringLiteral("成绩不能读取")));
    }
    settle(list);
    if (!losses->none()) {
        if (!confirmSignBookLosses(*losses, fate->lines))
            return declined(SignBookDeclinedReason);
    } else if (decideSignBookBibs(*fate) != TypedVerdict::Go) {
        // A bib worn goes, or passes to another name: asked naming each.
        return declined(SignBookBibsDeclinedReason);
    }
    return Checked{index, int(*group), unit, mark, *plan, losses->results, fate->lines};
}

SignBookOutcome SignBookImport::writeRow(SignBookList &list, const Checked &checked)
{
    const int index = checked.index;
    const QString file = list.rows().at(index).fileName;
    const SignBookFamily &family = m_families[checked.group];
    QString why;
    // 8-10: written as one.
    if (!m_nextAthID) {
        EntryStore store(m_da);
        m_nextAthID = store.nextAthleteId();
    }
    const auto begin = [&] {
        if (!m_inRun || m_run)
            return;
        m_settledAthID = m_nextAthID;
        m_settledTmpAthID = m_ctx.NextTmpAthID;
        // The run's changed pages stay in memory until the commit: written out earlier, each
        // write would first wait for the journal to reach the disk. So do the copies a file's
        // batch keeps to be undone alone (temporary files otherwise, one or more per file).
        // Settings only: one that cannot be changed leaves the run slower, never failed.
        const auto spill = importFirstValue(m_da, QStringLiteral("PRAGMA cache_spill"), {});
        m_spillWasOn = spill && spill->toLongLong() != 0;
        if (m_spillWasOn)
            queryRows(m_da, QStringLiteral("PRAGMA cache_spill=OFF"));
        const auto store = importFirstValue(m_da, QStringLiteral("PRAGMA temp_store"), {});
        m_tempStore = store ? std::optional<qint64>(store->toLongLong()) : std::nullopt;
        if (m_tempStore && *m_tempStore != 2)
            queryRows(m_da, QStringLiteral("PRAGMA temp_store=MEMORY"));
        m_run = std::make_unique<SqlBatch>(m_da);
        // Not begun: each file is then a transaction of its own, as outside a run.
        if (m_run->error().isValid())
            settle(list);
    };
    const auto failed = [&](const QString &reason) {
        settle(list);
        MsgBoxEx(msgLines({QStringLiteral("报名表文件【") + file + QStringLiteral("】导入失败，参赛单位未作改动！"), why}), MsgCritical,
                 MsgTitleNote);
        return invalid(list, index, reason);
    };
    begin();
    // Results typed since the question (a terminal's, during the run) go only with the
    // operator's word: read where the run holds the meet, so that none comes in before the write.
    const auto results = countSignBookResults(m_da, family, checked.unit, &why);
    if (!results)
        return failed(QStringLiteral("成绩不能读取"));
    if (*results > checked.agreedResults) {
        const auto losses = readSignBookLosses(m_da, family, checked.unit, &why);
        if (!losses)
            return failed(QStringLiteral("成绩不能读取"));
        settle(list);
        if (!confirmSignBookLosses(*losses, checked.fate))
            return SignBookOutcome::Declined;
        begin();
    }
    SignBookIds ids{m_nextAthID.value_or(1000000), m_ctx.NextTmpAthID, m_run && m_idsChecked};
    if (!writeSignBookPlan(m_da, family, checked.unit, checked.plan, checked.mark, ids, &why, {}, m_changeStandings))
        return failed(QStringLiteral("导入失败"));
    m_nextAthID = ids.nextAthID;
    m_ctx.NextTmpAthID = ids.nextTmpAthID;
    list.setImported(index);
    if (m_run) {
        m_unsettled.append(index);
        m_idsChecked = true;
    }
    return SignBookOutcome::Imported;
}

namespace {

// A file the run did not write: kept as it was (imported before), or declined at a question.
void countSignBookOutcome(SignBookRun &run, SignBookOutcome outcome, const QString &file, const QString &why)
{
    if (outcome == SignBookOutcome::Skipped) {
        ++run.skipped;
    } else if (outcome == SignBookOutcome::Declined) {
        run.declined << file;
        if (!why.isEmpty() && why != SignBookDeclinedReason)
            run.declinedWhy.insert(file, why);
    }
}

} // namespace

SignBookRun SignBookImport::ImportSignBooks(SignBookList &list, SignBookFilter filter, const std::function<void(int, int)> &step)
{
    const QList<int> rows = chosenRows(list, filter);
    SignBookRun run;
    m_inRun = true;
    m_regroupAnswers.clear();
    m_declinedWhy.clear();
    // Every file is checked and asked about first, with no change of the run held while a box
    // waits; then the files that passed are written in one run.
    QList<Checked> toWrite;
    const int steps = 2 * int(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        if (step)
            step(rows.at(i), i * 100 / steps);
        SignBookOutcome outcome = SignBookOutcome::Skipped;
        if (auto checked = checkRow(list, rows.at(i), &outcome))
            toWrite.append(std::move(*checked));
        else
            countSignBookOutcome(run, outcome, list.rows().at(rows.at(i)).fileName, m_declinedWhy.value(rows.at(i)));
    }
    QList<int> written;
    for (int i = 0; i < toWrite.size(); ++i) {
        if (step)
            step(toWrite.at(i).index, (int(rows.size()) + i) * 100 / steps);
        const SignBookOutcome outcome = writeRow(list, toWrite.at(i));
        if (outcome == SignBookOutcome::Imported)
            written << toWrite.at(i).index;
        countSignBookOutcome(run, outcome, list.rows().at(toWrite.at(i).index).fileName, m_declinedWhy.value(toWrite.at(i).index));
    }
    settle(list);
    m_inRun = false;
    // What stands after the last commit: a file whose commit failed is invalid again. A file
    // imported before and kept out this time stays marked imported, but this run imported it not.
    for (const int index : written)
        run.imported += list.rows().at(index).state == SignBookState::Imported ? 1 : 0;
    for (const int index : rows)
        run.refused += list.rows().at(index).state == SignBookState::Invalid ? 1 : 0;
    // Entries came in: the sign-up's deadline check counts this as the import after the
    // deadline, as it counts the online sign-up's.
    if (run.imported > 0 && !storeSignUpImportTime(m_da, m_now()))
        MsgBoxEx(msgLines({QStringLiteral("报名表的导入时间未能保存！"), m_da.lastError().text()}), MsgCritical, MsgTitleNote);
    if (step)
        step(-1, 100);
    return run;
}

QString signBookRunText(const SignBookRun &run)
{
    const QString why = QStringLiteral("未能导入的原因见列表的“备注”栏（选“无效”或“全部”）。");
    // The files kept at 特别提示 stay on the list as they were, so the box is where they are told.
    QStringList declined;
    if (!run.declined.isEmpty())
        declined << QStringLiteral("以下 %1 个报名表未导入（参赛单位未作改动）：").arg(run.declined.size()) + QStringLiteral("\r\n")
                        + typedBoxLines([&run] {
                              QStringList lines;
                              for (const QString &file : run.declined)
                                  lines << file + QStringLiteral("：") + run.declinedWhy.value(file, SignBookDeclinedReason);
                              return lines;
                          }());
    if (run.imported == 0 && run.refused == 0)
        return msgLines(QStringList{QStringLiteral("没有导入报名表。")} + declined);
    if (run.imported == 0)
        return msgLines(QStringList{QStringLiteral("选择的报名表均未能导入！")} + declined + QStringList{why});
    if (run.refused == 0)
        return msgLines(QStringList{QStringLiteral("选择的报名表导入完毕！")} + declined);
    return msgLines(QStringList{QStringLiteral("选择的报名表导入完毕！"),
                                QStringLiteral("导入 %1 个，%2 个未能导入。").arg(run.imported).arg(run.refused)}
                    + declined + QStringList{why});
}
