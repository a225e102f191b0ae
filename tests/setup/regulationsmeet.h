// A small meet for the regulations tests: the settings rows the regulations window keeps, a
// 3-day meet (units 1 to 6 with their times, day rows with schedule lines), two groups, rounds
// scheduled in units 2, 5 and 6, and two teams with athletes, entries, results, relay legs and
// officials. snapshot() reads every table the window or the reset may change.
#pragma once
#include "support/fixturemeet.h"

#include <QStringList>

inline void buildRegulationsMeet(FixtureMeet &meet, bool withAthletes = true)
{
    meet.exec({
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('规程', 'GameName', '春季运动会')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('地点', 'Place', '体育场')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateS', '2027-05-12')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateE', '2027-05-14')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('', 'DateBM', '2027-05-01')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('BmLimit', 'BmLimit', '1,1,1,0,0')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('扣分', 'Deduct', '3')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '3|7|1', '4,x')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('名次记分', '0、6、1、3、7', '7、5、4、3、2、1')"),
        QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('TMaID', 'TMaID', '-7')"),
    });
    for (int unit = 1; unit <= 6; ++unit)
        meet.exec({QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, rQ, gcTime, gcTimeF)"
                                  " VALUES (%1, 'old', 'old', 'old', 'old', '0%1:00', '0%1:30')")
                       .arg(unit)});
    for (int id = 0; id <= 7; ++id)
        meet.exec({QStringLiteral("INSERT INTO tb_wr (ID, NameDate) VALUES (%1, 'day%1')").arg(id),
                   QStringLiteral("INSERT INTO tb_wrd (ID, p, sDet) VALUES (%1, 1, 'line%1')").arg(id)});

    meet.addGroup(1, QStringLiteral("甲组"));
    meet.addGroup(2, QStringLiteral("乙组"));
    meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1'")});
    const int run100 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
    const int run200 = meet.addCatalogueEvent(103, QStringLiteral("男子"), QStringLiteral("200米"));
    for (int g = 1; g <= 2; ++g) {
        meet.addGroupEvent(g, run100);
        meet.addGroupEvent(g, run200);
    }
    meet.addRound(1, run100, 0, 2, 2, QStringLiteral("Y"));
    meet.addRound(1, run200, 0, 1, 5, QStringLiteral("Y"));
    meet.addRound(2, run100, 0, 1, 6, QStringLiteral("Y"));
    meet.addHeat(1, run100, 0, 1);
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = '4'")});

    const int east = meet.addTeam(1, 1, QStringLiteral("东中"));
    const int west = meet.addTeam(1, 2, QStringLiteral("西中"));
    meet.exec({QStringLiteral("UPDATE tb_Team SET TZ = '王', Leader = '李', coacher = '赵', ostMD5 = 'abc',"
                              " sUser = 'u', sPassword = 'pw'"),
               QStringLiteral("INSERT INTO tb_TeamLD (tID, pID, pName) VALUES (%1, 1, '张')").arg(east),
               QStringLiteral("INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (%1, '钱', 1)").arg(west)});
    if (!withAthletes)
        return;
    meet.addAthlete(101, east, QStringLiteral("甲"));
    meet.addAthlete(102, west, QStringLiteral("乙"));
    meet.addAthlete(-1, east, QStringLiteral("接力"));
    meet.addEntry(101, 1, run100);
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID) VALUES (1, %1, 0, 101, 1)").arg(run100),
               QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc) VALUES (1, %1, 0, %2, 101, 1)")
                   .arg(run100)
                   .arg(east)});
}

// Every row of the tables the regulations window and the reset write, table by table.
inline QStringList regulationsSnapshot(FixtureMeet &meet)
{
    QStringList all;
    for (const char *table : {"tb_sys", "tb_GC", "tb_ER", "tb_wr", "tb_wrd", "tb_Group", "tb_SG", "tb_Team",
                              "tb_TeamLD", "tb_ExCoach", "tb_Ath", "tb_Sign", "tb_Result", "tb_BC"}) {
        const QString name = QString::fromUtf8(table);
        all << name;
        QStringList rows = meet.rows(QStringLiteral("SELECT * FROM %1").arg(name));
        rows.sort();
        all << rows;
    }
    return all;
}

// Makes every write to a table fail.
inline void refuseRegulationsWrites(FixtureMeet &meet, const QString &table)
{
    for (const char *op : {"INSERT", "UPDATE", "DELETE"})
        meet.exec({QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .arg(table, QString::fromUtf8(op))});
}

// Lets every statement of a save succeed and its commit fail: a write to the settings rows
// leaves a reference that no group answers, which the database checks only at the commit.
inline void failRegulationsCommit(FixtureMeet &meet)
{
    meet.exec({QStringLiteral("CREATE TABLE commit_guard (gID INTEGER REFERENCES tb_Group (gID) DEFERRABLE INITIALLY DEFERRED)"),
               QStringLiteral("CREATE TRIGGER guard_commit AFTER UPDATE ON tb_sys BEGIN INSERT INTO commit_guard VALUES (99); END")});
}
