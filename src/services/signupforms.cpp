/*
 * Reads the sign-up groups, teams and events from the meet's database and turns them into the
 * texts of the sign-up form. The readers return plain rows, or nullopt with the database's
 * message, and the builders work on those rows alone without touching the database. MakeSignXml
 * walks a family's blocks in a fixed order and fills two documents side by side: the form's
 * description with its limits, and an entry table with the same group and sex skeleton but no
 * events. GetTeamPwsList packs teams and their passwords into one string split by arrow
 * characters.
 */
#include "services/signupforms.h"

#include "core/dataaccess.h"
#include "core/preparedrows.h"
#include "meetdb/rules/entrylimit.h"

#include <QSqlError>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

// Ends the group name and each team record in GetTeamPwsList; the up arrow below parts the fields
// inside a record.
const QString kSignUpArrow = QStringLiteral("↓");
const QString kSignUpField = QStringLiteral("↑");
const QString kSignMen = QStringLiteral("男子");
const QString kSignWomen = QStringLiteral("女子");
const QString kSignMixed = QStringLiteral("混合");

// The lines of one file, joined by CR LF.
class SignXmlText {
public:
    // Both documents start with the declaration and an open root element, so whoever fills one
    // must write the closing r tag as its last line.
    SignXmlText()
    {
        m_lines << QStringLiteral("<?xml version='1.0' encoding='UTF-8' ?>") << QStringLiteral("<r CH='男子'>");
    }
    SignXmlText &operator<<(const QString &line)
    {
        m_lines << line;
        return *this;
    }
    SignXmlText &operator<<(const QStringList &lines)
    {
        m_lines << lines;
        return *this;
    }
    void blank() { m_lines << QString(); }
    // Joining puts breaks only between lines, so a break after the last line has to be asked for.
    QString text(bool breakAfterLast) const
    {
        return m_lines.join(QStringLiteral("\r\n")) + (breakAfterLast ? QStringLiteral("\r\n") : QString());
    }

private:
    QStringList m_lines;
};

// A stored limit as an attribute: its whole number, "" where unset.
QString signAttr(const QVariant &value)
{
    // An unset limit stays distinguishable from a stored 0: the first gives an empty attribute,
    // the second "0".
    if (!value.isValid() || value.isNull())
        return QString();
    bool ok = false;
    const double number = value.toDouble(&ok);
    // A whole value loses its decimals, so 3.0 is written as "3"; 2.5 or a text that is no number
    // falls through and is written as stored.
    if (ok && std::floor(number) == number)
        return QString::number(qint64(number));
    return value.toString();
}

