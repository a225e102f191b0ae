/*
 * Builds the password hand-out for the sign-up site, as a table or as QR cards, and records that
 * it went out. MakeSignPasswordDocument drives the work: it gets through its checks first, gathers
 * meet name, address and deadline into one SignPasswordSite, then has signPasswordRecords or
 * signPasswordCards turn the teams into plain rows. CreatPWSTable or CreatPWSTableEWM feeds those
 * rows to the matching markup writer inside a callback of MakeMarkupDocument. The row builders
 * touch neither database nor files. The handed-out passwords are stored last, because they depend
 * on the document having been written.
 */
#include "services/passworddocs.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"

#include <QDir>

namespace {

// Sets both the number of identical cards in the uniform mode and the multiple that team cards are
// filled up to, so the two modes cannot drift apart.
constexpr int kCardsPerPage = 6;
constexpr int kBlocksPerPage = 10;
// Days after which the site is thought stale and its recreation offered first.
constexpr int kStaleSiteDays = 30;

const QString kPwsAllGroups = QStringLiteral("各组别");

const SysRowKey kSignCreatedRow = SysRowKey::of(QStringLiteral("WebBM"), QStringLiteral("cTime"));

// When the site was last created; the creation window takes an empty time as three months back.
QDateTime signSiteCreated(DataAccess &da, const QDateTime &now)
{
    const std::optional<QDateTime> stored = dateFromText(SettingsRows(da).read(kSignCreatedRow));
    // A stored text that yields no date is treated like a missing one. Three months is always more
    // than kStaleSiteDays, so such a site leads to the question about recreating it.
    return stored ? *stored : now.addMonths(-3);
}

} // namespace

QString signUpAddress(const AppContext &ctx)
{
    // The web code is not checked here; with an empty one the path would be just "bm/".
    // MakeSignPasswordDocument turns that case away before it asks for the address.
    return ServiceAddress(ctx, QStringLiteral("bm/") + ctx.GameCode);
}

QString signDeadlineText(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QList<SignPasswordCard> signPasswordCards(const QList<SignTeamRow> &teams, bool uniform, const QString &initialPassword)
{
    // The team list is ignored in the uniform mode. Otherwise each number is the list size before
    // the append plus one, so the first team gets 1.
    QList<SignPasswordCard> cards;
    if (uniform) {
        for (int i = 0; i < kCardsPerPage; ++i)
            cards.append({kPwsAllGroups, QStringLiteral("各参赛队"), initialPassword, QString(), true});
        return cards;
    }
    for (const SignTeamRow &team : teams)
        cards.append({team.gName, team.tName, team.sPassword, QString::number(cards.size() + 1), false});
    // Seven teams give 7 cards, and 5 empty ones bring the set to 12. Six teams need none, and an
    // empty team list stays empty because 0 is already a multiple of six.
    while (cards.size() % kCardsPerPage != 0)
        cards.append(SignPasswordCard());
    return cards;
}

void writeSignPasswordCards(MarkupWriter &out, const SignPasswordSite &site, const QList<SignPasswordCard> &cards)
{
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("参赛卡")}, {QStringLiteral("tb"), QStringLiteral("1")}});
    out.empty(QStringLiteral("t"), {{QStringLiteral("gn"), QString()}, {QStringLiteral("dt"), QString()}});
    // Filler cards are written like the others: they carry the heading, address, deadline and QR
    // code, and only group, team, password and number stay blank.
    for (const SignPasswordCard &card : cards) {
        out.begin(QStringLiteral("a"), {{QStringLiteral("x"), site.meetName + QStringLiteral(" 网络报名")},
                                        {QStringLiteral("n"), site.address},
                                        {QStringLiteral("b"), site.deadline},
                                        {QStringLiteral("h"), (card.initial ? QStringLiteral("初始") : QString()) + QStringLiteral("密码：")},
                                        {QStringLiteral("g"), card.group},
                                        {QStringLiteral("t"), card.team},
                                        {QStringLiteral("s"), card.password},
                                        {QStringLiteral("i"), card.number}});
        out.element(QStringLiteral("p"),
                    {{QStringLiteral("pw"), QStringLiteral("2.5")}, {QStringLiteral("ph"), QStringLiteral("2.5")}, {QStringLiteral("u"), site.address}},
                    QString());
        out.end();
    }
}

