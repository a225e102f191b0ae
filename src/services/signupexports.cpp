/*
 * Turns sign-up data into documents under ctx.OutPath: confirmation forms and the password card as
 * .DOCX, registered teams, accompanying staff and entry information as .XLSX. The exports that
 * need the database first read it into plain structs, and a writer function then puts those
 * structs on a MarkupWriter as markup. makeSignExport runs that writer through the DocBridge,
 * between the calls that set and clear the window's busy state. Reading comes before the busy
 * state, so an unreadable table ends in a box and Stopped, and an empty result in Nothing, without
 * a document being begun. The three spreadsheets share one root, one header routine and one
 * numbered line routine, which must agree on the number of columns.
 */
#include "services/signupexports.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/preparedrows.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "platform/gridmodel.h"
#include "services/passworddocs.h"


namespace {

const QString kSignExportSheetMargins = QStringLiteral("2,2,2.5,2,1.2,1.2");

// The spreadsheets' root: A4 landscape, the title as header and heading.
void beginSignExportSheet(MarkupWriter &out, const QString &title)
{
    // The root has to be opened before any element is written, so each spreadsheet writer calls
    // this first, then signExportColumns, then signExportLine for its rows.
    out.beginDocument({{QStringLiteral("pT"), QStringLiteral("A4")}, {QStringLiteral("pM"), kSignExportSheetMargins},
                       {QStringLiteral("or"), QStringLiteral("1")}});
    out.element(QStringLiteral("hf"), {}, MarkText(title).marked());
    out.element(QStringLiteral("M"), {}, MarkText(title).marked());
}

// Widths, types (the number "d", the rest "s") and the header row.
void signExportColumns(MarkupWriter &out, const QStringList &widths, const QStringList &headers)
{
    // The number of widths is not checked against the headers here, so a caller has to pass lists
    // of equal length, the running number's column included.
    out.element(QStringLiteral("w"), {}, widths.join(QLatin1Char('|')));
    // The types are counted from the headers, so they follow when optional columns come and go.
    // Six headers, as for the staff list, give "d|s|s|s|s|s"; identity and phone numbers therefore
    // go out under "s" like names, and only the running number is "d".
    QStringList types{QStringLiteral("d")};
    for (qsizetype i = 1; i < headers.size(); ++i)
        types << QStringLiteral("s");
    out.element(QStringLiteral("t"), {}, types.join(QLatin1Char('|')));
    QList<MarkupCell> head;
    for (const QString &h : headers)
        head << MarkupCell(h);
    out.element(QStringLiteral("H"), {}, markupRow(head));
}

// The running number is put in front here, so cells must be one shorter than the headers given to
// signExportColumns. A missing cell would shift the later ones under the wrong heading, which is
// why the writers give an empty string for a value that is absent.
void signExportLine(MarkupWriter &out, int number, const QStringList &cells)
{
    QList<MarkupCell> row{MarkupCell(QString::number(number))};
    for (const QString &c : cells)
        row << MarkupCell(c);
    out.element(QStringLiteral("L"), {}, markupRow(row));
}

// A document made through the bridge, the window busy meanwhile; a markup that could not be
// written is said here (the bridge says its own failures).
SignExportOutcome makeSignExport(AppContext &ctx, DocBridge &bridge, const QString &kind, const QString &target,
                                 const SignExportBusy &busy, const std::function<void(MarkupWriter &)> &write,
                                 const QString &templ = QString())
{
    // The hook may be empty, and calling an empty std::function throws, hence the test before both
    // calls.
    if (busy)
        busy(true);
    QString error;
    // The writer cannot fail by itself, so the callback reports true; what can go wrong is told by
    // the result and the error text of MakeMarkupDocument.
    const bool written = MakeMarkupDocument(
        ctx, bridge, kind, target, 1,
        [&](MarkupWriter &out, QString *) {
            write(out);
            return true;
        },
        &error, templ);
    // The busy state ends before the box below opens, so the operator does not face a message with
    // the window still marked busy.
    if (busy)
        busy(false);
    // An empty error with a false result means the bridge has already spoken; a box here as well
    // would tell the operator about one failure twice.
    if (!written && !error.isEmpty())
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    return written ? SignExportOutcome::Written : SignExportOutcome::Stopped;
}

// Shared by the exports that read the database: it shows the reason and gives the outcome to
// return, so the caller can leave in one statement.
SignExportOutcome signExportUnreadable(const QString &why)
{
    MsgBoxEx(why, MsgCritical, QStringLiteral("错误"));
    return SignExportOutcome::Stopped;
}

// Every row of a query with bound values, handed on as it is read; false (and why) when it failed.
bool forEachSignExportRow(DataAccess &da, const QString &sql, const SqlBinds &binds, const std::function<void(const QueryRow &)> &row,
                          QString *error)
{
    // Turns the driver's error into the plain text the readers pass on. On false the readers
    // return nullopt and drop whatever rows they had gathered, so a partly read list is not
    // exported.
    QSqlError why;
    if (!forEachQueryRow(da, sql, binds, row, &why))
        return failWith(error, why.text().trimmed());
    return true;
}

// Appends only the parts that are filled and puts breaks between them, not after the last: an
// identity number and a teacher give two lines with one break. With all three empty, out stays
// untouched, and writeConfirmForms relies on that when it tests whether the remark is empty.
void confirmRemark(const ConfirmAthlete &a, MarkText &out)
{
    QStringList parts;
    if (!a.s.isEmpty())
        parts << QStringLiteral("身份证：") + a.s;
    if (!a.aNo.isEmpty())
        parts << QStringLiteral("学籍号：") + a.aNo;
    if (!a.teacher.isEmpty())
        parts << QStringLiteral("指导教师：") + a.teacher;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out.lineBreak();
        out.text(parts.at(i));
    }
}

