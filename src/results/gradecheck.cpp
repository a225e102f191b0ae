/*
 * Works out which technical grade each result of a heat sheet reaches and stores the grade's code
 * in the row. The grades a group judges come from tb_DJscore and their thresholds from tb_evDJ;
 * gradesOf joins the two into one ordered list. LoadGrades queries both tables for one group and
 * event, while GradeBook reads them whole once and joins on request. CheckGrade takes the first
 * grade in the list that a result reaches, so the order set by the queries decides the outcome.
 */
#include "results/gradecheck.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "results/resulttext.h"
#include "setup/grades.h"

#include <array>
#include <cmath>

namespace {

const QString kElectronicTiming = QStringLiteral("电计");

} // namespace

namespace {

// The grades a group judges from the selected rows of tb_DJscore (djID, DJcode, DJadds,
// djRemark, in djID order and the larger bonus first) and the event's standards (rows of
// tb_evDJ other than hand timing, in Mode order).
QList<GradeEntry> gradesOf(const QList<GradeEntry> &judged, const QList<std::pair<QString, QStringList>> &standards)
{
    // The event's standards: the custom row, and one timing row for the standard grades,
    // the electronic one when there is one.
    std::optional<QStringList> timed;
    bool timedElectronic = false;
    std::optional<QStringList> custom;
    // The first row that is not custom is taken, and an electronic one may replace it once. After
    // that timedElectronic blocks further changes, so the result does not depend on where the
    // electronic row stands.
    for (const auto &[mode, t] : standards) {
        if (mode == CustomGradeMode) {
            custom = t;
        } else if (!timed || (!timedElectronic && mode == kElectronicTiming)) {
            timed = t;
            timedElectronic = mode == kElectronicTiming;
        }
    }

    QList<GradeEntry> grades;
    for (GradeEntry g : judged) {
        // Grade ids count from 1 and columns from 0, so djID 3 reads element 2; custom ids count
        // from FirstCustomGrade in the same way. The indexing relies on gradeStandardOf supplying
        // GradeCount texts.
        if (g.djID >= 1 && g.djID <= GradeCount && timed)
            g.threshold = (*timed)[g.djID - 1];
        else if (g.djID >= FirstCustomGrade && g.djID < FirstCustomGrade + GradeCount && custom)
            g.threshold = (*custom)[g.djID - FirstCustomGrade];
        // A grade without a threshold for this event is dropped here, so CheckGrade never compares
        // a result with an empty text.
        if (!g.threshold.isEmpty())
            grades.append(g);
    }
    return grades;
}

// The threshold stays empty at this point because it depends on the event; gradesOf fills it in.
GradeEntry judgedGradeOf(const Recordset &rs)
{
    return {rs.value(QStringLiteral("djID")).toInt(), rs.text(QStringLiteral("DJcode")).trimmed(), QString(),
            rs.value(QStringLiteral("DJadds")).toDouble(), rs.text(QStringLiteral("djRemark"))};
}

// Blank columns are kept as empty texts, so that a position in the list always means the same
// grade.
std::pair<QString, QStringList> gradeStandardOf(const Recordset &rs)
{
    QStringList t;
    for (int i = 0; i < GradeCount; ++i)
        t << rs.text(thresholdColumn(i)).trimmed();
    return {rs.text(QStringLiteral("Mode")), t};
}

const QString kGradesJudged = QStringLiteral("SELECT gID, djID, DJcode, DJadds, djRemark FROM tb_DJscore WHERE sel = 1");
// IFNULL keeps rows whose Mode is null, which a plain <> would drop. Both query texts end inside a
// WHERE clause, so callers can add AND or ORDER BY.
const QString kGradeStandards = QStringLiteral("SELECT * FROM tb_evDJ WHERE IFNULL(Mode, '') <> '手计'");

} // namespace

std::optional<QList<GradeEntry>> LoadGrades(DataAccess &da, int gID, int evID, QString *error)
{
    const auto judged = da.OpenRs(kGradesJudged + QStringLiteral(" AND gID = :g ORDER BY djID, DJadds DESC"), {}, {},
                                  {{QStringLiteral("g"), gID}});
    const auto standards = da.OpenRs(kGradeStandards + QStringLiteral(" AND evID = :ev ORDER BY Mode"), {}, {},
                                     {{QStringLiteral("ev"), evID}});
    if (!judged || !standards) {
        failWith(error, QStringLiteral("读取技术等级：") + da.lastError().text());
        return std::nullopt;
    }
    QList<GradeEntry> groupGrades;
    for (; !judged->Eof(); judged->MoveNext())
        groupGrades.append(judgedGradeOf(*judged));
    QList<std::pair<QString, QStringList>> eventStandards;
    for (; !standards->Eof(); standards->MoveNext())
        eventStandards.append(gradeStandardOf(*standards));
    return gradesOf(groupGrades, eventStandards);
}

