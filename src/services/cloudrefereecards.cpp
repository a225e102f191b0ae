/*
 * Fetches the cloud referees' logins from the service and writes them as cards, one per login,
 * into a document in the export folder. MakeCloudRefereeCards sends the request, sorts the answer
 * into an outcome, and only for a usable one passes a callback to MakeMarkupDocument; that
 * callback parses the reply and emits the cards. Messages to the operator are shown here too,
 * except after a release.
 */
#include "services/cloudrefereecards.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "online/zevxmlhttp.h"

namespace {

constexpr int kCloudCardsPerPage = 6;
const QString kCloudNoLogins = QStringLiteral("NoAuth");

} // namespace

QList<CloudRefereeLogin> parseCloudRefereeLogins(const QString &reply)
{
    QStringList records = reply.split(QStringLiteral("↓"));
    // Drops the text after the last ↓. split() returns at least one piece even for an empty reply,
    // so there is something to remove, and an empty reply gives no logins.
    records.removeLast();
    QList<CloudRefereeLogin> logins;
    for (const QString &record : std::as_const(records)) {
        const QStringList f = record.split(QStringLiteral("↑"));
        // Field 2 is skipped: "a↑b↑c↑d↑e" gives a, b, d and e. value() returns an empty string for
        // a field that isn't there, so a short record still becomes a login, with blanks.
        logins << CloudRefereeLogin{f.value(0), f.value(1), f.value(3), f.value(4)};
    }
    return logins;
}

QString cloudRefereeAddress(const AppContext &ctx)
{
    return ServiceAddress(ctx, QStringLiteral("r"));
}

void writeCloudRefereeCards(MarkupWriter &out, const QString &meetName, const QString &webCode, const QString &address,
                            const QList<CloudRefereeLogin> &logins)
{
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("参赛卡")}, {QStringLiteral("tb"), QStringLiteral("1")}});
    out.empty(QStringLiteral("t"), {{QStringLiteral("gn"), QString()}, {QStringLiteral("dt"), QString()}});
    for (const CloudRefereeLogin &login : logins) {
        out.begin(QStringLiteral("a"),
                  {{QStringLiteral("x"), meetName + QStringLiteral(" 云裁判")},
                   {QStringLiteral("n"), address},
                   {QStringLiteral("d"), webCode},
                   {QStringLiteral("t"), login.name},
                   {QStringLiteral("s"), login.password},
                   {QStringLiteral("g"), login.group},
                   {QStringLiteral("b"), login.validUntil.isEmpty() ? QString() : QStringLiteral("权限截止日期：") + login.validUntil}});
        out.element(QStringLiteral("p"),
                    {{QStringLiteral("pw"), QStringLiteral("2.5")}, {QStringLiteral("ph"), QStringLiteral("2.5")}, {QStringLiteral("u"), address}},
                    QString());
        out.end();
    }
    // Fills the last page with empty cards: 8 logins run n from 8 to 11 and add four, making 12.
    // With 6 or 0 logins none is added.
    for (qsizetype n = logins.size(); n % kCloudCardsPerPage != 0; ++n) {
        out.begin(QStringLiteral("a"), {{QStringLiteral("x"), QString()},
                                        {QStringLiteral("d"), QString()},
                                        {QStringLiteral("n"), QString()},
                                        {QStringLiteral("t"), QString()},
                                        {QStringLiteral("s"), QString()},
                                        {QStringLiteral("g"), QString()},
                                        {QStringLiteral("b"), QString()}});
        out.end();
    }
}

QString cloudRefereeCardsTarget(const AppContext &ctx)
{
    return ctx.OutPath + QLatin1Char('/') + captionFileName(QStringLiteral("云裁判-"), ctx.CurGameName, QStringLiteral(".DOCX"));
}

CloudCardsOutcome MakeCloudRefereeCards(AppContext &ctx, DocBridge &bridge, ZEVxmlHttp &http)
{
    QString user;
    QString password;
    const HttpOutcome outcome = http.Auth(QStringLiteral("s/Cloud_Auth.asp"), 3, QString(), &user, &password, true, 30000);
    // Returns without a message and without using ctx, bridge or http again.
    if (outcome.kind == HttpOutcome::Released)
        return CloudCardsOutcome::Released;
    if (outcome.kind != HttpOutcome::End) {
        MsgBoxEx(QStringLiteral("Code:") + QString::number(outcome.code) + MsgBr2 + QStringLiteral("Msg:") + outcome.msg, MsgCritical,
                 QStringLiteral("错误"));
        return CloudCardsOutcome::Failed;
    }
    // Has to come before the parsing: NoAuth contains no ↓, so the parser would drop it as the
    // tail and yield no logins.
    if (outcome.code == 3 && outcome.msg == kCloudNoLogins) {
        MsgBoxEx(QStringLiteral("无有效裁判组帐号！"), MsgOkOnly, MsgTitleNote);
        return CloudCardsOutcome::NoLogins;
    }
    const QString address = cloudRefereeAddress(ctx);
    // A code other than 3 makes this false without writing, and ends in the same message as a
    // failed write. The callback captures by reference, so it must run before this function
    // returns.
    const bool written = outcome.code == 3
                      && MakeMarkupDocument(
                             ctx, bridge, QStringLiteral("证/卡"), cloudRefereeCardsTarget(ctx), 1,
                             [&](MarkupWriter &out, QString *) {
                                 writeCloudRefereeCards(out, ctx.CurGameName, ctx.GameCode, address, parseCloudRefereeLogins(outcome.msg));
                                 return true;
                             },
                             nullptr, ctx.AppPath + QStringLiteral("/DAT/J006.DAT"));
    if (!written) {
        MsgBoxEx(QStringLiteral("CloudPwsTable_Err！"), MsgCritical, QStringLiteral("错误"));
        return CloudCardsOutcome::Failed;
    }
    MsgBoxEx(QStringLiteral("云裁判密码表 创建成功！\r\n\r\n文件在 ") + ctx.OutPath + QStringLiteral(" 文件夹内！"), MsgOkOnly, MsgTitleNote);
    return CloudCardsOutcome::Written;
}