// The same, "0" where unset.
QString signNumberAttr(const QVariant &value)
{
    const QString text = signAttr(value);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// Null counts as 0, and so does text that is no number, because toInt then returns 0. Callers
// therefore treat 0 as "no limit".
int signInt(const QVariant &value)
{
    return value.isNull() ? 0 : value.toInt();
}

// The order of the sexes in the catalogue's sorted lists.
int signSexRank(const QString &sex)
{
    if (sex == kSignMixed)
        return 0;
    if (sex == kSignMen)
        return 1;
    if (sex == kSignWomen)
        return 2;
    // Any other text sorts last; such texts share this rank, so a sort that must keep them apart
    // needs the text itself as a further key.
    return 3;
}

// The attribute appears when the event's re is 1 or, where the caller asks for it, when the event
// name ends in "A". The conditional operator binds weaker than the "or", so both conditions choose
// between the attribute and nothing.
QString signRe(const SignFormEvent &e, bool alsoByName = false)
{
    return e.re == 1 || (alsoByName && e.event.endsWith(QLatin1Char('A'))) ? QStringLiteral(" re='0'") : QString();
}

// Index 0 gives "A队", index 1 gives "B队".
QString signTeamLetter(int index)
{
    return QString(QChar(u'A' + index)) + QStringLiteral("队");
}

// One cell of the athletes' or staff's data table: its three lines.
QStringList signTableRow(const QString &cell)
{
    return {QStringLiteral("\t\t<tr height='35'>"), QStringLiteral("\t\t\t") + cell, QStringLiteral("\t\t</tr>")};
}

const QString kSignTableOpen = QStringLiteral("\t<table border='0' id='TA' cellspacing='0' cellpadding='0'>");
const QString kSignTableClose = QStringLiteral("\t</table>");
// The name cell opens both the athletes' and the staff's table, so a change here shows in both.
const QString kSignNameCell = QStringLiteral(
    "<td><b>姓名:</b><input type='text' id='v' n='姓名' maxLength='14' style='width:200px' b='T'/><span>*</span></td>");

// The family's events that pass, in the order of the given key.
template <typename Key>
QList<SignFormEvent> signEvents(const SignFormFamily &family, const std::function<bool(const SignFormEvent &)> &pass, Key key)
{
    // Works on copies and leaves the family untouched. The sort is stable, so events with equal
    // keys keep the order in which the family holds them.
    QList<SignFormEvent> out;
    for (const SignFormEvent &e : family.events)
        if (pass(e))
            out << e;
    std::stable_sort(out.begin(), out.end(), [&](const SignFormEvent &a, const SignFormEvent &b) { return key(a) < key(b); });
    return out;
}

// Splits the team events into two kinds: those with a limit text get lines with a member count in
// the sex sections, those with a blank one go into the te block. Both places must use this same
// test, or an event would show up twice or not at all.
bool signLimited(const SignFormEvent &e)
{
    return !e.eaLRS.trimmed().isEmpty();
}

// The event lines of a group section for one sex (men or women).
QStringList signEventLines(const SignFormFamily &family, const SignFormGroup &main, const SignFormGroup &group,
                           const QString &sex)
{
    const bool subGroups = family.hasSubGroups();
    const bool men = sex == kSignMen;
    // The main group's per-event limit for this sex, used as the fallback in b) and c); 0 when
    // unset.
    const int mainEventLimit = signInt(men ? main.eLRS0 : main.eLRS1);
    const auto byEvent = [](const SignFormEvent &e) { return std::pair(e.eventID, e.gID); };
    const auto byGroup = [](const SignFormEvent &e) { return std::pair(e.gID, e.evID); };
    // In a family without subgroups main and group are the same, so the test still takes each
    // event just once.
    const auto ofMainOrGroup = [&](const SignFormEvent &e) { return e.gID == main.gID || e.gID == group.gID; };
    QStringList lines;

    // a) The group's own individual events.
    for (const SignFormEvent &e : signEvents(
             family, [&](const SignFormEvent &e) { return !e.team && e.gID == group.gID && e.sex == sex; }, byEvent)) {
        // A total that is missing or 0 leaves the r attribute out altogether instead of writing
        // r='0'.
        const int limit = EntryLimit::read(e.eaLRS).total.value_or(0);
        lines << QStringLiteral("\t\t<e") + signRe(e, true)
                     + (limit > 0 ? QStringLiteral(" r='%1'").arg(limit) : QString())
                     + (e.TF == QStringLiteral("全能") ? QStringLiteral(" q='1'") : QString()) + QLatin1Char('>')
                     + signXmlEscaped(e.event) + QStringLiteral("</e>");
    }
    // b) The main group's individual events, which every group of the family may enter.
    if (subGroups)
        for (const SignFormEvent &e : signEvents(
                 family, [&](const SignFormEvent &e) { return !e.team && e.gID == main.gID && e.sex == sex; }, byEvent)) {
            // The event's own total wins, then the main group's limit for this sex, then 9999 as
            // good as unlimited. With no total and a main limit of 2 the line gets etsr='2' r='3';
            // r is always one above etsr here.
            int limit = EntryLimit::read(e.eaLRS).total.value_or(0);
            if (limit <= 0)
                limit = mainEventLimit > 0 ? mainEventLimit : 9999;
            lines << QStringLiteral("\t\t<e") + signRe(e) + QStringLiteral(" etsr='%1' r='%2'").arg(limit).arg(limit + 1)
                         + (e.TF == QStringLiteral("全能") ? QStringLiteral(" q='1'") : QString()) + QLatin1Char('>')
                         + signXmlEscaped(e.event) + QStringLiteral("</e>");
        }
    // c) Mixed individual events: "T", "T,M" or "T,M,W"; this sex's part, else the family's
    // per-event limit, else the total.
    for (const SignFormEvent &e : signEvents(
             family, [&](const SignFormEvent &e) { return !e.team && e.sex == kSignMixed && ofMainOrGroup(e); }, byEvent)) {
        const EntryLimits limits = EntryLimit::read(e.eaLRS);
        const int total = limits.total.value_or(0);
        // An empty part reads as the total in the program's own limits; here it falls back.
        const bool partGiven = !e.eaLRS.section(QLatin1Char(','), men ? 1 : 2, men ? 1 : 2).trimmed().isEmpty();
        // For the men "5,2,3" gives the part 2 and the total 5. With "5" alone no part is given,
        // so the limit starts at 0 and the fallbacks below decide: the main group's limit if there
        // are subgroups, else 5.
        int limit = partGiven ? limits.sexPart(men ? QStringLiteral("男") : QStringLiteral("女")) : 0;
        if (limit <= 0)
            limit = subGroups ? mainEventLimit : 0;
        if (limit <= 0)
            limit = total;
        // Tells whose event it is: "et" for the main group's, "eg" for the subgroup's own. In a
        // family without subgroups the group is the main group, so its events get "et".
        const QString x = e.gID == main.gID ? QStringLiteral("et") : QStringLiteral("eg");
        // Each arg call replaces every occurrence of the lowest marker left, so the prefix lands
        // in two attribute names and the limit in two values. "5,2,3" in the main group gives the
        // men etr='5' etsr='2' r='2'.
        lines << QStringLiteral("\t\t<e") + signRe(e) + QStringLiteral(" %1r='%2' %1sr='%3' r='%3'>").arg(x).arg(total).arg(limit)
                     + signXmlEscaped(e.event) + QStringLiteral("(混)</e>");
    }
    // d) Team events of this sex with a member limit "K-N": K teams, lettered from A when more
    // than one, of N members.
    for (const SignFormEvent &e : signEvents(
             family, [&](const SignFormEvent &e) { return e.team && signLimited(e) && e.sex == sex && ofMainOrGroup(e); },
             byGroup)) {
        // "2-4" makes two lines, "A队" and "B队", each with r='4'. With no team count the loop below
        // runs zero times and the event gets no line.
        const EntryLimits limits = EntryLimit::read(e.eaLRS);
        const int teams = limits.teams.value_or(0);
        const int members = limits.total.value_or(0);
        // Here the group's own event is tested first, unlike in c) and e), so without subgroups a
        // team event carries r alone. Only an event taken over from the main group adds etsr.
        const QString prefix = QStringLiteral("\t\t<e") + signRe(e) + QStringLiteral(" t='1'")
                             + (e.gID == group.gID ? QStringLiteral(" r='%1'").arg(members)
                                                   : QStringLiteral(" r='%1' etsr='%1'").arg(members))
                             + QLatin1Char('>') + signXmlEscaped(e.event);
        if (teams == 1)
            lines << prefix + QStringLiteral("</e>");
        else
            for (int i = 0; i < teams; ++i)
                lines << prefix + QLatin1Char(' ') + signTeamLetter(i) + QStringLiteral("</e>");
    }
    // e) Mixed team events "K-N,M,W": this sex's part of the members, else N.
    for (const SignFormEvent &e : signEvents(
             family, [&](const SignFormEvent &e) { return e.team && signLimited(e) && e.sex == kSignMixed && ofMainOrGroup(e); },
             byGroup)) {
        const EntryLimits limits = EntryLimit::read(e.eaLRS);
        const int teams = limits.teams.value_or(0);
        const int members = limits.total.value_or(0);
        // "1-4,2,2" gives each sex the part 2 of 4 members. A part of 0 would forbid this sex
        // altogether, so the full member count stands in for it.
        int part = limits.sexPart(men ? QStringLiteral("男") : QStringLiteral("女"));
        if (part == 0)
            part = members;
        // The leading space parts the first attribute from t='1' before it, as the pattern below
        // has none of its own at its start.
        const QString y = e.gID == main.gID ? QStringLiteral(" et") : QStringLiteral(" eg");
        const QString prefix = QStringLiteral("\t\t<e") + signRe(e) + QStringLiteral(" t='1'")
                             + QStringLiteral("%1r='%2' %1sr='%3' r='%3'>").arg(y).arg(members).arg(part)
                             + signXmlEscaped(e.event) + QStringLiteral("(混)");
        if (teams == 1)
            lines << prefix + QStringLiteral("</e>");
        else
            for (int i = 0; i < teams; ++i)
                lines << prefix + QLatin1Char(' ') + signTeamLetter(i) + QStringLiteral("</e>");
    }
    // An empty list is meaningful: MakeSignXml then leaves this sex out of both documents.
    return lines;
}

// Block 6: team events entered as a team, without named members.
QStringList signTeamEventsBlock(const SignFormFamily &family)
{
    // The rank puts mixed before men and women. The sex text follows it as a key because unknown
    // texts share one rank; without it they could interleave, and the run search below would split
    // one group and sex over several lines.
    const QList<SignFormEvent> rows = signEvents(
        family, [](const SignFormEvent &e) { return e.team && !signLimited(e); },
        [](const SignFormEvent &e) { return std::tuple(e.gID, signSexRank(e.sex), e.sex, e.evID); });
    if (rows.isEmpty())
        return {};
    const auto groupName = [&](int gID) {
        for (const SignFormGroup &g : family.groups)
            if (g.gID == gID)
                return g.gName;
        return QString();
    };
    // The distinct event names in order of first appearance. Their positions are the columns that
    // the flags of each g line refer to, so the list must be complete before the first g line is
    // built.
    QStringList names;
    for (const SignFormEvent &e : rows)
        if (!names.contains(e.event))
            names << e.event;
    QStringList lines{QStringLiteral("<te>")};
    for (const QString &name : names)
        lines << QStringLiteral("\t<e>") + signXmlEscaped(name) + QStringLiteral("</e>");
    // Takes one run of rows with the same group and sex at a time, which works only because the
    // rows are sorted by both. With the names "X" and "Y", a run that holds just "Y" gives
    // e='0,1'.
    for (qsizetype first = 0; first < rows.size();) {
        qsizetype last = first;
        while (last + 1 < rows.size() && rows[last + 1].gID == rows[first].gID && rows[last + 1].sex == rows[first].sex)
            ++last;
        QStringList flags;
        for (const QString &name : names) {
            bool held = false;
            for (qsizetype i = first; i <= last; ++i)
                held = held || rows[i].event == name;
            flags << (held ? QStringLiteral("1") : QStringLiteral("0"));
        }
        lines << QStringLiteral("\t<g v='") + signXmlEscaped(groupName(rows[first].gID) + rows[first].sex)
                     + QStringLiteral("' e='") + flags.join(QLatin1Char(',')) + QStringLiteral("'/>");
        first = last + 1;
    }
    lines << QStringLiteral("</te>");
    return lines;
}

// Block 4: the staff's data and the staff a team may bring.
QStringList signStaffBlock(const SignupOptions &options)
{
    // A school meet asks for no staff details, so the photo and the data table are both dropped,
    // whatever the options say.
    const bool boxesShown = !options.schoolMeet;
    const StaffLimits &staff = options.staff;
    QStringList lines;
    if (boxesShown && options.staffPhoto)
        lines << QStringLiteral("<pci w='96' h='144'/>");
    if (boxesShown && (options.staffPhone || options.staffIdCard)) {
        lines << QStringLiteral("<pi>") << kSignTableOpen << signTableRow(kSignNameCell);
        if (options.staffPhone)
            lines << signTableRow(QStringLiteral("<td><b>电话:</b><input type='text' id='t' n='电话' maxLength='25' "
                                                 "style='width:200px' b=''/></td>"));
        if (options.staffIdCard)
            lines << signTableRow(QStringLiteral("<td><b>身份证:</b><input type='text' id='s' n='身份证' maxLength='18' "
                                                 "style='width:185px' b=''/></td>"));
        lines << kSignTableClose << QStringLiteral("</pi>");
    }
    // A staff row counts only if this kind of meet shows it and its number is above 0; the coach
    // count and the lines below share this test so that they agree.
    const auto counted = [&](int row) { return StaffLimits::shown(row, options.schoolMeet) && staff.count[row] > 0; };
    const int coachRows = int(counted(StaffCoach)) + int(counted(StaffDoctor)) + int(counted(StaffWorker));
    lines << QStringLiteral("<g v='领队教练'>")
          << QStringLiteral("\t<s v='随队' sr='%1' sre='2'>").arg(staff.count[StaffTotal]);
    // Relies on the staff rows being numbered without gaps from StaffHead to StaffWorker, with
    // those from StaffCoach on forming the coach part.
    for (int row = StaffHead; row <= StaffWorker; ++row) {
        if (!counted(row))
            continue;
        const bool underCoach = row >= StaffCoach;
        QString remark;
        if (!underCoach) {
            // Blanks are removed first, so a remark of blanks alone writes no empty brackets. Rows
            // of the coach part never show their remark.
            const QString text = QString(staff.remark[row]).remove(QLatin1Char(' '));
            if (!text.isEmpty())
                remark = QStringLiteral("(") + signXmlEscaped(text) + QStringLiteral(")");
        }
        // The ec mark ties the coach rows together and is written only when at least two of them
        // count: coach and doctor both get it, a coach alone does not.
        lines << QStringLiteral("\t\t<e r='%1'").arg(staff.count[row])
                     + (underCoach && coachRows >= 2 ? QStringLiteral(" ec='J'") : QString()) + QLatin1Char('>')
                     + StaffLimits::title(row) + remark + QStringLiteral("</e>");
    }
    lines << QStringLiteral("\t</s>") << QStringLiteral("</g>");
    return lines;
}

} // namespace

