/*
 * Builds the card files for athletes and for team staff. Each maker reads its rows from the meet
 * database into card records held in memory, then hands them to one shared step that writes the
 * markup document and has the bridge convert it with a Word template. Group, team and event
 * lookups are read first into hashes, so the last pass over the people only joins by id. A failed
 * read of those rows ends the run with its message in error, before any document is begun.
 */
#include "books/athcards.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"

#include <QHash>
#include <QStringList>

namespace {

const QString kAthCardKind = QStringLiteral("证/卡");
const QString kAthCardRoot = QStringLiteral("参赛卡");
// A photo text this long or shorter is no picture the site stored.
constexpr qsizetype kAthCardPhotoMin = 1024;

// Ids as a list for an IN condition; the ids are the program's own numbers.
QString athCardIdList(const QList<int> &ids)
{
    // Ids 3 and 7 give "3,7". An empty list gives an empty text, and "IN ()" is no valid
    // condition, so callers test for an empty list first.
    QStringList out;
    for (int id : ids)
        out << QString::number(id);
    return out.join(QLatin1Char(','));
}

// The sex a label keeps ("男" or "女"), or "" for both.
QString athCardSex(const QString &label)
{
    // "甲组男子" gives "男": the last two characters, then the first of those. A label that ends in "男"
    // alone counts as both sexes.
    if (label.endsWith(QStringLiteral("男子")) || label.endsWith(QStringLiteral("女子")))
        return label.right(2).left(1);
    return QString();
}

// The meet's days as the card set's heading shows them: "2026年05月01日～05月03日".
QString athCardDates(DataAccess &da)
{
    SettingsRows rows(da);
    // A day that yields no date leaves its side empty, so with neither day set the heading shows
    // only "～".
    auto format = [&](const QString &name, const QString &pattern) {
        const std::optional<QDateTime> day = dateFromText(rows.read(SysRowKey::byNameOnly(name)));
        return day ? day->date().toString(pattern) : QString();
    };
    return format(QStringLiteral("dateS"), QStringLiteral("yyyy年MM月dd日")) + QStringLiteral("～")
           + format(QStringLiteral("dateE"), QStringLiteral("MM月dd日"));
}

// One card record: its attributes and its photo ("" for none).
struct AthCardRecord {
    MarkupAttrs attrs;
    QString photo;
};

void writeAthCardDocument(MarkupWriter &out, const QString &layout, const MarkupAttrs &heading,
                          const QList<AthCardRecord> &records)
{
    // The layout travels as the tb attribute of the document, so one writer serves both the table
    // and the plain template.
    out.beginDocument({{QStringLiteral("v"), kAthCardRoot}, {QStringLiteral("tb"), layout}});
    // The staff passes hand in an empty heading and so get no t element.
    if (!heading.list().isEmpty())
        out.empty(QStringLiteral("t"), heading);
    for (const AthCardRecord &record : records) {
        out.begin(QStringLiteral("a"), record.attrs);
        if (!record.photo.isEmpty())
            out.element(QStringLiteral("p"), {}, record.photo);
        out.end();
    }
}

// Writes and converts the card document; the success box names the folder.
bool makeAthCardFile(AppContext &ctx, DocBridge &bridge, const QString &target, const QString &templ, int action,
                     const QString &layout, const MarkupAttrs &heading, const QList<AthCardRecord> &records,
                     bool tellWhere, const QString &done, QString *error)
{
    // The writing callback has nothing that can fail, since every record is already in memory; a
    // false result comes from readying the target or converting.
    const bool made = MakeMarkupDocument(ctx, bridge, kAthCardKind, target, action,
                                         [&](MarkupWriter &out, QString *) {
                                             writeAthCardDocument(out, layout, heading, records);
                                             return true;
                                         },
                                         error, templ);
    if (made && tellWhere)
        MsgBoxEx(done + MsgBr2 + QStringLiteral("文件在 ") + ctx.AppPath + QLatin1Char('/') + AthCardsFolder
                     + QStringLiteral(" 文件夹内！"),
                 MsgInformation, MsgTitleNote);
    return made;
}

QString athCardTemplate(const AppContext &ctx, const QString &name)
{
    return ctx.AppPath + QLatin1Char('/') + AthCardsFolder + QLatin1Char('/') + name;
}

} // namespace

QString askAthCardLayout()
{
    // The second button is the default, so pressing Enter answers No and gives "0".
    return MsgBoxEx(QStringLiteral("是否用表格参赛卡模板？"), MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) == MsgYes
               ? QStringLiteral("1")
               : QStringLiteral("0");
}

