// Catalogue events for the scoring-table tests: an individual or combined event with the
// columns the tab reads (kind, mask, standard tables, team flag, remark).
#pragma once
#include "support/fixturemeet.h"

struct ScoreEventRow {
    int evID;
    const char *sex;
    const char *name;
    const char *TF;
    const char *RF;
    int CSE = 0;
    const char *remark = "";
    int team = 0;
};

inline void addScoreEvents(FixtureMeet &meet, std::initializer_list<ScoreEventRow> events)
{
    QStringList statements;
    for (const ScoreEventRow &e : events)
        statements.append(QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, RF, sel, CSE, mltperson, bm, zdCS, remark)"
                                         " VALUES (%1, '%2', '%3', '%4', '%5', 1, %6, %7, 0, 0, '%8')")
                              .arg(e.evID)
                              .arg(QString::fromUtf8(e.sex), QString::fromUtf8(e.name), QString::fromUtf8(e.TF),
                                   QString::fromUtf8(e.RF))
                              .arg(e.CSE)
                              .arg(e.team)
                              .arg(QString::fromUtf8(e.remark)));
    meet.exec(statements);
}