// ---- Readers --------------------------------------------------------------------------------

std::optional<QStringList> readSignMainGroups(DataAccess &da, QString *error)
{
    QSqlError failure;
    // A main group is one whose gID equals its GgID; the condition on gID keeps zero and negative
    // ids out.
    const auto rows = queryRows(da, QStringLiteral("SELECT gName FROM tb_Group WHERE gID > 0 AND gID = GgID ORDER BY gID"), {},
                                &failure);
    if (!rows) {
        if (error)
            *error = failure.text().trimmed();
        return std::nullopt;
    }
    QStringList names;
    for (const QVariantList &row : *rows)
        names << row.at(0).toString();
    return names;
}

// Lists the teams of main groups only. The inner join yields rows per team, so a group without
// teams is absent here and must come from readSignMainGroups.
std::optional<QList<SignTeamRow>> readSignTeams(DataAccess &da, QString *error)
{
    QSqlError failure;
    const auto rows = queryRows(da,
                                QStringLiteral("SELECT T.gID, T.tID, G.gName, T.tName, T.sUser, T.sPassword, T.WebSign, T.tAName "
                                               "FROM tb_Group G INNER JOIN tb_Team T ON G.gID = T.gID "
                                               "WHERE G.gID = G.GgID ORDER BY G.gID, T.tID"),
                                {}, &failure);
    if (!rows) {
        if (error)
            *error = failure.text().trimmed();
        return std::nullopt;
    }
    QList<SignTeamRow> teams;
    // The values are taken by position, so the column order of the query and the member order of
    // SignTeamRow must change together.
    for (const QVariantList &r : *rows)
        teams.append({r.at(0).toInt(), r.at(1).toLongLong(), r.at(2).toString(), r.at(3).toString(), r.at(4).toString(),
                      r.at(5).toString(), r.at(6).toString(), r.at(7).toString()});
    return teams;
}