// The form's columns 组别|姓名|性别|项目|备注 for a team's athletes: the groups' names and the
// headings of the narrow columns stand whole on one line (a group of five characters and "性别"
// would stand a character a line in the form's own widths), taking the room from the events,
// which keep enough for their longest event's name.
QList<double> confirmColumnWidths(const QList<ConfirmAthlete> &athletes)
{
    // The widths are the form's own; needs is what each column must have. 姓名 and 备注 keep their own
    // width as their need, while the other three start from their heading and grow with the
    // longest text found among this team's athletes.
    QList<double> widths{1.75, 2.51, 0.91, 7.21, 4.05};
    const auto line = [](const QString &text) { return markupLineWidth(text, kMarkupBodyPoints); };
    QList<double> needs = widths;
    needs[0] = line(QStringLiteral("组别"));
    needs[2] = line(QStringLiteral("性别"));
    needs[3] = line(QStringLiteral("项目"));
    for (const ConfirmAthlete &a : athletes) {
        needs[0] = std::max(needs[0], line(a.gName));
        needs[2] = std::max(needs[2], line(a.sex));
        // Each event is measured alone, not the joined list, because the list may wrap between
        // events but a single name should stay whole.
        for (const QString &event : a.events)
            needs[3] = std::max(needs[3], line(event));
    }
    // Caps the events' need at their own 7.21, so a very long event name cannot claim more than
    // the column had and take room from the others. A longest name of 3.0 leaves the need at 3.0,
    // one of 9.0 is cut to 7.21.
    needs[3] = std::min(needs[3], widths[3]);
    fitWidthsToNeeds(widths, needs);
    return widths;
}

} // namespace

// ---- Entry confirmation forms ----

std::optional<int> findConfirmTeam(DataAccess &da, int gID, const QString &tName)
{
    // The name is looked up within one group, since teams of different groups may bear the same
    // name. The result is the full tID, which is what readConfirmForms compares with T.tID when it
    // filters.
    const auto id = queryNumber(da, QStringLiteral("SELECT tID FROM tb_Team WHERE gID = :g AND tName = :name"),
                                {{QStringLiteral("g"), gID}, {QStringLiteral("name"), tName}});
    if (!id)
        return std::nullopt;
    return int(*id);
}