QString athCardsTarget(const AppContext &ctx, const QString &label)
{
    // The path depends only on the label and the meet name, not on the groups or teams chosen, so
    // files made in one run need labels that differ.
    return ctx.AppPath + QLatin1Char('/') + AthCardsFolder + QLatin1Char('/')
           + captionFileName(QString(), label.isEmpty() ? ctx.CurGameName : label, QStringLiteral("-参赛证.docx"));
}

QString staffCardsTarget(const AppContext &ctx)
{
    return ctx.AppPath + QLatin1Char('/') + AthCardsFolder + QLatin1Char('/')
           + captionFileName(QString(), ctx.CurGameName, QStringLiteral("-随队人员证.docx"));
}

bool MakeAthCards(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QList<int> &groups, const QList<int> &teams,
                  const QString &label, const QString &tableStyle, QString *error)
{
    const QString sex = athCardSex(label);
    // An explicit tableStyle wins over the label: "0" with a label ending in "女子" stays "0",
    // though the sex filter below still applies. The question, when needed, comes before any
    // query.
    const QString layout = !tableStyle.isEmpty() ? tableStyle : !sex.isEmpty() ? QStringLiteral("1") : askAthCardLayout();

    // This condition only decides which group names are loaded. A team whose group is not among
    // them still gets its cards, with an empty group name.
    const QString groupWhere = groups.isEmpty() ? QStringLiteral("gID > 0")
                                                : QStringLiteral("gID IN (%1)").arg(athCardIdList(groups));
    // Listed teams win over listed groups. The group case relies on team ids carrying their group
    // in the thousands: by whole-number division, team 3012 belongs to group 3.
    const QString teamWhere = !teams.isEmpty()  ? QStringLiteral("tID IN (%1)").arg(athCardIdList(teams))
                              : !groups.isEmpty() ? QStringLiteral("tID / 1000 IN (%1)").arg(athCardIdList(groups))
                                                  : QStringLiteral("1 = 1");
    QVariantMap sexBind;
    // The same condition picks the athletes in the event query's subselect and in the final query,
    // so both cover the same people. Its column names are unqualified because both places select
    // from tb_Ath alone.
    QString athWhere = QStringLiteral("athID > 0 AND (") + teamWhere + QLatin1Char(')');
    if (!sex.isEmpty()) {
        athWhere += QStringLiteral(" AND sex = :sex");
        sexBind.insert(QStringLiteral("sex"), sex);
    }

    // Reads the database's last error when called, so it has to run right after the failed query
    // and before another one.
    auto failedRead = [&](const QString &what) { return failWith(error, what + da.lastError().text()); };
    QHash<int, QString> groupNames;
    auto rs = da.OpenRs(QStringLiteral("SELECT gID, gName FROM tb_Group WHERE ") + groupWhere + QStringLiteral(" ORDER BY gID"));
    if (!rs)
        return failedRead(QStringLiteral("组别读取失败："));
    for (; !rs->Eof(); rs->MoveNext())
        groupNames.insert(rs->value(0).toInt(), rs->text(1));
    QHash<int, std::pair<int, QString>> teamRows; // tID -> gID, tName
    rs = da.OpenRs(QStringLiteral("SELECT gID, tID, tName FROM tb_Team WHERE (") + teamWhere + QStringLiteral(") ORDER BY gID, tID"));
    if (!rs)
        return failedRead(QStringLiteral("单位读取失败："));
    for (; !rs->Eof(); rs->MoveNext())
        teamRows.insert(rs->value(1).toInt(), {rs->value(0).toInt(), rs->text(2)});
    // Each event without a trailing "A" (a team letter), in event order.
    QHash<qint64, QStringList> events;
    rs = da.OpenRs(QStringLiteral("SELECT S.athID, V.event FROM tb_evID AS V INNER JOIN tb_JBevent AS J ON V.evID = J.evID"
                                  " INNER JOIN tb_Sign AS S ON J.eventID = S.eventID WHERE S.athID IN (SELECT athID FROM tb_Ath WHERE ")
                       + athWhere + QStringLiteral(") ORDER BY S.athID, V.evID"),
                   {}, {}, SqlBinds(sexBind));
    if (!rs)
        return failedRead(QStringLiteral("报名项目读取失败："));
    for (; !rs->Eof(); rs->MoveNext()) {
        QString event = rs->text(1);
        // "跳远A" becomes "跳远", while "跳远B" stays as it is. The query's order by evID is kept
        // because names are appended as they come.
        if (event.endsWith(QLatin1Char('A')))
            event.chop(1);
        events[rs->value(0).toLongLong()].append(event);
    }
    rs = da.OpenRs(QStringLiteral("SELECT athID, tID, name, sex, aNo, s, p, birth FROM tb_Ath WHERE ") + athWhere
                       + QStringLiteral(" ORDER BY athID"),
                   {}, {}, SqlBinds(sexBind));
    if (!rs)
        return failedRead(QStringLiteral("运动员读取失败："));
    QList<AthCardRecord> records;
    for (; !rs->Eof(); rs->MoveNext()) {
        const qint64 athID = rs->value(0).toLongLong();
        // An unknown team id yields group 0 and an empty name, so the card is still made with
        // those fields blank.
        const auto team = teamRows.value(rs->value(1).toInt());
        AthCardRecord record;
        // The attribute letters are what the template's fields receive, and here s is the sex,
        // unlike in the staff passes. Apostrophes are stripped from the s column before it goes
        // out as i.
        record.attrs = {{QStringLiteral("g"), groupNames.value(team.first)},
                        {QStringLiteral("t"), team.second},
                        {QStringLiteral("s"), rs->text(3)},
                        {QStringLiteral("n"), rs->text(2)},
                        {QStringLiteral("h"), FormatAthNo(athID, ctx.BibClothDigits)},
                        {QStringLiteral("e"), events.value(athID).join(QStringLiteral("、"))},
                        {QStringLiteral("x"), rs->text(4)},
                        {QStringLiteral("i"), rs->text(5).remove(QLatin1Char('\''))},
                        {QStringLiteral("b"), rs->text(7)}};
        const QString photo = rs->text(6);
        // A text of exactly 1024 characters is dropped and one of 1025 is kept. The athlete gets a
        // card either way, only without a p element.
        if (photo.size() > kAthCardPhotoMin)
            record.photo = photo;
        records.append(record);
    }
    // Releases the last result set before the meet's days are read through the same database and
    // the file is made.
    rs.reset();

    const MarkupAttrs heading{{QStringLiteral("gn"), ctx.CurGameName}, {QStringLiteral("dt"), athCardDates(da)}};
    // An empty tableStyle means a single file made for the operator, so action is 1; files of a
    // run pass 0. The box needs both an empty tableStyle and a label without a sex.
    return makeAthCardFile(ctx, bridge, athCardsTarget(ctx, label), athCardTemplate(ctx, QStringLiteral("参赛证模板.docx")),
                           tableStyle.isEmpty() ? 1 : 0, layout, heading, records, sex.isEmpty() && tableStyle.isEmpty(),
                           QStringLiteral("生成的参赛证成功！"), error);
}

