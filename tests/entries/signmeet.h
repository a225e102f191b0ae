// A small meet for the entry form's logic: the family 甲组 (main group) with its sub-group
// 甲组A, and the units 一  中 and 二  中 in both.
//   甲组: men's 4×100 m for two teams ("2-4": columns A队 and B队, members entered on the men's
//         rows), women's 4×100 m for one team;
//   甲组A: men's 100 m and long jump, women's 100 m; the men's 200 m is not held.
// The grid (SignSheet::chooseGroup(1)):
//   男子 (team row) · 女子 (team row) · 甲组A 男子 (new-athlete row) · 甲组A 女子 (new-athlete row)
#pragma once
#include "core/appcontext.h"
#include "entries/signsheet.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

struct SignMeet {
    FixtureMeet meet;
    AppContext ctx;
    SignSheet sheet{meet.da(), ctx};
    int unit1Main = 0; // 一  中 in 甲组
    int unit1Sub = 0;  // 一  中 in 甲组A
    int unit2Main = 0;
    int unit2Sub = 0;

    SignMeet()
    {
        ctx.NextTmpAthID = -1;
        sheet.setClock([] { return QDate(2024, 6, 1); });
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.exec({QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES "
                                  "(101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0), "
                                  "(151, '男子', '跳远', '田赛', 0), (102, '男子', '200米', '径赛', 0), "
                                  "(111, '男子', '4×100米', '径赛', 1), (211, '女子', '4×100米', '径赛', 1)"),
                   QStringLiteral("INSERT INTO tb_JBevent (eventID, agID, evID, sel) SELECT 1000 + evID, 1, evID, 1 FROM tb_evID"),
                   QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES "
                                  "(1, 1111, 1, 0, '2-4'), (1, 1211, 1, 0, ''), "
                                  "(2, 1101, 1, 0, ''), (2, 1201, 1, 0, ''), (2, 1151, 1, 0, ''), (2, 1102, 0, 0, '')")});
        unit1Main = meet.addTeam(1, 1, QStringLiteral("一  中"));
        unit1Sub = meet.addTeam(2, 1, QStringLiteral("一  中"));
        unit2Main = meet.addTeam(1, 2, QStringLiteral("二  中"));
        unit2Sub = meet.addTeam(2, 2, QStringLiteral("二  中"));
        QString error;
        EXPECT_TRUE(sheet.chooseGroup(1, SignGridMode::Entry, &error)) << error.toStdString();
    }

    GridModel &grid() { return sheet.grid(); }
    SignGrid signGrid() { return sheet.signGrid(); }

    // The first row of a block of that kind, -1 when there is none.
    int rowOf(const QString &label, SignRowKind kind)
    {
        for (int r = grid().fixedRows(); r < grid().rows(); ++r)
            if (signGrid().blockLabel(r) == label && signGrid().rowKind(r) == kind)
                return r;
        return -1;
    }
    // The row of an athlete by its name, -1 when it is not shown.
    int rowNamed(const QString &name)
    {
        return grid().findRow(name, SignCol::Name);
    }
    // The event column with that header (line breaks as "/").
    int colOf(const QString &header)
    {
        for (int c = SignCol::FirstEvent; c < grid().cols(); ++c)
            if (QString(grid().text(0, c)).replace(QStringLiteral("\r\n"), QStringLiteral("/")) == header)
                return c;
        ADD_FAILURE() << "no column " << header.toStdString();
        return -1;
    }
    int count(const QString &table, const QString &where = QString()) { return meet.count(table, where); }
};

// The labels of the blocks of SignMeet.
inline const QString SignMenTeams = QStringLiteral("男子");
inline const QString SignWomenTeams = QStringLiteral("女子");
inline const QString SignMenA = QStringLiteral("甲组A\r\n男子");
inline const QString SignWomenA = QStringLiteral("甲组A\r\n女子");