std::optional<ConfirmForms> readConfirmForms(DataAccess &da, const std::optional<ConfirmFilter> &filter, QString *error)
{
    ConfirmForms forms;
    // Only main groups (gID equal to GgID) supply teams, so a team has one form however many
    // subgroups its athletes are spread over. The team is kept with tID % 1000, the part by which
    // its rows in the subgroups are matched.
    QString teamSql = QStringLiteral("SELECT T.gID, T.tID % 1000 AS mtID, T.tName, T.leader, T.coacher, G.gName "
                                     "FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID WHERE G.gID = G.GgID");
    QString athleteWhere;
    SqlBinds binds;
    if (filter) {
        teamSql += QStringLiteral(" AND T.gID = :g AND T.tID = :t");
        // The team query matches the full tID, but athletes may belong to a subgroup's row of the
        // same team, so they are matched by GgID and the last three digits. Both queries use the
        // names :g and :t, which lets them share one set of binds.
        athleteWhere = QStringLiteral(" WHERE G.GgID = :g AND A.tID % 1000 = :t % 1000");
        binds = {{QStringLiteral("g"), filter->gID}, {QStringLiteral("t"), filter->tID}};
    }
    // The teams by their key, as the window lists them.
    teamSql += QStringLiteral(" ORDER BY T.tID");
    if (!forEachSignExportRow(da, teamSql, binds, [&](const QueryRow &q) {
            forms.teams.append({q.value(0).toInt(), q.value(1).toInt(), q.text(2), q.text(3),
                                q.text(4), q.text(5)});
        }, error))
        return std::nullopt;
    // Without teams there is nothing to attach athletes to, so the other two queries are spared.
    // The caller sees an empty list, not nullopt, and so can tell "none" from "unreadable".
    if (forms.teams.isEmpty())
        return forms;

    // Event names are gathered per athlete beforehand, in evID order, so that the athlete query
    // gives one row per person instead of one per entry. This query has no filter; for a single
    // team the lists that nobody takes are simply dropped.
    QHash<qint64, QStringList> events;
    if (!forEachSignExportRow(da,
                              QStringLiteral("SELECT S.athID, ev.event FROM tb_evID AS ev INNER JOIN (tb_JBevent AS E INNER JOIN tb_Sign AS S "
                                             "ON E.eventID = S.eventID) ON ev.evID = E.evID ORDER BY S.athID, ev.evID"),
                              {}, [&](const QueryRow &q) { events[q.number(0)].append(q.text(1)); }, error))
        return std::nullopt;
    const QString athleteSql =
        QStringLiteral("SELECT G.GgID, A.tID % 1000 AS mtID, A.athID, A.name, A.sex, G.gName, A.pt, A.p, A.s, A.aNo, A.ATeacher "
                       "FROM tb_Group AS G INNER JOIN (tb_Team AS T INNER JOIN tb_Ath AS A ON T.tID = A.tID) ON G.gID = T.gID")
        + athleteWhere + QStringLiteral(" ORDER BY A.tID, A.sex, A.athID");
    if (!forEachSignExportRow(da, athleteSql, binds, [&](const QueryRow &q) {
            ConfirmAthlete a;
            a.athID = q.number(2);
            a.name = q.text(3);
            a.sex = q.text(4);
            a.gName = q.text(5);
            a.pt = q.text(6);
            a.p = q.text(7);
            a.s = q.text(8);
            a.aNo = q.text(9);
            a.teacher = q.text(10);
            // take moves the list out of the hash, as each athlete is read once; an athlete
            // without entries gets an empty list and still appears on the form.
            a.events = events.take(a.athID);
            // Filed under the main group and the short team number: an athlete whose tID is 7005,
            // in a group with GgID 3, goes to key (3, 5), together with the main group's own
            // athletes of team 5.
            forms.athletes[ConfirmForms::teamKey(q.value(0).toInt(), q.value(1).toInt())].append(std::move(a));
        }, error))
        return std::nullopt;
    return forms;
}