// Holds the tables as they were when read; later changes to them need a new book.
std::optional<GradeBook> GradeBook::read(DataAccess &da, QString *error)
{
    const auto judged = da.OpenRs(kGradesJudged + QStringLiteral(" ORDER BY gID, djID, DJadds DESC"));
    const auto standards = da.OpenRs(kGradeStandards + QStringLiteral(" ORDER BY evID, Mode"));
    if (!judged || !standards) {
        failWith(error, QStringLiteral("读取技术等级：") + da.lastError().text());
        return std::nullopt;
    }
    GradeBook book;
    for (; !judged->Eof(); judged->MoveNext())
        book.m_judged[judged->value(QStringLiteral("gID")).toInt()].append(judgedGradeOf(*judged));
    for (; !standards->Eof(); standards->MoveNext())
        book.m_standards[standards->value(QStringLiteral("evID")).toInt()].append(gradeStandardOf(*standards));
    return book;
}

// An unknown group or event yields an empty list, not an error.
QList<GradeEntry> GradeBook::grades(int gID, int evID) const
{
    return gradesOf(m_judged.value(gID), m_standards.value(evID));
}

QString gradeDropDown(const QList<GradeEntry> &grades)
{
    QList<QPair<QString, QString>> items;
    for (const GradeEntry &g : grades)
        items.append({g.code, g.remark});
    return markDropDown(QStringLiteral("取消达等级"), items);
}

QStringList gradeViewerLines(const QList<GradeEntry> &grades)
{
    QStringList lines{QStringLiteral("--等级--")};
    for (const GradeEntry &g : grades)
        lines << QStringLiteral("%1    %2(%3)").arg(g.threshold, g.remark, g.code);
    return lines;
}

bool windRuleApplies(const RoundSettings &round, const QString &roundText)
{
    if (round.mltperson || round.kind != RoundKind::Track)
        return false;
    // The hurdles need their own test, since 110米栏 contains neither of the other two texts.
    return roundText.contains(QStringLiteral("100米")) || roundText.contains(QStringLiteral("200米"))
           || roundText.contains(QStringLiteral("110米栏"));
}

// A wind that cannot be read counts as not too strong, so it does not withhold a grade.
bool windTooStrong(const QString &WH)
{
    const std::optional<double> wind = readWind(WH);
    // In tenths, as the wind is written: +2.0 is allowed, +2.1 is not.
    return wind && std::lround(*wind * 10) > 20;
}

// Recomputes the grade of each row that pick covers, and clears it when nothing is reached.
// Returns the ids of the rows that really changed; rows outside pick keep their grade.
QList<qint64> CheckGrade(HeatSheet &sheet, const QList<GradeEntry> &grades, bool windRule, RowPick pick)
{
    const RoundSettings &round = sheet.round();
    QList<qint64> changed;
    for (HeatRow &r : sheet.rows()) {
        if (!pick.covers(r))
            continue;
        QString grade;
        // The wind is taken from the row's own heat, so in a sheet of several heats only the rows
        // of the windy one lose their grades.
        const bool windless = !(windRule && round.ascending() && windTooStrong(sheet.heightPlan(r.sgID)));
        if (!grades.isEmpty() && r.hasResult() && windless) {
            for (const GradeEntry &g : grades) {
                // A threshold that is no result of the mask ("00.00") is reached by nothing.
                if (!round.isCombinedTotal() && round.mask().isEmpty(g.threshold))
                    continue;
                // Zero or less means at least as good as the threshold, so equalling it is enough.
                // The search ends at the first match, so an easier grade placed earlier in the
                // list would hide a harder one.
                if (round.compareResults(r.result, g.threshold) <= 0) {
                    grade = g.code;
                    break;
                }
            }
        }
        if (grade != r.isDJ) {
            r.isDJ = grade;
            changed << r.athID;
        }
    }
    return changed;
}