// Takes the staff of all teams in one query, with the team names looked up from a hash filled
// beforehand.
bool MakeStaffCards(AppContext &ctx, DocBridge &bridge, DataAccess &da, QString *error)
{
    QHash<int, QString> teamNames; // tID -> "group.team"
    auto rs = da.OpenRs(QStringLiteral("SELECT T.tID, G.gName, T.tName FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID"));
    if (!rs)
        return failWith(error, QStringLiteral("单位读取失败：") + da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext())
        teamNames.insert(rs->value(0).toInt(), rs->text(1) + QLatin1Char('.') + rs->text(2));
    rs = da.OpenRs(QStringLiteral("SELECT tID, pName, pJob, s, p FROM tb_TeamLD ORDER BY tID, pID"));
    if (!rs)
        return failWith(error, QStringLiteral("随队人员读取失败：") + da.lastError().text());
    QList<AthCardRecord> records;
    for (; !rs->Eof(); rs->MoveNext()) {
        AthCardRecord record;
        // Here g holds group and team joined by a dot, t the job and s the s column as stored.
        record.attrs = {{QStringLiteral("g"), teamNames.value(rs->value(0).toInt())},
                        {QStringLiteral("t"), rs->text(2)},
                        {QStringLiteral("s"), rs->text(3)},
                        {QStringLiteral("n"), rs->text(1)}};
        // No minimum length is applied here, so whatever non-empty text is stored goes out as the
        // photo.
        record.photo = rs->text(4);
        records.append(record);
    }
    rs.reset();
    // Leaves error untouched, so a caller can tell "no staff" from a failed read by the missing
    // message. It also comes before the layout question, which would be pointless without passes
    // to make.
    if (records.isEmpty())
        return false;

    const QString layout = askAthCardLayout();
    return makeAthCardFile(ctx, bridge, staffCardsTarget(ctx), athCardTemplate(ctx, QStringLiteral("随队人员证模板.docx")), 1,
                           layout, {}, records, true, QStringLiteral("生成的参赛证成功！"), error);
}