QList<SignPasswordRecord> signPasswordRecords(const QList<SignTeamRow> &teams, bool uniform, const QString &initialPassword)
{
    if (uniform)
        return {{kPwsAllGroups, QStringLiteral("所有参赛队"), QString(), initialPassword}};
    // Checked after the uniform mode, so an initial password still gets its block when no team is
    // listed yet.
    if (teams.isEmpty())
        return {{kPwsAllGroups, QStringLiteral("所有参赛队"), QString(), QStringLiteral("需自行注册")}};
    QList<SignPasswordRecord> records;
    for (const SignTeamRow &team : teams)
        records.append({team.gName, team.tName, team.sUser, team.sPassword});
    return records;
}

void writeSignPasswordTable(MarkupWriter &out, const SignPasswordSite &site, const QList<SignPasswordRecord> &records)
{
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("密码表")}, {QStringLiteral("pM"), QStringLiteral("1,1,2.2,2.2,0.8,0.6")}});
    out.beginChapter(MarkText());
    const QString cutLine(73, QLatin1Char('-'));
    // Counts from 1 because n is also the printed block number and drives the page break; the list
    // index is therefore n - 1.
    for (int n = 1; n <= records.size(); ++n) {
        const SignPasswordRecord &record = records.at(n - 1);
        if (n > 1)
            out.paragraph(cutLine, QStringLiteral("pwsCutLine"));
        out.begin(QStringLiteral("tt"), {{QStringLiteral("br"), QStringLiteral("1")}});
        // Seven widths, matching the seven alignments below and the seven cells of each row. A
        // column added or removed has to change in all of them, and in the loop that joins the
        // address cells.
        out.columnWidths({2.1, 2.3, 2.1, 3.5, 2.1, 3.5, 1.2});
        out.alignments(QStringLiteral("-|-|-|-|-|-|^"));
        const MarkupAttrs line{{QStringLiteral("LH"), QStringLiteral("0.7")}};
        out.row({QStringLiteral("组  别："), record.group, QStringLiteral("单  位："), record.team, QStringLiteral("密  码："),
                 record.password, QString::number(n)},
                line);
        QList<MarkupCell> address{MarkupCell::mergeRight(MarkText(QStringLiteral("　　报名网址：") + site.address
                                                                  + QStringLiteral("         报名截止日期：") + site.deadline))};
        // The address cell spans the whole row: the merging cell is column 0 and the six joined
        // cells fill columns 1 to 6, which keeps the row at seven cells.
        for (int c = 1; c < 7; ++c)
            address.append(MarkupCell::joinLeft());
        out.row(address, line);
        out.end();
        if (n % kBlocksPerPage == 0)
            out.empty(QStringLiteral("NP"));
    }
    out.end();
}

bool CreatPWSTable(AppContext &ctx, DocBridge &bridge, const QString &target, const SignPasswordSite &site,
                   const QList<SignPasswordRecord> &records, QString *error)
{
    // The callback itself never reports a failure, so a false result comes from
    // MakeMarkupDocument.
    return MakeMarkupDocument(ctx, bridge, QStringLiteral("密码表"), target, 1,
                              [&](MarkupWriter &out, QString *) {
                                  writeSignPasswordTable(out, site, records);
                                  return true;
                              },
                              error);
}

bool CreatPWSTableEWM(AppContext &ctx, DocBridge &bridge, const QString &target, const SignPasswordSite &site,
                      const QList<SignPasswordCard> &cards, QString *error)
{
    return MakeMarkupDocument(ctx, bridge, QStringLiteral("证/卡"), target, 1,
                              [&](MarkupWriter &out, QString *) {
                                  writeSignPasswordCards(out, site, cards);
                                  return true;
                              },
                              error, ctx.AppPath + QStringLiteral("/DAT/J005.DAT"));
}

