#include "books/rosterchapter.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/preparedrows.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "documents/athevents.h"
#include "documents/markuproutines.h"
#include "meetdb/teamfamily.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const SysRowKey kRosterPhotosRow = SysRowKey::of(QStringLiteral("oBook"), QStringLiteral("RosterPhotosPerLine"));

// A pattern of widths repeated across the line.
QList<double> rosterRepeat(const QList<double> &pattern, int times)
{
    QList<double> out;
    for (int i = 0; i < times; ++i)
        out += pattern;
    return out;
}

QString rosterAlign(const char *code, qsizetype columns)
{
    return QStringList(columns, QString::fromLatin1(code)).join(QLatin1Char('|'));
}

// Layout 0 by bib digits (3..6): the bib and events columns on A4 and on other paper, and the
// events limits; the name column is 1.75 cm and 8 units everywhere.
struct RosterBibColumns {
    double bibA4, eventsA4, spacerA4, bibOther, eventsOther;
    int limitA4, limitOther;
};
constexpr RosterBibColumns kLayout0[] = {
    {0.7, 5.5, 0.6, 0.7, 4.9, 27, 24},
    {0.9, 5.3, 0.6, 0.9, 4.7, 26, 23},
    {1.1, 5.1, 0.6, 1.1, 4.5, 25, 22},
    {1.3, 5.1, 0.2, 1.1, 4.5, 25, 21},
};

// Layout 2 by bib digits (3..6): bib and name widths, pairs to a line and name limit, A4 then other.
struct RosterPairColumns {
    double bib, name;
    int pairs, limit;
};
constexpr RosterPairColumns kLayout2[][2] = {
    {{0.7, 2.05, 6, 9}, {0.7, 1.78, 6, 8}},
    {{0.9, 1.85, 6, 8}, {0.9, 2.08, 5, 10}},
    {{1.1, 2.2, 5, 10}, {1.1, 1.88, 5, 10}},
    {{1.3, 2, 5, 9}, {1.1, 1.88, 5, 8}},
};

// What a roster reads of a unit.
struct RosterTeam {
    qint64 tID = 0;
    int gID = 0;
    QString heading; // group · full name (short name), or group · short name
    QString TZ, Leader, Doctor, coacher;
};

struct RosterAthlete {
    qint64 athID = 0;
    QString name;
    QChar sex;
    QString s; // ID number
    QString photo;
    QString events;
};

// A row of a unit in a sub-group of its main group.
struct RosterSubRow {
    qint64 tID = 0;
    QString gName;
};

struct RosterData {
    QList<RosterTeam> teams;
    QHash<qint64, QList<RosterSubRow>> subRows; // by main group gID × 1000 + unit number
    QHash<qint64, QList<RosterAthlete>> athletes; // by tID, in athID order
    bool anyAthlete = false;
};

QString rosterHeading(const QString &gName, const QString &tName, const QString &tAName)
{
    const QString name = !tAName.isEmpty() && tAName != tName ? tAName + QStringLiteral("（") + tName + QStringLiteral("）") : tName;
    return gName + QStringLiteral("·") + name;
}