void writeConfirmForms(MarkupWriter &out, const QString &meetName, const ConfirmForms &forms)
{
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("参赛确认表")}}.append(PaperAttr(QStringLiteral("A4"), meetName)));
    for (const ConfirmTeam &team : forms.teams) {
        // A team without athletes gets no section at all, so an export of the whole meet holds
        // forms only for teams that have entered someone.
        const QList<ConfirmAthlete> athletes = forms.athletesOf(team);
        if (athletes.isEmpty())
            continue;
        out.begin(QStringLiteral("t"));
        out.paragraph(MarkText()
                          .bold(QStringLiteral("单位："))
                          .text(team.gName + QLatin1Char(' ') + team.tName)
                          .separator()
                          .bold(QStringLiteral("领队："))
                          .text(team.leader),
                      QStringLiteral("DTleader"));
        out.paragraph(MarkText().bold(QStringLiteral("教练：")).text(team.coacher), QStringLiteral("DTleader"));
        out.paragraph(MarkText(QStringLiteral("若有不参赛的，请划掉不参赛姓名或者项目名！")), QStringLiteral("QRinfo"));
        // Widths are worked out anew for each team, so one team's long group names do not narrow
        // the events column of another.
        out.columnWidths(confirmColumnWidths(athletes));
        out.alignments(QStringLiteral("^|^|^|-|-"));
        out.row({QStringLiteral("组别"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("项目"), QStringLiteral("备注")},
                {{QStringLiteral("Head"), QStringLiteral("Y")}});
        // Each row's cells are marked straight into one line: five plain cells joined by "|".
        QString line;
        for (const ConfirmAthlete &a : athletes) {
            const QString events = a.events.join(QStringLiteral("、"));
            MarkText remark;
            confirmRemark(a, remark);
            MarkupAttrs photo;
            line.clear();
            // The cells are joined by hand, so each text passes through markupData or MarkText
            // first; the bare "|" signs are then the only ones that separate cells. Every path
            // below must leave exactly four of them, to match the five headings.
            line += markupData(a.gName);
            line += QLatin1Char('|');
            line += markupData(a.name);
            line += QLatin1Char('|');
            line += markupData(a.sex);
            line += QLatin1Char('|');
            // The photo attributes are set only when both p and pt are filled; with either one
            // missing the row is written as an ordinary one.
            if (!a.p.isEmpty() && !a.pt.isEmpty()) {
                photo = {{QStringLiteral("pt"), a.pt}, {QStringLiteral("p"), a.p}};
                // Beside a photo the remark goes under the events, in one cell.
                if (!remark.isEmpty()) {
                    line += MarkText(QStringLiteral("项目：") + events).lineBreak().marked();
                    line += remark.marked();
                    // Emptied because the remark now stands in the events cell. The last cell is
                    // still written, but blank, so the remark is not printed twice and the row
                    // keeps its five cells.
                    remark = MarkText();
                } else {
                    line += markupData(events);
                }
            } else {
                line += markupData(events);
            }
            line += QLatin1Char('|');
            line += remark.marked();
            out.element(QStringLiteral("L"), photo, line);
        }
        out.end();
    }
}

QString confirmFormsTarget(const AppContext &ctx, const QString &rowText)
{
    // An empty row text stands for the whole meet and gives the fixed name; otherwise the row's
    // text becomes part of the file name, so forms of different teams do not overwrite each other.
    if (rowText.isEmpty())
        return ctx.OutPath + QStringLiteral("/参赛确认表.DOCX");
    return ctx.OutPath + QLatin1Char('/') + captionFileName(QStringLiteral("参赛确认表—"), rowText, QStringLiteral(".DOCX"));
}