// The pointer leads into the family's own list and lives only as long as that list stays
// unchanged. It is null when no group has its own id as GgID.
const SignFormGroup *SignFormFamily::main() const
{
    for (const SignFormGroup &g : groups)
        if (g.gID == g.GgID)
            return &g;
    return nullptr;
}

// Loads the groups and their selected events with two queries, as one result: if either fails, the
// caller gets nullopt and no half-filled family.
std::optional<SignFormFamily> readSignFormFamily(DataAccess &da, int GgID, QString *error)
{
    QSqlError failure;
    const SqlBinds family{{QStringLiteral("g"), GgID}};
    const auto groups = queryRows(da,
                                  QStringLiteral("SELECT gID, gName, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, GgID "
                                                 "FROM tb_Group WHERE GgID = :g ORDER BY gID"),
                                  family, &failure);
    // The second query runs only after the first succeeded, so the message still belongs to the
    // one that failed, and testing events alone covers both.
    const auto events =
        groups ? queryRows(da,
                           QStringLiteral("SELECT E.gID, E.eventID, X.evID, X.sex, X.event, X.TF, E.eaLRS, E.re, X.mltperson "
                                          "FROM tb_Event E INNER JOIN tb_JBevent J ON J.eventID = E.eventID "
                                          "INNER JOIN tb_evID X ON X.evID = J.evID INNER JOIN tb_Group G ON G.gID = E.gID "
                                          "WHERE E.sel = 1 AND G.GgID = :g ORDER BY E.gID, E.eventID"),
                           family, &failure)
               : std::nullopt;
    if (!events) {
        if (error)
            *error = failure.text().trimmed();
        return std::nullopt;
    }
    // GgID is read last but is the third member, hence the index 10 among the low ones. The limits
    // stay QVariant so that signAttr can still tell unset from 0.
    SignFormFamily out;
    for (const QVariantList &r : *groups)
        out.groups.append({r.at(0).toInt(), r.at(1).toString(), r.at(10).toInt(), r.at(2), r.at(3), r.at(4), r.at(5), r.at(6),
                           r.at(7), r.at(8), r.at(9)});
    // Only mltperson equal to 1 makes a team event; null or any other number leaves it an
    // individual one.
    for (const QVariantList &r : *events)
        out.events.append({r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toString(), r.at(4).toString(),
                           r.at(5).toString(), r.at(6).toString(), signInt(r.at(7)), signInt(r.at(8)) == 1});
    return out;
}