// The athletes' event lists come through lists: rebuilt from the entries in this same read when
// a rebuild is due.
std::optional<RosterData> readRoster(DataAccess &da, AthEventLists &lists, QString *error)
{
    // Read forward once: a large meet has thousands of athletes.
    QSqlError why;
    const auto fail = [&](const QString &what) {
        failWith(error, what + why.text());
        return std::nullopt;
    };
    RosterData data;
    // The sign-up's test unit is no team of the meet: no roster of its own, none of its rows.
    const SqlBinds ownTeams{{QStringLiteral("test"), TestTeamName}};
    const auto teams = queryRows(da, QStringLiteral("SELECT T.tID, T.gID, IFNULL(G.gName, ''), IFNULL(T.tName, ''), IFNULL(T.tAName, ''),"
                                          " IFNULL(T.TZ, ''), IFNULL(T.Leader, ''), IFNULL(T.Doctor, ''), IFNULL(T.coacher, '')"
                                          " FROM tb_Team AS T INNER JOIN tb_Group AS G ON G.gID = T.gID"
                                          " WHERE G.gID = G.GgID AND G.gID > 0 AND IFNULL(T.tName, '') <> :test ORDER BY T.tID"),
                                 ownTeams, &why);
    if (!teams)
        return fail(QStringLiteral("代表队读取失败："));
    for (const QVariantList &t : *teams)
        data.teams.append({t.at(0).toLongLong(), t.at(1).toInt(), rosterHeading(jetCStr(t.at(2)), jetCStr(t.at(3)), jetCStr(t.at(4))),
                           jetCStr(t.at(5)), jetCStr(t.at(6)), jetCStr(t.at(7)), jetCStr(t.at(8))});

    const auto subs = queryRows(da, QStringLiteral("SELECT T.tID, G.GgID, IFNULL(G.gName, '') FROM tb_Group AS G"
                                         " INNER JOIN tb_Team AS T ON G.gID = T.gID"
                                         " WHERE G.gID <> G.GgID AND G.gID > 0 AND IFNULL(T.tName, '') <> :test ORDER BY G.gID"),
                                ownTeams, &why);
    if (!subs)
        return fail(QStringLiteral("子组别读取失败："));
    for (const QVariantList &s : *subs) {
        const qint64 tID = s.at(0).toLongLong();
        data.subRows[s.at(1).toLongLong() * 1000 + tID % 1000].append({tID, jetCStr(s.at(2))});
    }

    const bool athletesRead = forEachRow(da, QStringLiteral("SELECT tID, athID, IFNULL(name, ''), IFNULL(sex, ''), IFNULL(s, ''), IFNULL(p, ''),"
                                                         " events FROM tb_Ath WHERE tID NOT IN (SELECT tID FROM tb_Team WHERE tName = :test)"
                                                         " ORDER BY tID, athID"), ownTeams,
                                         [&data, &lists](const SqlRowView &a) {
        const QString sex = a.text(3);
        data.athletes[a.toLongLong(0)].append({a.toLongLong(1), a.text(2), sex.isEmpty() ? QChar() : sex.front(), a.text(4),
                                               a.text(5), lists.list(a.toLongLong(1), a.text(6))});
        data.anyAthlete = true;
    }, &why);
    if (!athletesRead)
        return fail(QStringLiteral("运动员读取失败："));
    return data;
}

// The staff of a unit as paragraphs: team leader, leaders, doctor and coaches in one line as
// long as they fit, a long text of leaders, doctor or coaches starting a paragraph of its own
// (limit: bytes in code page 936), and the coaches after leader and team leader on their own.
QList<MarkText> rosterStaffParagraphs(const RosterTeam &t, int limit)
{
    QList<MarkText> paragraphs{MarkText()};
    int placed = 0;
    const auto tooLong = [limit](const QString &text) { return cp936Length(text) > limit; };
    if (!t.TZ.isEmpty()) {
        paragraphs.last().bold(QStringLiteral("团  长：")).text(t.TZ).separator();
        placed = 1;
    }
    if (!t.Leader.isEmpty()) {
        if (placed == 1 && tooLong(t.Leader))
            paragraphs.append(MarkText());
        paragraphs.last().bold(QStringLiteral("领  队：")).text(t.Leader).separator();
        ++placed;
    }
    if (!t.Doctor.isEmpty()) {
        if (placed == 2 && tooLong(t.Doctor))
            paragraphs.append(MarkText());
        paragraphs.last().bold(QStringLiteral("队  医：")).text(t.Doctor).separator();
        ++placed;
    }
    if (!t.coacher.isEmpty()) {
        if (placed == 2 || (placed == 1 && tooLong(t.coacher)))
            paragraphs.append(MarkText());
        paragraphs.last().bold(QStringLiteral("教  练：")).text(t.coacher);
    }
    if (paragraphs.size() == 1 && paragraphs.first().isEmpty())
        return {};
    return paragraphs;
}

MarkupAttrs rosterRowAttrs(const char *height, const char *size)
{
    return {{QStringLiteral("LH"), QString::fromLatin1(height)}, {QStringLiteral("FZ"), QString::fromLatin1(size)}};
}

QList<MarkupCell> rosterPadded(QList<MarkupCell> cells, int columns)
{
    while (cells.size() < columns)
        cells.append(MarkupCell());
    return cells;
}

// Layouts 0 to 3: the athletes fill each line from the left, the spacer column after an
// athlete's events left empty; the last line is filled up with empty cells.
void writeRosterLines(MarkupWriter &out, const RosterStyle &style, const QList<const RosterAthlete *> &athletes)
{
    const MarkupAttrs attrs = style.smallType ? rosterRowAttrs(".441", "10.5") : rosterRowAttrs(".7", "12");
    const bool withEvents = style.layout <= 1;
    QList<MarkupCell> line;
    for (const RosterAthlete *a : athletes) {
        if (style.bibDigits > 0)
            line.append(FormatAthNo(a->athID, style.bibDigits));
        line.append(FitTextWidth(a->name, style.nameLimit));
        if (withEvents) {
            line.append(FitTextWidth(a->events, style.secondLimit));
            if (line.size() < style.columns())
                line.append(MarkupCell());
        }
        if (line.size() >= style.columns()) {
            out.row(line, attrs);
            line.clear();
        }
    }
    if (!line.isEmpty())
        out.row(rosterPadded(line, style.columns()), attrs);
}

