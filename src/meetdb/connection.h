// Connections to a meet database file. Every connection is opened here so that each one has
// its relations enforced (SQLite leaves foreign keys off unless a connection asks for them).
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <optional>

#include "core/jetfunctions.h"

// Opens (creating when missing) the SQLite file at path as the Qt SQL connection
// connectionName, with foreign keys on. Refuses a connection name already in use. On failure
// returns an invalid QSqlDatabase, removes the half-made connection and says why in *error.
QSqlDatabase openMeetConnection(const QString &path, const QString &connectionName, QString *error = nullptr);

// Closes the connection and removes it from Qt's list of connections. Every QSqlDatabase and
// QSqlQuery copy of it must be gone by then; this function holds none itself.
void closeMeetConnection(const QString &connectionName);

// The raw SQLite handle of an open connection: sqliteHandleOf() in core/jetfunctions.h.

// Whether the connection enforces foreign keys now; no value (and why in *error) when it
// cannot tell.
std::optional<bool> foreignKeysOn(const QSqlDatabase &db, QString *error = nullptr);