SignExportOutcome OutConfirmTable(AppContext &ctx, DocBridge &bridge, DataAccess &da, const std::optional<ConfirmFilter> &filter,
                                  const QString &rowText, const SignExportBusy &busy)
{
    QString why;
    const std::optional<ConfirmForms> forms = readConfirmForms(da, filter, &why);
    if (!forms)
        return signExportUnreadable(why);
    if (forms->teams.isEmpty())
        return SignExportOutcome::Nothing;
    // With a filter there is at most the one team asked for, and writeConfirmForms would skip it
    // if it had no athletes, leaving a document without a form. The operator is told instead.
    // Without a filter, teams lacking athletes are passed over silently.
    if (filter && forms->athletesOf(forms->teams.first()).isEmpty()) {
        MsgBoxEx(QStringLiteral("本队无报名信息，可能未报名"), MsgInformation, MsgTitleNote);
        return SignExportOutcome::Nothing;
    }
    // The row text counts only together with a filter; without one an empty string is passed, so
    // the file gets the whole meet's name even if the window has a row selected.
    return makeSignExport(ctx, bridge, QStringLiteral("参赛确认表"), confirmFormsTarget(ctx, filter ? rowText : QString()), busy,
                          [&](MarkupWriter &out) { writeConfirmForms(out, ctx.CurGameName, *forms); });
}

// ---- The current team's password card ----

QString teamPasswordCardTarget(const AppContext &ctx, const QString &rowText)
{
    return ctx.OutPath + QLatin1Char('/') + captionFileName(QStringLiteral("密码表(网络报名)-"), rowText, QStringLiteral(".DOCX"));
}

SignExportOutcome exportTeamPasswordCard(AppContext &ctx, DocBridge &bridge, const QString &rowText, const QString &password,
                                         const QDate &deadline, const QString &initialPassword, const SignExportBusy &busy)
{
    // Nothing is read from the database here: the team comes from the row's text and the password
    // from the caller, so both must belong to the same row.
    const SignPasswordSite site{ctx.CurGameName, signUpAddress(ctx), signDeadlineText(deadline)};
    SignPasswordCard card;
    card.group = rowText.section(QStringLiteral("＿"), 0, 0);
    // Everything after the first "＿" is the team, so a team name holding that sign stays whole:
    // "小学组＿一小＿A" gives group "小学组" and team "一小＿A". A text without the sign gives an empty team.
    card.team = rowText.section(QStringLiteral("＿"), 1);
    card.password = password;
    // The test for an empty password matters when the initial password is empty too: the two would
    // be equal, and a team without a password would be marked as having the initial one.
    card.initial = !password.isEmpty() && password == initialPassword;
    return makeSignExport(ctx, bridge, QStringLiteral("证/卡"), teamPasswordCardTarget(ctx, rowText), busy,
                          [&](MarkupWriter &out) { writeSignPasswordCards(out, site, {card}); },
                          ctx.AppPath + QStringLiteral("/DAT/J005.DAT"));
}

// ---- Registered teams ----

GridSheet gridSheet(const GridModel &grid, int skipColumn, int wideColumn)
{
    // Copies the grid into plain texts, so the export no longer depends on the grid. The number
    // column is added to widths and headers only; the rows leave it out because signExportLine
    // supplies it.
    GridSheet sheet;
    sheet.widths << QStringLiteral("1");
    sheet.headers << QStringLiteral("No");
    QList<int> columns;
    for (int c = 0; c < grid.cols(); ++c) {
        if (c == skipColumn || grid.colHidden(c))
            continue;
        // The columns that are kept are remembered, so that the rows below pick the same ones in
        // the same order as the headers. A negative skipColumn leaves none out.
        columns << c;
        // Scales the grid's width to the sheet's units; the smaller divisor gives the wide column
        // about twice the room. A grid width of 1200 becomes 2.4, or 5 for wideColumn.
        sheet.widths << markupNumber(grid.colWidth(c) / (c == wideColumn ? 240.0 : 500.0));
        sheet.headers << grid.text(0, c);
    }
    // Starts after the fixed rows, as the headings were already taken from row 0.
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        QStringList row;
        for (const int c : columns)
            row << grid.text(r, c);
        sheet.rows << row;
    }
    return sheet;
}

