// Meet databases of older layouts, for tests of the upgrade steps. Each step's changes are
// written down here as data (what it added, which types it changed, what it took away); a
// database of the layout before a step is the current schema with the changes of that step and
// of every newer one taken back, newest first. A step whose changes are listed here can then be
// checked by running it on the layout before it and comparing with the layout at its stamp.
#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A column of an older layout: its table, name and the type it had then ("TEXT(50)", "SMALLINT").
struct OldLayoutColumn {
    QString table;
    QString column;
    QString jetType;
};

// A column whose default a step set, with the default it had before (SQL; empty = none).
struct OldLayoutDefault {
    QString table;
    QString column;
    QString defaultSql;
};

// What one step changed in the schema.
struct LayoutChange {
    qint64 stamp = 0;                      // the step's stamp
    QStringList addedTables;               // tables it created (children before their parents)
    QList<OldLayoutColumn> addedColumns;   // columns it added (jetType unused)
    QList<OldLayoutColumn> oldTypes;       // columns whose type, width or kind it changed
    QList<OldLayoutColumn> droppedColumns; // columns it removed, with the type they had
    QList<std::pair<QString, QStringList>> oldKeys; // tables whose primary key it replaced: old key
    QList<OldLayoutDefault> oldDefaults;   // columns whose default it set
    QStringList addedRelations;            // relations it made on tables that existed before
};

// The changes of the steps from 190102 on, newest first (olderlayout2019.cpp).
LayoutChange layoutChange20250219();
LayoutChange layoutChange20230910();
LayoutChange layoutChange20220109();
LayoutChange layoutChange20210302();
LayoutChange layoutChange20201016();
LayoutChange layoutChange190102();

// Every step's changes, newest first.
const QList<LayoutChange> &olderLayoutChanges();

// The stamp of the oldest layout the program opens (before every step).
constexpr qint64 kOldestLayoutStamp = 0;

// Creates in an empty database the schema of the layout at the stamp: every table of the current
// schema with the changes of the steps above the stamp taken back. No stamp row is written.
bool createLayoutAt(const QSqlDatabase &db, qint64 stamp, QString *error);