QString signPasswordTarget(const AppContext &ctx)
{
    return ctx.OutPath + QLatin1Char('/') + captionFileName(QStringLiteral("密码表(网络报名)-"), ctx.CurGameName, QStringLiteral(".DOCX"));
}

SignPasswordOutcome MakeSignPasswordDocument(AppContext &ctx, DocBridge &bridge, DataAccess &da,
                                             const SignPasswordRequest &request)
{
    if (ctx.GameCode.isEmpty()) {
        MsgBoxEx(QStringLiteral("请先创建网络报名系统！"), MsgInformation, MsgTitleNote);
        return SignPasswordOutcome::NoSite;
    }
    // Counts calendar days and ignores the time of day: a site created 30 days ago passes without
    // a question, one created 31 days ago asks. Answering anything but yes goes on with the
    // existing site.
    const qint64 days = signSiteCreated(da, request.now).date().daysTo(request.now.date());
    if (days > kStaleSiteDays
        && MsgBoxEx(QStringLiteral("上次创建网络报名系统是 %1 天前！").arg(days) + MsgBr2
                        + QStringLiteral("建议重新创建报名系统，再生成【密码表】") + MsgBr2 + QStringLiteral("是否重新创建网络报名系统？"),
                    MsgYesNo | MsgQuestion, MsgTitleNote)
               == MsgYes) {
        if (request.recreate)
            request.recreate();
        return SignPasswordOutcome::Recreating;
    }
    const SignPasswordSite site{ctx.CurGameName, signUpAddress(ctx), signDeadlineText(request.deadline)};
    if (site.address.isEmpty()) {
        MsgBoxEx(ServiceNotConfiguredText, MsgInformation, MsgTitleNote);
        return SignPasswordOutcome::NotWritten;
    }
    const QString target = signPasswordTarget(ctx);
    // Done before the controls are switched off, so a target that cannot be prepared returns
    // without having to switch them on again.
    if (bridge.PrepDocFile(target, 0) != 0)
        return SignPasswordOutcome::NotWritten;

    // From here to busy(false) there is no return, which keeps the two calls paired. A new early
    // exit in between would leave the window's controls off.
    if (request.busy)
        request.busy(true);
    QString reason;
    const bool written =
        request.qrCards
            ? CreatPWSTableEWM(ctx, bridge, target, site, signPasswordCards(request.teams, request.uniform, request.initialPassword), &reason)
            : CreatPWSTable(ctx, bridge, target, site, signPasswordRecords(request.teams, request.uniform, request.initialPassword),
                            &reason);
    // Only a document that came out was handed out.
    const bool noted = written && da.RunSql(QStringLiteral("UPDATE tb_Team SET oPassword = sPassword"));
    if (request.busy)
        request.busy(false);

    // Must come before the test of noted: noted is also false when nothing was written, and the
    // box below would then claim that the document exists.
    if (!written) {
        // An empty reason means that the failure was already shown, so a second box is avoided.
        if (!reason.isEmpty())
            MsgBoxEx((request.qrCards ? QStringLiteral("CreatPWSTableEWM_Err！") : QStringLiteral("CreatPWSTable_Err！")) + MsgBr2 + reason,
                     MsgCritical, QStringLiteral("错误"));
        return SignPasswordOutcome::NotWritten;
    }
    // The document exists at this point, so a failed update only warns and the outcome stays
    // Written.
    if (!noted)
        MsgBoxEx(QStringLiteral("密码表已生成，但各单位已发放的密码未能记录：") + MsgBr2 + da.lastError().text().trimmed(), MsgCritical,
                 QStringLiteral("错误"));
    if (request.qrCards)
        MsgBoxEx(QStringLiteral("生成密码表 成功！") + MsgBr2 + QStringLiteral("文件在 ") + QDir::toNativeSeparators(ctx.OutPath)
                     + QStringLiteral(" 文件夹内！") + MsgBr2 + QStringLiteral("请务必微信扫一扫二维码试试！"),
                 MsgInformation, MsgTitleNote);
    return SignPasswordOutcome::Written;
}