void writeGridSheet(MarkupWriter &out, const QString &title, const GridSheet &sheet)
{
    beginSignExportSheet(out, title);
    signExportColumns(out, sheet.widths, sheet.headers);
    for (qsizetype i = 0; i < sheet.rows.size(); ++i)
        signExportLine(out, int(i + 1), sheet.rows.at(i));
}

SignExportOutcome exportRegisteredTeams(AppContext &ctx, DocBridge &bridge, const GridSheet &sheet, const SignExportBusy &busy)
{
    // There is no Nothing outcome here: a sheet without rows still gives a document with its title
    // and headings, so a caller who does not want that has to check first.
    return makeSignExport(ctx, bridge, QStringLiteral("X"), ctx.OutPath + QLatin1Char('/') + RegisteredTeamsTitle + QStringLiteral(".XLSX"),
                          busy, [&](MarkupWriter &out) { writeGridSheet(out, RegisteredTeamsTitle, sheet); });
}

// ---- Accompanying staff ----

std::optional<QList<TeamStaffRow>> readTeamStaff(DataAccess &da, QString *error)
{
    QList<TeamStaffRow> rows;
    // Ordered by team and then by pID, which keeps a team's staff together. The inner joins leave
    // out staff whose team or group does not exist. The order of the selected fields is the order
    // in which TeamStaffRow is filled.
    if (!forEachSignExportRow(da,
                              QStringLiteral("SELECT tb_Group.gName, tb_Team.tName, tb_TeamLD.pJob, tb_TeamLD.pName, tb_TeamLD.Tel "
                                             "FROM tb_Group INNER JOIN (tb_Team INNER JOIN tb_TeamLD ON tb_Team.tID = tb_TeamLD.tID) "
                                             "ON tb_Group.gID = tb_Team.gID ORDER BY tb_TeamLD.tID, tb_TeamLD.pID"),
                              {}, [&](const QueryRow &q) {
                                  rows.append({q.text(0), q.text(1), q.text(2), q.text(3),
                                               q.text(4)});
                              }, error))
        return std::nullopt;
    return rows;
}

void writeTeamStaff(MarkupWriter &out, const QList<TeamStaffRow> &rows)
{
    beginSignExportSheet(out, TeamStaffTitle);
    signExportColumns(out, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3.5"), QStringLiteral("4"), QStringLiteral("4"),
                            QStringLiteral("4")},
                      {QStringLiteral("No"), QStringLiteral("组别"), QStringLiteral("单位"), QStringLiteral("职务"), QStringLiteral("姓名"),
                       QStringLiteral("电话")});
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TeamStaffRow &r = rows.at(i);
        signExportLine(out, int(i + 1), {r.group, r.team, r.job, r.name, r.phone});
    }
}

SignExportOutcome exportTeamStaff(AppContext &ctx, DocBridge &bridge, DataAccess &da, const SignExportBusy &busy)
{
    QString why;
    const auto rows = readTeamStaff(da, &why);
    if (!rows)
        return signExportUnreadable(why);
    if (rows->isEmpty())
        return SignExportOutcome::Nothing;
    return makeSignExport(ctx, bridge, QStringLiteral("X"), ctx.OutPath + QLatin1Char('/') + TeamStaffTitle + QStringLiteral(".XLSX"),
                          busy, [&](MarkupWriter &out) { writeTeamStaff(out, *rows); });
}

// ---- All entry information ----

