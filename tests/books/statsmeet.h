// A small meet for the statistics: groups, events, teams, athletes and scored results written
// straight into the tables the team totals read, combined teams, and the statistics pass on it;
// the tables filled from it read back as text lines.
//
// totalsMeet() is the meet of the totals tables:
//   甲组 (1) with its sub-group 甲组A (2), and 乙组 (3); events 男子 100米, 女子 100米 and
//   男子 实心球' (a quote in the name); three points off per unexplained no-show.
//   甲组: 东城 (men 9 and 7, a woman 9; its 甲组A row a man 9), 西城 (a man 6), O'Brien (实心球'
//   8; its 甲组A row a no-show), 北城 (a base score of 4 and nothing else), 南城 (a no-show only).
//   乙组: 东城 (a man 5, a woman 3).
// medalMeet() is the meet of the medal tables and the combined teams: 丙组 (4) with T1 and T2
//   (second and third place each), T3 (fourth, twentieth and twenty-second), T4 (a no-show) and
//   T5 (nothing); statistics group 联队 (1): X = {T1}, Y = {T2}, Z = {T3}, W = {}, V = {T4}.
#pragma once
#include "books/statsengine.h"
#include "platform/gridmodel.h"
#include "support/fixturemeet.h"

#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

class StatsMeet {
public:
    StatsMeet() = default;