// ---- Builders -------------------------------------------------------------------------------

QString signXmlEscaped(const QString &text)
{
    // Goes through the text once, character by character, so the ampersand of an inserted entity
    // is not escaped again. The apostrophe matters most in attributes, as the builders quote these
    // with it.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Each group is its name and a down arrow, followed by its teams, each ended by a down arrow;
// groups are joined by "→". A group G with teams A and B reads "G↓A↑password↓B↑password↑extra↓". A
// group without teams still gives "G↓", so the list keeps a block per main group.
QString GetTeamPwsList(const QStringList &mainGroups, const QList<SignTeamRow> &teams, bool uniformPasswords,
                       bool schoolMeet, const QString &initialPassword)
{
    QStringList blocks;
    for (const QString &group : mainGroups) {
        QString block = group + kSignUpArrow;
        for (const SignTeamRow &t : teams) {
            if (t.gName != group)
                continue;
            QString password;
            // The initial password is shown only while WebSign is empty, and then if the team has
            // no password of its own or all share one. A filled WebSign always leads to the stored
            // password, even under uniform passwords.
            if (t.WebSign.isEmpty() && (t.sPassword.trimmed().isEmpty() || uniformPasswords)) {
                password = initialPassword;
            } else {
                password = t.sPassword;
                // The third field is WebSign if filled, otherwise tAName except at a school meet.
                // Records with the initial password have no third field, so a reader of the list
                // must accept two fields as well as three.
                if (!t.WebSign.isEmpty())
                    password += kSignUpField + t.WebSign;
                else if (!schoolMeet)
                    password += kSignUpField + t.tAName;
            }
            block += t.tName + kSignUpField + password + kSignUpArrow;
        }
        blocks << block;
    }
    return blocks.join(QStringLiteral("→"));
}

// Builds both documents in one pass, so that every group and sex opened in the first is opened in
// the second too. The blocks are numbered in their output order.
SignFormFiles MakeSignXml(const SignFormFamily &family, const AthleteRequirements &requirements,
                          const SignupOptions &options)
{
    using R = AthleteRequirements;
    const SignFormGroup *main = family.main();
    // Without a main group both texts come back empty; everything below dereferences main and
    // depends on this exit.
    if (!main)
        return {};
    SignXmlText info;

    // 1. Test and special-recruit athletes.
    if (requirements[R::TestAllowed] || requirements[R::SpecialAllowed]) {
        info.blank();
        // The entry is written when such athletes are allowed; r only says whether they count, 1
        // or 0.
        if (requirements[R::TestAllowed])
            info << QStringLiteral("<ao n='T' r='%1'>测验</ao>").arg(requirements[R::TestCounts] ? 1 : 0);
        if (requirements[R::SpecialAllowed])
            info << QStringLiteral("<ao n='S' r='%1'>特长</ao>").arg(requirements[R::SpecialCounts] ? 1 : 0);
    }
    // 2. What every athlete gives.
    if (requirements[R::Photo] || requirements[R::IdCard] || requirements[R::StudentNo] || requirements[R::Birthday]
        || requirements[R::Teacher]) {
        info.blank();
        if (requirements[R::Photo])
            info << QStringLiteral("<ci w='96' h='144'/>");
        // The name row is written as soon as any of the five requirements is set, so a photo alone
        // still yields a table with just the name. With none set the whole block is missing.
        info << QStringLiteral("<ai>") << kSignTableOpen << signTableRow(kSignNameCell);
        if (requirements[R::Birthday])
            info << signTableRow(QStringLiteral("<td><b>生　日:</b><input type='date' id='b' n='生日' style='width:185px' "
                                                "b='T'/><span>*</span></td>"));
        if (requirements[R::IdCard])
            info << signTableRow(QStringLiteral("<td><b>身份证:</b><input type='text' id='s' n='身份证' maxLength='18' "
                                                "style='width:185px' b='T'/><span>*</span></td>"));
        if (requirements[R::StudentNo])
            info << signTableRow(QStringLiteral("<td><b>学籍号:</b><input type='text' id='xh' n='学籍号' maxLength='20' "
                                                "style='width:185px' b='T'/><span>*</span></td>"));
        if (requirements[R::Teacher])
            info << signTableRow(QStringLiteral("<td><b>指导教师:</b><input type='text' id='at' n='指导教师' maxLength='18' "
                                                "style='width:170px' b='T'/><span>*</span></td>"));
        info << kSignTableClose << QStringLiteral("</ai>");
    }
    // 3.-5. The staff between blank lines.
    info.blank();
    info << signStaffBlock(options);
    info.blank();
    // 6. Team events entered as a team.
    if (const QStringList teamEvents = signTeamEventsBlock(family); !teamEvents.isEmpty()) {
        // The closing blank line is tied to the block, so a family without such events does not
        // get two blank lines in a row.
        info << teamEvents;
        info.blank();
    }
    // 7. Limits over the whole family.
    if (family.hasSubGroups() && (signInt(main->LRS) > 0 || signInt(main->LRS0) > 0 || signInt(main->LRS1) > 0)) {
        // One positive limit is enough for the whole block, and the unset ones are then written as
        // "0". $0$ and $1$ go out literally; nothing here fills them.
        info << QStringLiteral("<GR info='各组别共可报 $0$ 名$1$！'>")
             << QStringLiteral("\t<gsr s='男子' r='%1'/>").arg(signNumberAttr(main->LRS0))
             << QStringLiteral("\t<gsr s='女子' r='%1'/>").arg(signNumberAttr(main->LRS1))
             << QStringLiteral("\t<gsr s='男女' r='%1'/>").arg(signNumberAttr(main->LRS)) << QStringLiteral("</GR>");
        info.blank();
    }

    // 8. The groups' sections, and the same skeleton in the entry table.
    SignXmlText table;
    // The entry table starts with fixed elements that do not depend on the options: only the group
    // sections below vary.
    table << QStringLiteral("<t/>") << QStringLiteral("<te/>");
    table.blank();
    table << QStringLiteral("<g v='领队教练'>") << QStringLiteral("\t<s v='随队'>") << QStringLiteral("\t</s>")
          << QStringLiteral("</g>");
    // Looks at the whole family, not just one group, so a limited team event in any group keeps
    // groups without individual events in the running.
    const bool familyTeamLimits = std::any_of(family.events.begin(), family.events.end(),
                                              [](const SignFormEvent &e) { return e.team && signLimited(e); });
    for (const SignFormGroup &group : family.groups) {
        // With subgroups the main group is skipped and its events appear inside each subgroup's
        // section instead; without them only the main group gets one. For a main group 1 with
        // subgroups 11 and 12, sections are written for 11 and 12.
        if (family.hasSubGroups() == (group.gID == main->gID))
            continue;
        const bool individual = std::any_of(family.events.begin(), family.events.end(), [&](const SignFormEvent &e) {
            return !e.team && e.gID == group.gID;
        });
        // A group let through by the family's team events alone may have no lines for either sex;
        // its g element is then written empty.
        if (!individual && !familyTeamLimits)
            continue;
        const QString name = signXmlEscaped(group.gName);
        // An unset LRS gives an empty gr, while an unset qndxN gives qd='0'.
        info << QStringLiteral("<g v='") + name + QStringLiteral("' gr='") + signAttr(group.LRS) + QStringLiteral("' qd='")
                    + signNumberAttr(group.qndxN) + QStringLiteral("'>");
        table << QStringLiteral("<g v='") + name + QStringLiteral("'>");
        // There is no mixed section: signEventLines puts mixed events under both sexes, each with
        // that sex's share.
        for (const QString &sex : {kSignMen, kSignWomen}) {
            const QStringList lines = signEventLines(family, *main, group, sex);
            // Leaving before either document is written to keeps their skeletons alike.
            if (lines.isEmpty())
                continue;
            const bool men = sex == kSignMen;
            // These limits are the group's own for this sex, also in a subgroup; the main group's
            // come in through the event lines and the GR block.
            info << QStringLiteral("\t<s v='") + sex + QStringLiteral("' sr='") + signAttr(men ? group.LRS0 : group.LRS1)
                        + QStringLiteral("' ser='") + signAttr(men ? group.eLRS0 : group.eLRS1) + QStringLiteral("' sre='")
                        + signAttr(men ? group.aLES0 : group.aLES1) + QStringLiteral("'>")
                 << lines << QStringLiteral("</s>");
            table << QStringLiteral("\t<s v='") + sex + QStringLiteral("'>") << QStringLiteral("\t</s>");
        }
        info << QStringLiteral("</g>");
        table << QStringLiteral("</g>");
    }
    // Closes the root element that the constructor of SignXmlText opened.
    info << QStringLiteral("</r>");
    table << QStringLiteral("</r>");
    // The first text ends right after its closing tag, the entry table with a line break.
    return {info.text(false), table.text(true)};
}