std::optional<EntryInfo> readEntryInfo(DataAccess &da, QString *error)
{
    EntryInfo info;
    // These counts decide which optional columns exist: one athlete with a value is enough to give
    // the column to everybody, and a column nobody has filled is left out.
    const auto count = [&](const QString &sql) { return queryNumber(da, sql); };
    const auto ids = count(QStringLiteral("SELECT COUNT(*) FROM tb_Ath WHERE s <> ''"));
    const auto regs = count(QStringLiteral("SELECT COUNT(*) FROM tb_Ath WHERE aNo <> ''"));
    const auto teachers = count(QStringLiteral("SELECT COUNT(*) FROM tb_Ath WHERE ATeacher <> ''"));
    const auto most = queryTexts(da, QStringLiteral("SELECT COUNT(eventID) AS XMN FROM tb_Sign GROUP BY athID ORDER BY COUNT(eventID) DESC LIMIT 1"));
    if (!ids || !regs || !teachers || !most) {
        failWith(error, da.lastError().text().trimmed());
        return std::nullopt;
    }
    info.idNumbers = *ids > 0;
    info.regNumbers = *regs > 0;
    info.teachers = *teachers > 0;
    // The largest number of entries held by one athlete sets how many event columns there are.
    // With no entries at all the query gives no row, hence 0 and no event columns.
    info.eventColumns = most->isEmpty() ? 0 : most->first().toInt();

    // Final places 1 to 3 (0 counts as a place too) that carry a result.
    QHash<qint64, QHash<int, QString>> medals;
    // Places are wanted only for naming the teachers of placed athletes, so without any teacher
    // the results are not read, medalTeachers keeps its default and no place is added to event
    // names.
    if (info.teachers) {
        if (!forEachSignExportRow(da,
                                  QStringLiteral("SELECT athID, eventID, mpos FROM tb_Result WHERE (roundID = 6 OR roundID = 9) "
                                                 "AND (mpos >= 0 AND mpos <= 3) AND score > 0 ORDER BY athID, eventID"),
                                  {}, [&](const QueryRow &q) { medals[q.number(0)].insert(q.value(1).toInt(), q.text(2)); }, error))
            return std::nullopt;
        info.medalTeachers = !medals.isEmpty();
    }
    QHash<qint64, QList<std::pair<int, QString>>> events;
    // The eventID is kept beside the name because the medals are looked up by it, while the order
    // follows evID.
    if (!forEachSignExportRow(da,
                              QStringLiteral("SELECT S.athID, ev.event, S.eventID FROM tb_evID AS ev INNER JOIN (tb_JBevent AS Je INNER JOIN "
                                             "tb_Sign AS S ON Je.eventID = S.eventID) ON ev.evID = Je.evID WHERE S.athID > 0 "
                                             "ORDER BY S.athID, ev.evID"),
                              {}, [&](const QueryRow &q) { events[q.number(0)].append({q.value(2).toInt(), q.text(1)}); }, error))
        return std::nullopt;
    if (!forEachSignExportRow(da,
                              QStringLiteral("SELECT G.gName, T.tName, A.s, A.sex, A.name, A.aNo, A.athID, A.ATeacher FROM (tb_Group AS G "
                                             "INNER JOIN tb_Team AS T ON G.gID = T.gID) INNER JOIN tb_Ath AS A ON T.tID = A.tID "
                                             "WHERE A.athID > 0 ORDER BY G.gID, T.tID, A.athID"),
                              {}, [&](const QueryRow &q) {
                                  EntryInfoAthlete a;
                                  a.group = q.text(0);
                                  a.team = q.text(1);
                                  a.s = q.text(2);
                                  a.sex = q.text(3);
                                  a.name = q.text(4);
                                  a.aNo = q.text(5);
                                  a.athID = q.number(6);
                                  a.teacher = q.text(7);
                                  const auto medal = medals.constFind(a.athID);
                                  // Holds for an athlete with at least one place gathered above,
                                  // whichever event it was in. It also guards the iterator: medal
                                  // may be followed only when this is true.
                                  a.medal = info.medalTeachers && medal != medals.cend();
                                  for (const auto &[eventID, name] : events.value(a.athID)) {
                                      // The test of a.medal has to come first, since medal may be
                                      // the end iterator. An athlete placed 2 in one of two events
                                      // gets "(2)" after that event's name only; the other name
                                      // stays plain.
                                      const bool placed = a.medal && medal->contains(eventID);
                                      a.events << (placed ? name + QLatin1Char('(') + medal->value(eventID) + QLatin1Char(')') : name);
                                  }
                                  info.athletes.append(a);
                              }, error))
        return std::nullopt;
    return info;
}

