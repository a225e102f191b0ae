// What the sign-up management window hands out once the entries came in: the entry
// confirmation forms (参赛确认表) that a team checks and signs, and three spreadsheets for the
// organisers (the registered teams as the window lists them, the accompanying staff, all entry
// information). Each is report markup converted and opened; the readers bind every value that
// comes from the grid, and the writer escapes every value it writes.
#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
class DocBridge;
class GridModel;
class MarkupWriter;
struct AppContext;

// ---- Entry confirmation forms ----

// One team of a main group.
struct ConfirmTeam {
    int gID = 0;
    int number = 0; // tID mod 1000, the same in every group of the family
    QString tName;
    QString leader;
    QString coacher;
    QString gName;
};

// One athlete of a team's family (a team entry has an empty name).
struct ConfirmAthlete {
    qint64 athID = 0;
    QString name;
    QString sex;
    QString gName; // the athlete's own group
    QString pt;    // photo kind and file: both or neither go on the row
    QString p;
    QString s;       // ID number
    QString aNo;     // registration number
    QString teacher; // ATeacher
    QStringList events; // in evID order
};

struct ConfirmForms {
    QList<ConfirmTeam> teams; // by tID
    // Athletes per family and team number (teamKey), each list by tID, sex and athID.
    QHash<qint64, QList<ConfirmAthlete>> athletes;
    static qint64 teamKey(int GgID, int number) { return qint64(GgID) * 1000 + number; }
    const QList<ConfirmAthlete> athletesOf(const ConfirmTeam &team) const { return athletes.value(teamKey(team.gID, team.number)); }
};

// One team chosen: its main group and team id.
struct ConfirmFilter {
    int gID = 0;
    int tID = 0;
};

// The team id of a main group's team by its name (bound), nullopt when there is none.
std::optional<int> findConfirmTeam(DataAccess &da, int gID, const QString &tName);
// The main groups' teams (all, or the one of the filter) with their families' athletes and
// their events. nullopt (and why) when the meet cannot be read.
std::optional<ConfirmForms> readConfirmForms(DataAccess &da, const std::optional<ConfirmFilter> &filter,
                                              QString *error = nullptr);
// The document: A4, one chapter per team that has athletes; none when no team has any.
void writeConfirmForms(MarkupWriter &out, const QString &meetName, const ConfirmForms &forms);

// OutPath/参赛确认表.DOCX, or for one team OutPath/参赛确认表—<its row text>.DOCX, the row text
// made one safe file name.
QString confirmFormsTarget(const AppContext &ctx, const QString &rowText = QString());

enum class SignExportOutcome {
    Nothing, // no data: nothing written (and, for one team, said so)
    Stopped, // the target held, the meet unreadable or the conversion failed (each said)
    Written,
};

// The window's state while a document is written: the hourglass and the window off, and back.
using SignExportBusy = std::function<void(bool busy)>;

// "导出全部Word报名表" (no filter) and "导出当前单位Word报名表": the forms written to their target and
// opened. A team without athletes says "本队无报名信息，可能未报名".
SignExportOutcome OutConfirmTable(AppContext &ctx, DocBridge &bridge, DataAccess &da, const std::optional<ConfirmFilter> &filter,
                                  const QString &rowText, const SignExportBusy &busy = {});

// ---- The current team's password card ----

// OutPath/密码表(网络报名)-<row text>.DOCX, the row text made one safe file name.
QString teamPasswordCardTarget(const AppContext &ctx, const QString &rowText);
// "导出当前单位密码表": one card of the J005 template for the row's team (rowText: group "＿"
// team) with its password, labelled "初始密码：" when it is the uniform initial password.
SignExportOutcome exportTeamPasswordCard(AppContext &ctx, DocBridge &bridge, const QString &rowText, const QString &password,
                                         const QDate &deadline, const QString &initialPassword, const SignExportBusy &busy = {});

// ---- Registered teams, from the window's grid as it is ----

struct GridSheet {
    QStringList widths;  // "1" for the number, then each column's
    QStringList headers; // "No", then the grid's header texts
    QList<QStringList> rows;
};

// Every visible column but skipColumn, widths in twips / 500 (wideColumn / 240), the header
// row's texts, and every data row, hidden ones included.
GridSheet gridSheet(const GridModel &grid, int skipColumn, int wideColumn);
// The sheet under a title (header, heading), numbered from 1.
void writeGridSheet(MarkupWriter &out, const QString &title, const GridSheet &sheet);

inline const QString RegisteredTeamsTitle = QStringLiteral("网络报名-参赛队一览表");
// "导出参赛队一览表": OutPath/网络报名-参赛队一览表.XLSX.
SignExportOutcome exportRegisteredTeams(AppContext &ctx, DocBridge &bridge, const GridSheet &sheet, const SignExportBusy &busy = {});

// ---- Accompanying staff ----

struct TeamStaffRow {
    QString group;
    QString team;
    QString job;
    QString name;
    QString phone;
};

// Every team's staff (tb_TeamLD) by team and entry order; nullopt (and why) when unreadable.
std::optional<QList<TeamStaffRow>> readTeamStaff(DataAccess &da, QString *error = nullptr);
void writeTeamStaff(MarkupWriter &out, const QList<TeamStaffRow> &rows);
inline const QString TeamStaffTitle = QStringLiteral("网络报名-参赛队之随队人员一览表");
// "导出全部Excel随队人员": nothing without staff, else OutPath/网络报名-参赛队之随队人员一览表.XLSX.
SignExportOutcome exportTeamStaff(AppContext &ctx, DocBridge &bridge, DataAccess &da, const SignExportBusy &busy = {});

// ---- All entry information ----

struct EntryInfoAthlete {
    QString group;
    QString team;
    QString s;
    QString sex;
    QString name;
    QString aNo;
    qint64 athID = 0;
    QString teacher;
    QStringList events; // with "(place)" after a medal event where medal teachers are shown
    bool medal = false; // a final place 1 to 3 with a result
};

struct EntryInfo {
    bool idNumbers = false;
    bool regNumbers = false;
    bool teachers = false;
    bool medalTeachers = false; // teachers entered and some final place 1 to 3 with a result
    int eventColumns = 0;       // the largest entry count of any athlete
    QList<EntryInfoAthlete> athletes; // by group, team and athID; athletes only, no team entries
};

// nullopt (and why) when the meet cannot be read.
std::optional<EntryInfo> readEntryInfo(DataAccess &da, QString *error = nullptr);
// The sheet: its optional columns as the info says; the bib as the meet's bib width gives it.
void writeEntryInfo(MarkupWriter &out, const QString &meetName, int bibDigits, const EntryInfo &info);
// OutPath/报名信息—<meet>.XLSX.
QString entryInfoTarget(const AppContext &ctx);
// "导出全部Excel报名信息": nothing without athletes.
SignExportOutcome exportEntryInfo(AppContext &ctx, DocBridge &bridge, DataAccess &da, const SignExportBusy &busy = {});
