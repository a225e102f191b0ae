// Building rounds and result rows for the ranking tests without a meet database: a round's
// settings as the round list writes them, rows as the heat store reads them, and the rows of
// a sheet written back as short texts to compare.
#pragma once
#include "results/heatsheet.h"

#include <QStringList>
#include <gtest/gtest.h>

struct TestRound {
    int eventID = 1101;       // 1101 men's 100 m; 1152 a field event; 1401 a combined total
    QString RF = QStringLiteral("##.##");
    QString event = QStringLiteral("100米");
    int gN = 1;
    int MC = 0;
    QString RQ;
    int CJ = 8;
    int roundID = 6;
    bool team = false;
    QString BM = QStringLiteral("0");
    double jfBS = 1;
    QString points = QStringLiteral("9、7、6、5、4、3、2、1");
};

inline RoundSettings testRoundSettings(const TestRound &t)
{
    const RoundKind kind = roundKindOf(t.eventID);
    const QString text = QStringList{QString::number(t.jfBS),
                                     (kind == RoundKind::Track ? QStringLiteral("@") : QStringLiteral("＠")) + t.RF,
                                     kind == RoundKind::Track ? QString::number(t.MC) : t.RQ,
                                     QString::number(t.CJ),
                                     t.team ? QStringLiteral("1") : QStringLiteral("0"),
                                     QStringLiteral("1"),
                                     QStringLiteral("1"),
                                     QString::number(t.gN),
                                     t.BM,
                                     t.points,
                                     QStringLiteral("0"),
                                     QStringLiteral("09:00")}
                             .join(QLatin1Char('|'));
    const std::optional<RoundSettings> s =
        RoundSettings::fromSettingsText(text, RoundKey{1, t.eventID, t.roundID}, t.event + QStringLiteral(" 决赛"));
    EXPECT_TRUE(s.has_value()) << text.toStdString();
    return s.value_or(RoundSettings());
}

// A row as read: athlete athID in heat sgID, lane LO.
struct TestRow {
    qint64 athID = 0;
    int sgID = 1;
    int LO = 0;
    QString result;
    QString Aff;
    QString name = QStringLiteral("甲");
    QString remark;
};

inline HeatRow testHeatRow(const TestRow &t)
{
    HeatRow r;
    r.athID = t.athID;
    r.sgID = t.sgID;
    r.LO = t.LO;
    r.result = t.result;
    r.Aff = t.Aff;
    r.name = t.name;
    r.remark = t.remark;
    r.mpos = 400000;
    return r;
}

inline HeatSheet testSheet(const TestRound &round, const QList<TestRow> &rows, int sgID = 1,
                           ListFilter filter = ListFilter::Unfinished, bool specialHandling = true)
{
    HeatSheet sheet(testRoundSettings(round), HeatView{sgID, filter}, specialHandling);
    for (const TestRow &r : rows)
        sheet.addStoredRow(testHeatRow(r));
    return sheet;
}

// The rows in their order, each "athID:pos/mpos/pp".
inline QStringList placesOf(const HeatSheet &sheet)
{
    QStringList out;
    for (const HeatRow &r : sheet.rows())
        out << QStringLiteral("%1:%2/%3/%4").arg(r.athID).arg(r.pos).arg(r.mpos).arg(r.pp);
    return out;
}