    void group(int gID, const QString &name, int GgID = -1) { meet.addGroup(gID, name, GgID); }
    int event(int evID, const QString &sex, const QString &name) { return meet.addCatalogueEvent(evID, sex, name); }
    // The group holds the event (selected).
    void holds(int gID, int eventID)
    {
        meet.addGroupEvent(gID, eventID);
        meet.addRound(gID, eventID, 1);
        m_rounds.insert(gID * 10000 + eventID);
    }
    int team(int gID, int number, const QString &name) { return meet.addTeam(gID, number, name); }
    void athlete(qint64 athID, int tID, const QString &sex) { meet.addAthlete(athID, tID, QStringLiteral("选手%1").arg(athID), sex); }
    // A result of the final (round 1) with its points and overall place; a no-show says "DNC".
    void result(int gID, int eventID, qint64 athID, double score, int mpos, const QString &remark = QString())
    {
        if (!m_rounds.contains(gID * 10000 + eventID))
            holds(gID, eventID);
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, mpos, score, remark)"
                                  " VALUES (%1, %2, 1, %3, 1, %4, %5, '%6')")
                       .arg(gID).arg(eventID).arg(athID).arg(mpos).arg(score, 0, 'g', 17).arg(remark)});
    }
    void noShow(int gID, int eventID, qint64 athID) { result(gID, eventID, athID, 0, 800000 + int(athID % 1000), QStringLiteral("DNC")); }
    void deduct(int points)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('扣分', 'Deduct', '%1')").arg(points)});
    }
    void base(int tID, double deScore)
    {
        meet.exec({QStringLiteral("UPDATE tb_Team SET deScore = %1 WHERE tID = %2").arg(deScore).arg(tID)});
    }
    void combinedGroup(int cgID, const QString &name)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_ComGroup (cgID, cgName) VALUES (%1, '%2')").arg(cgID).arg(name)});
    }
    void combinedTeam(int cgID, int ctID, const QString &name, const QList<int> &members)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_ComGTeam (cgID, ctID, ctName) VALUES (%1, %2, '%3')").arg(cgID).arg(ctID).arg(name)});
        for (const int tID : members)
            meet.exec({QStringLiteral("INSERT INTO tb_ComGTeams (cgID, ctID, tID) VALUES (%1, %2, %3)").arg(cgID).arg(ctID).arg(tID)});
    }

    // The pass; a failure fails the test.
    bool run(bool includeBase = true)
    {
        QString error;
        const bool ok = engine.run(includeBase, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    // A group of the pass's list; an empty one (and a failure) when it is not listed.
    StatGroup listed(int id, bool combined = false) const
    {
        for (const StatGroup &g : engine.groups())
            if (g.id == id && g.combined == combined)
                return g;
        ADD_FAILURE() << "group " << id << " is not listed";
        return {};
    }

    FixtureMeet meet;
    StatsEngine engine{meet.da()};

private:
    QSet<int> m_rounds;
};

// The meet of the totals tables (above).
inline void totalsMeet(StatsMeet &m)
{
    m.group(1, QStringLiteral("甲组"));
    m.group(2, QStringLiteral("甲组A"), 1);
    m.group(3, QStringLiteral("乙组"));
    const int men100 = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int women100 = m.event(201, QStringLiteral("女子"), QStringLiteral("100米"));
    const int ball = m.event(160, QStringLiteral("男子"), QStringLiteral("实心球'"));
    m.holds(1, men100);
    m.holds(1, women100);
    m.holds(1, ball);
    m.holds(2, men100);
    m.holds(3, men100);
    m.holds(3, women100);
    const int east = m.team(1, 1, QStringLiteral("东城"));
    const int obrien = m.team(1, 2, QStringLiteral("O'Brien"));
    const int west = m.team(1, 3, QStringLiteral("西城"));
    const int north = m.team(1, 4, QStringLiteral("北城"));
    const int south = m.team(1, 5, QStringLiteral("南城"));
    const int eastA = m.team(2, 1, QStringLiteral("东城"));
    const int obrienA = m.team(2, 2, QStringLiteral("O'Brien"));
    const int eastB = m.team(3, 1, QStringLiteral("东城"));
    m.deduct(3);
    m.base(north, 4);
    m.athlete(101, east, QStringLiteral("男"));
    m.athlete(102, east, QStringLiteral("男"));
    m.athlete(103, east, QStringLiteral("女"));
    m.athlete(104, obrien, QStringLiteral("男"));
    m.athlete(105, west, QStringLiteral("男"));
    m.athlete(106, south, QStringLiteral("男"));
    m.athlete(201, eastA, QStringLiteral("男"));
    m.athlete(202, obrienA, QStringLiteral("男"));
    m.athlete(301, eastB, QStringLiteral("男"));
    m.athlete(302, eastB, QStringLiteral("女"));
    // The lower points first: the cell shows them highest first all the same.
    m.result(1, men100, 102, 7, 2);
    m.result(1, men100, 101, 9, 1);
    m.result(1, men100, 105, 6, 3);
    m.result(1, women100, 103, 9, 1);
    m.result(1, ball, 104, 8, 1);
    m.noShow(1, men100, 106);
    m.result(2, men100, 201, 9, 1);
    m.noShow(2, men100, 202);
    m.result(3, men100, 301, 5, 1);
    m.result(3, women100, 302, 3, 2);
}

// The meet of the medal tables and the combined teams (above).
inline void medalMeet(StatsMeet &m)
{
    m.group(4, QStringLiteral("丙组"));
    const int run = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int jump = m.event(152, QStringLiteral("男子"), QStringLiteral("跳远"));
    QList<int> t;
    for (int n = 1; n <= 5; ++n) {
        t << m.team(4, n, QStringLiteral("T%1").arg(n));
        m.athlete(400 + n, t.last(), QStringLiteral("男"));
        m.athlete(410 + n, t.last(), QStringLiteral("男"));
    }
    m.deduct(3);
    m.result(4, run, 401, 7, 2);
    m.result(4, jump, 411, 6, 3);
    m.result(4, jump, 402, 7, 2);
    m.result(4, run, 412, 6, 3);
    m.result(4, run, 403, 5, 4);
    m.result(4, jump, 413, 1, 20);
    m.result(4, jump, 403, 1, 22);
    m.noShow(4, run, 404);
    m.combinedGroup(1, QStringLiteral("联队"));
    m.combinedTeam(1, 1, QStringLiteral("X"), {t[0]});
    m.combinedTeam(1, 2, QStringLiteral("Y"), {t[1]});
    m.combinedTeam(1, 3, QStringLiteral("Z"), {t[2]});
    m.combinedTeam(1, 4, QStringLiteral("W"), {});
    m.combinedTeam(1, 5, QStringLiteral("V"), {t[3]});
}

// The grid as lines: each row's cells joined by "|", a line break inside a cell written "/".
inline QStringList gridLines(const GridModel &grid)
{
    QStringList lines;
    for (int r = 0; r < grid.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.cols(); ++c)
            cells << QString(grid.text(r, c)).replace(QStringLiteral("\r\n"), QStringLiteral("/"));
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}