void writeEntryInfo(MarkupWriter &out, const QString &meetName, int bibDigits, const EntryInfo &info)
{
    beginSignExportSheet(out, QStringLiteral("报名信息—") + meetName);
    // Widths and headers grow side by side from here on, and the cells of each row below must
    // repeat the same conditions in the same order. With identity numbers only and two event
    // columns there are nine headers, matched by eight cells and the running number.
    QStringList widths{QStringLiteral("1.2"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("5")};
    QStringList headers{QStringLiteral("No"), QStringLiteral("组别"), QStringLiteral("单位"), QStringLiteral("性别"), QStringLiteral("姓名")};
    const auto optional = [&](bool present, const QString &header) {
        if (present) {
            widths << QStringLiteral("4");
            headers << header;
        }
    };
    optional(info.idNumbers, QStringLiteral("身份证"));
    optional(info.regNumbers, QStringLiteral("学籍号"));
    optional(info.teachers, QStringLiteral("指导教师"));
    widths << QStringLiteral("3");
    headers << QStringLiteral("号码");
    for (int e = 1; e <= info.eventColumns; ++e) {
        widths << QStringLiteral("3");
        headers << QStringLiteral("项目%1").arg(e);
    }
    optional(info.medalTeachers, QStringLiteral("优秀指导教师"));
    signExportColumns(out, widths, headers);

    for (qsizetype i = 0; i < info.athletes.size(); ++i) {
        const EntryInfoAthlete &a = info.athletes.at(i);
        QStringList cells{a.group, a.team, a.sex, a.name};
        if (info.idNumbers)
            cells << a.s;
        if (info.regNumbers)
            cells << a.aNo;
        if (info.teachers)
            cells << a.teacher;
        cells << FormatAthNo(a.athID, bibDigits, false);
        // Runs to the common number of columns, not to the athlete's own: value() gives an empty
        // string past the end of the list, which keeps the last column in place for those with
        // fewer events.
        for (int e = 0; e < info.eventColumns; ++e)
            cells << a.events.value(e);
        // The teacher is named again here only for placed athletes; the others need a blank cell
        // so that the row keeps its length.
        if (info.medalTeachers)
            cells << (a.medal ? a.teacher : QString());
        signExportLine(out, int(i + 1), cells);
    }
}

QString entryInfoTarget(const AppContext &ctx)
{
    return ctx.OutPath + QLatin1Char('/') + captionFileName(QStringLiteral("报名信息—"), ctx.CurGameName, QStringLiteral(".XLSX"));
}

SignExportOutcome exportEntryInfo(AppContext &ctx, DocBridge &bridge, DataAccess &da, const SignExportBusy &busy)
{
    QString why;
    const auto info = readEntryInfo(da, &why);
    if (!info)
        return signExportUnreadable(why);
    // Decided by athletes, not by entries: a meet with athletes but no events entered is still
    // exported, just without event columns.
    if (info->athletes.isEmpty())
        return SignExportOutcome::Nothing;
    return makeSignExport(ctx, bridge, QStringLiteral("X"), entryInfoTarget(ctx), busy,
                          [&](MarkupWriter &out) { writeEntryInfo(out, ctx.CurGameName, ctx.BibClothDigits, *info); });
}
