// Publishing a round's heats and lanes to the meet's web service: the texts of the request
// (its extra account field and its body) and what the window does with the service's answers.
// The window sends them through its own HTTP client.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// The request that carries heats and lanes ("s/App_UpInfo.asp", code 4, 15 s).
inline constexpr int kHeatUploadCode = 4;
inline constexpr int kHeatUploadTimeoutMs = 15000;
QString heatUploadScript();

// One start-list row as the service receives it.
struct HeatUploadRow {
    QString sgID;
    QString LO;
    QString athID;
    QString tID;
    QString name;  // empty for a relay team
    QString eTeam; // the team letter of a relay team
    QString tName;
    QString Aff;   // the attempts carried from the qualification round
};

// A value as it goes into the texts: the field ("↑") and record ("↓") separators taken out, so
// that a name holding one can never split a record.
QString heatUploadValue(const QString &value);
// One record per row, fields joined by "↑", each record ended by "↓"; Aff only with carry.
QString heatUploadBody(const QList<HeatUploadRow> &rows, bool carry);
// group↓event↓round↓heats↓following↓sex↓ and "1" with carry.
QString heatUploadUpa(const RoundKey &round, int heatCount, bool followingRound, const QString &sex, bool carry);
// The round's start-list rows in the order the database returns them; nullopt when the read
// failed.
std::optional<QList<HeatUploadRow>> readHeatUploadRows(DataAccess &da, const RoundKey &round, QString *error = nullptr);

// The window's upload state: due, under way for the wizard, and the failed attempts.
struct HeatUploadState {
    bool pending = false;
    bool inProgress = false;
    int failures = 0;

    // The service's answer: only code 4 counts; returns the text to show ("" none: the wizard's
    // own upload is answered silently, and other codes are not this upload's).
    QString answered(int code, const QString &msg);
    // A failed request: counted, no longer under way.
    void failed();
};

// The two boxes of a failed upload.
QString heatUploadFailureText(const QString &msg);
QString heatUploadRetryText();