// Layout 4: per line of athletes a row of photos (an empty picture cell where the line ends),
// then bib and name, ID numbers and events, and a thin row before the next line.
void writeRosterPhotoLines(MarkupWriter &out, const RosterStyle &style, const QList<const RosterAthlete *> &athletes)
{
    const int perLine = style.columns();
    for (qsizetype first = 0; first < athletes.size(); first += perLine) {
        const QList<const RosterAthlete *> line = athletes.mid(first, perLine);
        out.begin(QStringLiteral("L"), rosterRowAttrs("3.84", "12"));
        for (int i = 0; i < perLine; ++i) {
            const QString photo = i < line.size() ? line.at(i)->photo : QString();
            if (photo.isEmpty())
                out.empty(QStringLiteral("p"));
            else
                out.element(QStringLiteral("p"), {}, photo);
        }
        out.end();
        QList<MarkupCell> names, numbers, events;
        for (const RosterAthlete *a : line) {
            names.append(FitTextWidth(FormatAthNo(a->athID, style.bibDigits) + a->name, style.nameLimit));
            numbers.append(FitTextWidth(a->s, style.secondLimit));
            events.append(FitTextWidth(a->events, style.secondLimit));
        }
        out.row(rosterPadded(names, perLine), rosterRowAttrs("0.55", "12"));
        out.row(rosterPadded(numbers, perLine), rosterRowAttrs("0.55", "10.5"));
        out.row(rosterPadded(events, perLine), rosterRowAttrs("0.55", "10.5"));
        if (first + perLine < athletes.size())
            out.row(rosterPadded({}, perLine), rosterRowAttrs("0.3", "6.5"));
    }
}

// One row of a unit (its own, or its row in a sub-group, whose name then stands before each
// sex): per sex its team events and the table of its athletes.
void writeRosterRow(MarkupWriter &out, const RosterStyle &style, const MarkupAttrs &tableOpen, const QString &subName,
                    const QList<RosterAthlete> &athletes)
{
    // A sex is matched on the first character of its label ('混', '男', '女').
    for (const char *const sexLabel : {"混合", "男子", "女子"}) {
        const QString sexText = QString::fromUtf8(sexLabel);
        const QChar sex = sexText.front();
        QStringList teamEvents;
        QList<const RosterAthlete *> people;
        bool any = false;
        for (const RosterAthlete &a : athletes) {
            if (a.sex != sex)
                continue;
            any = true;
            if (a.athID >= 0)
                people.append(&a);
            else if (!a.events.isEmpty())
                teamEvents.append(a.events);
        }
        if (!any)
            continue;
        const QString label = subName + sexText + QStringLiteral("：");
        if (!teamEvents.isEmpty())
            out.paragraph(MarkText().bold(label).text(teamEvents.join(QStringLiteral("、"))), QStringLiteral("DTsex"));
        else if (style.layout != 4 && sexText != QStringLiteral("混合"))
            out.paragraph(MarkText().bold(label), QStringLiteral("DTsex"));
        if (people.isEmpty())
            continue;
        out.begin(QStringLiteral("tt"), tableOpen);
        out.columnWidths(style.widths);
        out.alignments(style.alignments);
        if (style.layout == 4)
            writeRosterPhotoLines(out, style, people);
        else
            writeRosterLines(out, style, people);
        out.end();
    }
}

// The bib columns of layouts 0 and 2 hold their digits on one line at the rows' type size: a
// column too narrow for them takes the room from the events (layout 0) or name (layout 2)
// beside it, whose limit shrinks by the half-width units it gave up.
void fitRosterBibs(RosterStyle &style)
{
    if (style.bibDigits <= 0 || (style.layout != 0 && style.layout != 2))
        return;
    const double points = style.smallType ? 10.5 : 12;
    const int stride = style.layout == 0 ? 4 : 2;
    const int donorOffset = style.layout == 0 ? 2 : 1;
    double taken = 0;
    for (int bib = 0; bib + donorOffset < style.columns(); bib += stride)
        taken = std::max(taken, widenForDigits(style.widths, bib, bib + donorOffset, style.bibDigits, points));
    if (taken <= 0)
        return;
    int &limit = style.layout == 0 ? style.secondLimit : style.nameLimit;
    limit = std::max(1, limit - int(std::ceil(taken / markupUnitWidth(points) - 1e-9)));
}

} // namespace

