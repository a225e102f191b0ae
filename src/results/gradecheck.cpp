#include "results/gradecheck.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "results/resulttext.h"
#include "setup/grades.h"

#include <array>
#include <cmath>

namespace {

const QString kElectronicTiming = QStringLiteral("电计");

using GradeThresholds = std::array<QString, GradeCount>;

} // namespace

std::optional<QList<GradeEntry>> LoadGrades(DataAccess &da, int gID, int evID, QString *error)
{
    const auto judged = da.OpenRs(QStringLiteral("SELECT djID, DJcode, DJadds, djRemark FROM tb_DJscore"
                                                 " WHERE sel = 1 AND gID = :g ORDER BY djID, DJadds DESC"),
                                  {}, {}, {{QStringLiteral("g"), gID}});
    const auto standards = da.OpenRs(QStringLiteral("SELECT * FROM tb_evDJ WHERE evID = :ev"
                                                    " AND IFNULL(Mode, '') <> '手计' ORDER BY Mode"),
                                     {}, {}, {{QStringLiteral("ev"), evID}});
    if (!judged || !standards) {
        failWith(error, QStringLiteral("读取技术等级：") + da.lastError().text());
        return std::nullopt;
    }

    // The event's standards: the custom row, and one timing row for the standard grades,
    // the electronic one when there is one.
    std::optional<GradeThresholds> timed;
    bool timedElectronic = false;
    std::optional<GradeThresholds> custom;
    for (; !standards->Eof(); standards->MoveNext()) {
        GradeThresholds t;
        for (int i = 0; i < GradeCount; ++i)
            t[i] = standards->text(thresholdColumn(i)).trimmed();
        const QString mode = standards->text(QStringLiteral("Mode"));
        if (mode == CustomGradeMode) {
            custom = t;
        } else if (!timed || (!timedElectronic && mode == kElectronicTiming)) {
            timed = t;
            timedElectronic = mode == kElectronicTiming;
        }
    }

    QList<GradeEntry> grades;
    for (; !judged->Eof(); judged->MoveNext()) {
        const int djID = judged->value(0).toInt();
        QString threshold;
        if (djID >= 1 && djID <= GradeCount && timed)
            threshold = (*timed)[djID - 1];
        else if (djID >= FirstCustomGrade && djID < FirstCustomGrade + GradeCount && custom)
            threshold = (*custom)[djID - FirstCustomGrade];
        if (threshold.isEmpty())
            continue;
        grades.append({djID, judged->text(1).trimmed(), threshold, judged->value(2).toDouble(), judged->text(3)});
    }
    return grades;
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
    return roundText.contains(QStringLiteral("100米")) || roundText.contains(QStringLiteral("200米"))
           || roundText.contains(QStringLiteral("110米栏"));
}

bool windTooStrong(const QString &WH)
{
    const std::optional<double> wind = readWind(WH);
    // In tenths, as the wind is written: +2.0 is allowed, +2.1 is not.
    return wind && std::lround(*wind * 10) > 20;
}

QList<qint64> CheckGrade(HeatSheet &sheet, const QList<GradeEntry> &grades, bool windRule, RowPick pick)
{
    const RoundSettings &round = sheet.round();
    QList<qint64> changed;
    for (HeatRow &r : sheet.rows()) {
        if (!pick.covers(r))
            continue;
        QString grade;
        const bool windless = !(windRule && round.ascending() && windTooStrong(sheet.heightPlan(r.sgID)));
        if (!grades.isEmpty() && r.hasResult() && windless) {
            for (const GradeEntry &g : grades) {
                // A threshold that is no result of the mask ("00.00") is reached by nothing.
                if (!round.isCombinedTotal() && round.mask().isEmpty(g.threshold))
                    continue;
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