RosterStyle rosterStyle(int code, const QString &paper, int bibDigits, int photosPerLine)
{
    RosterStyle style;
    int layout = code;
    if (code >= 32) {
        layout = (code - 32) / 10;
        style.smallType = (code - 32) % 10 > 0;
    }
    if (layout < 0 || layout > 4)
        layout = 0;
    if (bibDigits <= 0 && (layout == 0 || layout == 2))
        ++layout;
    style.layout = layout;
    const bool a4 = paper == QLatin1String("A4");
    const int digits = std::clamp(bibDigits, 3, 6);
    if (bibDigits > 0 && (layout == 0 || layout == 2 || layout == 4))
        style.bibDigits = bibDigits;
    switch (layout) {
    case 0: {
        const RosterBibColumns &c = kLayout0[digits - 3];
        const double bib = a4 ? c.bibA4 : c.bibOther, events = a4 ? c.eventsA4 : c.eventsOther;
        style.widths = {bib, 1.75, events, a4 ? c.spacerA4 : 0.2, bib, 1.75, events};
        style.nameLimit = 8;
        style.secondLimit = a4 ? c.limitA4 : c.limitOther;
        style.alignments = rosterAlign("-", 7);
        break;
    }
    case 1:
        style.widths = a4 ? QList<double>{1.85, 6.3, 0.2, 1.85, 6.3} : QList<double>{1.85, 5.4, 0.2, 1.85, 5.4};
        style.nameLimit = 8;
        style.secondLimit = a4 ? 30 : 27;
        style.alignments = rosterAlign("-", 5);
        break;
    case 2: {
        const RosterPairColumns &c = kLayout2[digits - 3][a4 ? 0 : 1];
        style.widths = rosterRepeat({c.bib, c.name}, c.pairs);
        style.nameLimit = c.limit;
        style.alignments = rosterAlign("-", style.widths.size());
        break;
    }
    case 3:
        style.widths = rosterRepeat({a4 ? 2.06 : 1.84}, 8);
        style.nameLimit = a4 ? 10 : 8;
        style.alignments = rosterAlign("-", 8);
        break;
    default: {
        const int perLine = photosPerLine == 4 || photosPerLine == 5 ? photosPerLine : 6;
        style.widths = rosterRepeat({perLine == 6 ? 2.8 : perLine == 5 ? 3.35 : 4.2}, perLine);
        style.nameLimit = perLine == 6 ? 12 : perLine == 5 ? 15 : 19;
        style.secondLimit = perLine == 6 ? 14 : perLine == 5 ? 17 : 22;
        style.alignments = rosterAlign("^", perLine);
        break;
    }
    }
    fitRosterBibs(style);
    return style;
}

int RosterPhotosPerLine(DataAccess &da)
{
    const int perLine = SettingsRows(da).read(kRosterPhotosRow, QStringLiteral("6")).trimmed().toInt();
    return perLine >= 4 && perLine <= 6 ? perLine : 6;
}

bool setRosterPhotosPerLine(DataAccess &da, int perLine)
{
    if (perLine < 4 || perLine > 6)
        return false;
    return SettingsRows(da).write(kRosterPhotosRow, QString::number(perLine));
}

bool WriteRosterChapter(MarkupWriter &out, DataAccess &da, AppContext &ctx, const QString &paper, int code,
                        const MarkupAttrs &tableOpen, QString *error)
{
    // The athletes are read once: their event lists are rebuilt (when due) in the same read.
    AthEventLists lists;
    if (!lists.begin(ctx, da, error))
        return false;
    const std::optional<RosterData> data = readRoster(da, lists, error);
    if (!data || !lists.finish(ctx, da, error))
        return false;
    if (!data->anyAthlete)
        return true;
    const RosterStyle style = rosterStyle(code, paper, ctx.BibClothDigits, RosterPhotosPerLine(da));
    const int staffLimit = paper == QLatin1String("A4") ? 36 : 30;
    out.beginChapter(QStringLiteral("代表队名单"));
    for (const RosterTeam &team : data->teams) {
        out.paragraph(team.heading, QStringLiteral("DTname"));
        for (const MarkText &staff : rosterStaffParagraphs(team, staffLimit))
            out.paragraph(staff, QStringLiteral("DTleader"));
        writeRosterRow(out, style, tableOpen, QString(), data->athletes.value(team.tID));
        for (const RosterSubRow &sub : data->subRows.value(qint64(team.gID) * 1000 + team.tID % 1000))
            writeRosterRow(out, style, tableOpen, sub.gName, data->athletes.value(sub.tID));
    }
    out.end();
    return true;
}
