/*
 * Sends the meet's basic data to the web service, one table to a request, and then writes a QR
 * poster. run() first brings derived columns up to date, startRequest() opens the session and may
 * take heat states back from the service, and UpDBTables() walks basicUploadSteps(), turning each
 * step's rows into one text. That order matters: whatever is written to the database before a step
 * is read goes out with it. A step that fails is read and sent again, with UploadRetries deciding
 * when to ask the operator or stop. Replies come back through the parse functions, which check
 * them before anything is stored.
 */
#include "services/basicupload.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "documents/athevents.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/upgradesteps.h"
#include "online/zevxmlhttp.h"

#include <QEventLoop>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <limits>

namespace {

// Both directions share these marks: ↓ parts records (and the pieces of an upload's heading), ↑
// parts the fields inside a record. Uploaded rows part their fields with commas instead.
const QString kUpDown = QStringLiteral("↓");
const QString kUpUp = QStringLiteral("↑");
const QString kUpRowEnd = QStringLiteral(")↓");
const QString kAuthScript = QStringLiteral("s/App_Auth.asp");
const QString kTableScript = QStringLiteral("s/App_UpDBTable.asp");
// The answer that stands in place of a heat list; startRequest compares the whole message with it
// and then skips the parsing.
const QString kNothingPublished = QStringLiteral("NoSSG");
const QString kAwardOfferMark = QStringLiteral("AwardDate");
// Sent as the date of the local award designs when none can be read.
const QString kNoAwardDate = QStringLiteral("2008-8-8");
constexpr int kAuthTimeoutMs = 30000;
constexpr int kFirstStepTimeoutMs = 120000;
// For tb_ath and tb_result; a step in the list that names no timeout takes the struct's own
// default.
constexpr int kLongStepTimeoutMs = 360000;
// More failures than this in all end the upload.
constexpr int kMostUploadFailures = 9;
// The failure in a row of one step at which the operator is asked.
constexpr int kAskAtFailure = 4;
// tb_Result's fields in the upload: where the place, the status and the remark sit.
constexpr int kResultSg = 3, kResultLO = 4, kResultValue = 6, kResultPos = 7, kResultMPos = 8, kResultRemark = 12;
// The column that takes a heat's time holds this many characters.
constexpr int kHeatTimeChars = 20;

// One letter for each column: q is quoted, any other letter goes bare, so "nqq" gives false, true,
// true. The pattern's length is also the number of columns RsToUpString reads from the query.
QList<bool> quotedFields(const QString &pattern)
{
    QList<bool> quoted;
    for (const QChar c : pattern)
        quoted << (c == QLatin1Char('q'));
    return quoted;
}

// A null becomes empty text, so a bare field leaves nothing between its commas and a quoted one
// leaves two apostrophes.
QString fieldText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // Fifteen significant digits drop the noise of binary fractions: 0.1 + 0.2 goes out as 0.3,
    // and 7.0 as 7.
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

// Reads a whole number within low..high from a reply. *out is written only when the text is taken.
bool heatFieldNumber(const QString &text, int low, int high, int *out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Printing the number again must give the same text, which refuses other spellings of it: "07"
    // and "+7" both read as 7 but do not match "7".
    if (!ok || value < low || value > high || QString::number(value) != text)
        return false;
    *out = value;
    return true;
}

// Work that stands or falls whole; why it fell in *error.
bool publishingBatch(DataAccess &da, const std::function<bool()> &work, QString *error)
{
    QSqlError why;
    if (runAsOneBatch(da, work, &why))
        return true;
    // The batch's own error can be blank when work merely returned false; the connection's last
    // error is then the one to report.
    return failWith(error, why.text().trimmed().isEmpty() ? da.lastError().text() : why.text());
}

// The pause before a retry: other work (and the window) goes on meanwhile.
bool plainPause(int ms)
{
    // A nested event loop: clicks and timers are handled during the wait, so state the caller
    // holds can change before this returns.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // There is no window to watch here, so the wait cannot report that it has gone; a pause hook
    // can, by returning false.
    return true;
}

} // namespace

// The place number for a row without a result, built so that sorting by it groups rows by status,
// then sgID, then LO. DNS in sgID 2 with LO 5 gives 6 * 100000 + 2 * 1000 + 5 = 602005. The parts
// stay apart only while LO is below 1000 and sgID below 100.
int UploadStatusPos(const QString &remark, int sgID, int LO)
{
    static const QStringList kCodes{QStringLiteral("NM"), QStringLiteral("DQ"), QStringLiteral("DNF"), QStringLiteral("DNS"),
                                    QStringLiteral("DNC"), QStringLiteral("CL"), QString()};
    // The list's order sets the codes: NM is 3, DQ 4, on to CL at 8. A blank remark matches the
    // empty last entry and gets 9; a remark not in the list gets 10 and sorts after them all. The
    // comparison is case-sensitive.
    const qsizetype at = kCodes.indexOf(remark.trimmed());
    const int code = at < 0 ? 10 : int(at) + 3;
    return code * 100000 + sgID * 1000 + LO;
}

// The position in this list is the step number sent to the service and also drives the percentage,
// ten to a step, so adding or moving an entry changes both.
const QList<BasicUploadStep> &basicUploadSteps()
{
    // Within an entry, the column names, the SELECT and the quoting pattern must agree place by
    // place, since values are sent by position. A tb_ER round named '9' goes out with an empty
    // name and isFZ 'Y', and groups with gID 0 or less are left out. The tb_result columns are
    // also tied to the kResult indexes above.
    static const QList<BasicUploadStep> kSteps{
        {QStringLiteral("tb_games"), QStringLiteral("gsName,Place,sDate,eDate,HMWS"), QString(), quotedFields(QStringLiteral("qqqqn")),
         kFirstStepTimeoutMs},
        {QStringLiteral("tb_gc"), QStringLiteral("gcID,gamecell,gday"), QStringLiteral("SELECT gcID, GameCell, gday FROM tb_GC"),
         quotedFields(QStringLiteral("nqq"))},
        {QStringLiteral("tb_group"), QStringLiteral("gID,gName,GgID"), QStringLiteral("SELECT gID, gName, GgID FROM tb_Group WHERE gID > 0"),
         quotedFields(QStringLiteral("nqn"))},
        {QStringLiteral("tb_event"), QStringLiteral("gID,eventID,TF,sex,eName,mltperson,RF,BZ"),
         QStringLiteral("SELECT E.gID, E.eventID, V.TF, V.sex, V.event, V.RpT, V.RF, V.BZ FROM (tb_evID AS V INNER JOIN tb_JBevent AS J "
                        "ON V.evID = J.evID) INNER JOIN tb_Event AS E ON J.eventID = E.eventID"),
         quotedFields(QStringLiteral("nnqqqnqn"))},
        {QStringLiteral("tb_er"), QStringLiteral("gID,eventID,roundID,roundName,athN,gN,MC,CJ,gcID,timeID,bsTime,isFZ,sgbTimes"),
         QStringLiteral("SELECT gID, eventID, roundID, CASE WHEN roundName = '9' THEN '' ELSE roundName END, athN, gN, MC, CJ, gcID, "
                        "timeID, bsTime, CASE WHEN roundName = '9' THEN 'Y' ELSE isFZ END, sgbTimes FROM tb_ER"),
         quotedFields(QStringLiteral("nnnqnnnnnnqqq"))},
        {QStringLiteral("tb_team"), QStringLiteral("tID,gID,tName,TZ,leader,coacher,tAName,bcPWS"),
         QStringLiteral("SELECT tID, gID, tName, TZ, leader, coacher, tAName, bcPWS FROM tb_Team"), quotedFields(QStringLiteral("nnqqqqqq"))},
        {QStringLiteral("tb_ath"), QStringLiteral("tID,athID,name,sex,events,eTeam,Birth,aNo,s,ATeacher"),
         QStringLiteral("SELECT tID, athID, name, sex, events, eTeam, Birth, aNo, s, ATeacher FROM tb_Ath"),
         quotedFields(QStringLiteral("nnqqqqqqqq")), kLongStepTimeoutMs},
        {QStringLiteral("tb_sg"), QStringLiteral("gID,eventID,roundID,sgID,WH,bTime,isCJ,cTime"),
         QStringLiteral("SELECT gID, eventID, roundID, sgID, WH, bTime, isCJ, cTime FROM tb_SG"), quotedFields(QStringLiteral("nnnnqqnq"))},
        // Points go as result entry shows them: a shared place's third to hundredths.
        {QStringLiteral("tb_result"), QStringLiteral("gID,eventID,roundID,sgID,LO,athID,result,pos,mpos,isQq,isDJ,isJL,remark,score,point,Aff"),
         QStringLiteral("SELECT gID, eventID, roundID, sgID, LO, athID, result, pos, mpos, isQq, isDJ, isJL, remark,"
                        " ROUND(score, 2), ROUND(point, 2), Aff FROM tb_Result"),
         quotedFields(QStringLiteral("nnnnnnqnnqqqqnnq")), kLongStepTimeoutMs},
        {QStringLiteral("tb_Award"), QStringLiteral("awID,Name,val"), QStringLiteral("SELECT awID, Name, val FROM tb_Award"),
         quotedFields(QStringLiteral("nqq"))},
    };
    return kSteps;
}

// The heading that tells the service what the text holds: step 1 gives
// "tb_gc↓gcID,gamecell,gday↓1". The award step alone carries a fourth piece, the date of the local
// designs.
QString basicUploadUpa(int step, const QString &awardDate)
{
    const BasicUploadStep &s = basicUploadSteps().at(step);
    QString upa = s.table + kUpDown + s.columns + kUpDown + QString::number(step);
    if (s.table == QStringLiteral("tb_Award"))
        upa += kUpDown + awardDate;
    return upa;
}

// Returns the stored text as it stands once it reads as a date. A failed query, a missing row and
// an unreadable value all end in kNoAwardDate, with no error passed on.
QString basicUploadAwardDate(DataAccess &da)
{
    const std::optional<QStringList> values =
        queryTexts(da, QStringLiteral("SELECT val FROM tb_Award WHERE Name = :name"), {{QStringLiteral("name"), kAwardOfferMark}});
    const QString value = values && !values->isEmpty() ? values->first() : QString();
    return dateFromText(value) ? value : kNoAwardDate;
}

// Joins one row by commas: 3, "Track" and a null with the pattern "nqn" become 3,'Track',)↓. No
// opening bracket is written, though each row ends with a closing one.
QString upStringRow(const QVariantList &fields, const QList<bool> &quoted)
{
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += QLatin1Char(',');
        // value() gives false past the end of the pattern, so surplus fields go bare.
        if (quoted.value(i)) {
            row += QLatin1Char('\'');
            // Apostrophes are removed, not doubled, so a value cannot close its own quotes: Men's
            // goes out as Mens.
            row += fieldText(fields.at(i)).remove(QLatin1Char('\''));
            row += QLatin1Char('\'');
        } else {
            row += fieldText(fields.at(i));
        }
    }
    return row + kUpRowEnd;
}

// Gives a row without a result its place from the status instead of the stored one. Only the row
// being sent changes, not the database.
void MarkBlankResults(QVariantList &resultRow)
{
    // The remark is the highest index used, so this one test covers the others too.
    if (resultRow.size() <= kResultRemark)
        return;
    const QVariant &result = resultRow.at(kResultValue);
    if (!result.isNull() && !result.toString().isEmpty())
        return;
    // With a blank remark, sgID 1 and LO 4, both place columns become 901004.
    const int pos = UploadStatusPos(resultRow.at(kResultRemark).toString(), resultRow.at(kResultSg).toInt(), resultRow.at(kResultLO).toInt());
    resultRow[kResultPos] = pos;
    resultRow[kResultMPos] = pos;
}

// Nothing is returned only on a read failure, with the reason in *error. An empty table gives
// empty text, which is still sent as its step.
std::optional<QString> RsToUpString(const AppContext &ctx, DataAccess &da, int step, QString *error)
{
    const BasicUploadStep &s = basicUploadSteps().at(step);
    // Only tb_games has no query: its single row is put together from the context and the
    // settings, in the order of that step's columns.
    if (s.sql.isEmpty()) {
        SettingsRows rows(da);
        return upStringRow({ctx.CurGameName, rows.read(SysRowKey::of(QStringLiteral("地点"), QStringLiteral("Place"))),
                            rows.read(SysRowKey::byNameOnly(QStringLiteral("dateS"))),
                            rows.read(SysRowKey::byNameOnly(QStringLiteral("dateE"))), ctx.AthNoDigits},
                           s.quoted);
    }
    QSqlQuery q(da.database());
    // The rows are walked once from start to end, so the driver need not keep those already
    // passed; this matters for the large tables.
    q.setForwardOnly(true);
    if (!q.exec(s.sql)) {
        failWith(error, q.lastError().text());
        return std::nullopt;
    }
    const bool results = s.table == QStringLiteral("tb_result");
    const int fields = int(s.quoted.size());
    QString text;
    QVariantList row;
    row.reserve(fields);
    while (q.next()) {
        row.clear();
        for (int i = 0; i < fields; ++i)
            row << q.value(i);
        if (results)
            MarkBlankResults(row);
        text += upStringRow(row, s.quoted);
    }
    // next() returns false at the end of the rows and also when a fetch fails. Without this test a
    // table cut short would go out as if it were whole.
    if (q.lastError().isValid()) {
        failWith(error, q.lastError().text());
        return std::nullopt;
    }
    return text;
}

// Reads records of six fields: "1↑12↑1↑3↑1↑10:30↓" is one heat with gID 1, eventID 12, roundID 1,
// sgID 3, isCJ 1 and cTime 10:30. One malformed record refuses the whole reply, so no part of a
// damaged list reaches the database.
std::optional<QList<PublishedHeat>> parsePublishedHeats(const QString &reply)
{
    QStringList records = reply.split(kUpDown);
    // What follows the last ↓ is not a record. split() returns at least one piece, so this holds
    // for an empty reply too; a reply with no ↓ gives an empty list, not a refusal.
    records.removeLast();
    QList<PublishedHeat> heats;
    for (const QString &record : std::as_const(records)) {
        if (record.isEmpty())
            continue;
        // The bounds below are those of a one-byte number and, for eventID, a signed two-byte one.
        // The time is checked for length only.
        const QStringList f = record.split(kUpUp);
        PublishedHeat heat;
        if (f.size() != 6 || !heatFieldNumber(f.at(0), 0, 255, &heat.gID) || !heatFieldNumber(f.at(1), -32768, 32767, &heat.eventID)
            || !heatFieldNumber(f.at(2), 0, 255, &heat.roundID) || !heatFieldNumber(f.at(3), 0, 255, &heat.sgID)
            || !heatFieldNumber(f.at(4), 0, 255, &heat.isCJ) || f.at(5).size() > kHeatTimeChars)
            return std::nullopt;
        heat.cTime = f.at(5);
        heats << heat;
    }
    return heats;
}

// Writes isCJ and cTime back to the heats named by their four keys. The first update that fails
// ends the work, and the batch falls with it.
bool applyPublishedHeats(DataAccess &da, const QList<PublishedHeat> &heats, QString *error)
{
    return publishingBatch(
        da,
        [&] {
            for (const PublishedHeat &h : heats) {
                if (!da.ExecSql(QStringLiteral("UPDATE tb_SG SET isCJ = :isCJ, cTime = :cTime WHERE gID = :gID AND eventID = :eventID "
                                               "AND roundID = :roundID AND sgID = :sgID"),
                                {}, {},
                                {{QStringLiteral("isCJ"), h.isCJ},
                                 {QStringLiteral("cTime"), h.cTime},
                                 {QStringLiteral("gID"), h.gID},
                                 {QStringLiteral("eventID"), h.eventID},
                                 {QStringLiteral("roundID"), h.roundID},
                                 {QStringLiteral("sgID"), h.sgID}}))
                    return false;
            }
            return true;
        },
        error);
}

QString randomRelayPassword()
{
    // bounded() gives 0 to 875399, so the password lies between 123457 and 998856 and has six
    // digits without padding.
    return QString::number(123457 + QRandomGenerator::system()->bounded(875400));
}

// Only teams without a password get one, so those already handed out survive a repeated upload. It
// must run before the tb_team step, which sends bcPWS. An empty next means random passwords; a
// caller can supply its own sequence.
bool fillRelayPasswords(DataAccess &da, const std::function<QString()> &next, QString *error)
{
    const std::optional<QStringList> teams =
        queryTexts(da, QStringLiteral("SELECT tID FROM tb_Team WHERE bcPWS IS NULL OR bcPWS = '' ORDER BY tID"));
    if (!teams)
        return failWith(error, da.lastError().text());
    return publishingBatch(
        da,
        [&] {
            for (const QString &tID : *teams) {
                if (!da.ExecSql(QStringLiteral("UPDATE tb_Team SET bcPWS = :pws WHERE tID = :tID"), {}, {},
                                {{QStringLiteral("pws"), next ? next() : randomRelayPassword()}, {QStringLiteral("tID"), tID.toLongLong()}}))
                    return false;
            }
            return true;
        },
        error);
}

// Takes a reply of the form "AwardDate↑local date↑service date↓row↓…↓"; any other reply is no
// offer, which lets the caller pass in every answer it gets.
std::optional<AwardOffer> parseAwardOffer(const QString &reply)
{
    if (!reply.startsWith(kAwardOfferMark))
        return std::nullopt;
    const QStringList pieces = reply.split(kUpDown);
    // Seven pieces are the least accepted: the heading, five rows and whatever follows the last ↓.
    if (pieces.size() <= 6)
        return std::nullopt;
    const QStringList head = pieces.first().split(kUpUp);
    AwardOffer offer{head.value(1), head.value(2), {}};
    // Starts after the heading and stops before the last piece. A row without exactly three fields
    // or a whole-number awID is left out and the rest are kept, unlike the heat list, so the offer
    // can end up with no rows.
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        const QStringList fields = pieces.at(i).split(kUpUp);
        int awID = 0;
        if (fields.size() == 3 && heatFieldNumber(fields.at(0), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), &awID))
            offer.rows << fields;
    }
    return offer;
}

QString awardOfferQuestion(const AwardOffer &offer)
{
    return QStringLiteral("云服务有新的【奖状证书设计模板】,设计时间分别是：\r\n软件内：") + offer.localDate + QStringLiteral("\r\n云服务：")
         + offer.serviceDate + QStringLiteral("\r\n\r\n是否更新软件内的【奖状证书设计模板】？");
}

bool replaceAwardDesigns(DataAccess &da, const AwardOffer &offer, QString *error)
{
    // With no usable rows the stored designs stay; going on would only empty the table.
    if (offer.rows.isEmpty())
        return true;
    return publishingBatch(
        da,
        [&] {
            // The clearing and the inserts share one batch, so a failed insert brings the old
            // designs back. The AwardDate row goes as well: unless the new rows bring one, the
            // next upload reports kNoAwardDate.
            if (!da.ExecSql(QStringLiteral("DELETE FROM tb_Award")))
                return false;
            for (const QStringList &row : offer.rows) {
                if (!da.ExecSql(QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (:awID, :name, :val)"), {}, {},
                                {{QStringLiteral("awID"), row.at(0).toLongLong()},
                                 {QStringLiteral("name"), row.at(1)},
                                 {QStringLiteral("val"), row.at(2)}}))
                    return false;
            }
            return true;
        },
        error);
}

QString publishingAddress(const AppContext &ctx)
{
    return ServiceAddress(ctx, QStringLiteral("app/") + ctx.GameCode);
}

QString publishingFolder(const AppContext &ctx)
{
    return ctx.AppPath + QStringLiteral("/微信发布");
}

// Writes a one-page poster through the markup writer; the publishing address is given twice, on
// the outer element with the meet's name and on the 15.29 square inside it.
bool MakeWxQRDocs(AppContext &ctx, DocBridge &bridge, const QString &meetName, QString *error)
{
    const QString address = publishingAddress(ctx);
    return MakeMarkupDocument(
        ctx, bridge, QStringLiteral("证/卡"), publishingFolder(ctx) + QLatin1Char('/') + PublishingPosterName, 1,
        [&](MarkupWriter &out, QString *) {
            out.beginDocument({{QStringLiteral("v"), QStringLiteral("参赛卡")}, {QStringLiteral("tb"), QStringLiteral("0")}});
            out.begin(QStringLiteral("a"), {{QStringLiteral("h"), address}, {QStringLiteral("g"), meetName}});
            out.element(QStringLiteral("p"),
                        {{QStringLiteral("pw"), QStringLiteral("15.29")}, {QStringLiteral("ph"), QStringLiteral("15.29")}, {QStringLiteral("u"), address}},
                        QString());
            out.end();
            return true;
        },
        error, ctx.AppPath + QStringLiteral("/DAT/W005.DAT"));
}

// True only from the day after the meet's start: for a start on the 10th it is false on the 10th
// and true on the 11th. A missing or unreadable start date gives false.
bool keepPublishedByDefault(DataAccess &da, const QDate &today)
{
    const std::optional<QDateTime> first = dateFromText(SettingsRows(da).read(SysRowKey::byNameOnly(QStringLiteral("dateS"))));
    return first && today > first->date();
}

// Keeps two counts: failures in the whole upload, and failures in a row of the current step, which
// start again when another step fails.
UploadRetries::Next UploadRetries::failed(int step)
{
    ++m_total;
    if (step != m_step)
        m_inRow = 0;
    m_step = step;
    ++m_inRow;
    // Tested before the question, so the tenth failure in all ends the upload even when it is also
    // the fourth in a row.
    if (m_total > kMostUploadFailures)
        return GiveUp;
    return m_inRow >= kAskAtFailure ? Ask : Retry;
}

// Hooks left unset are passed over; without a pause hook plainPause does the waiting, and without
// a bridge no poster is made.
BasicUpload::BasicUpload(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, BasicUploadHooks hooks)
    : m_ctx(ctx), m_da(da), m_http(http), m_hooks(std::move(hooks))
{
}

void BasicUpload::progress(int value, const QString &caption)
{
    if (m_hooks.progress)
        m_hooks.progress(value, caption);
}

void BasicUpload::busy(bool on)
{
    if (m_hooks.busy)
        m_hooks.busy(on);
}

// Code 0 shows nothing; the caller still treats the request as failed and goes on to its own
// handling.
void BasicUpload::ShowUpError(const QString &titlePrefix, int code, const QString &msg)
{
    if (code != 0)
        MsgBoxEx(QStringLiteral("Msg:") + msg, MsgCritical, titlePrefix + QString::number(code));
}

// NoSite and NotPrepared mean that no table was sent. After busy(true), the preparation failures
// reported here switch it off before their message box opens.
BasicUpload::Outcome BasicUpload::run(bool keepPublished)
{
    if (m_ctx.GameCode.isEmpty()) {
        MsgBoxEx(QStringLiteral("未创建网络报名系统，不能创建！"), MsgOkOnly, MsgTitleNote);
        return NoSite;
    }
    progress(0, QString());
    busy(true);
    // The service takes a combined event's total with the unit of its last sub-event and every
    // athlete's event list as the rosters show it.
    QString error;
    if (!SetER9gcID(m_da))
        error = m_da.lastError().text();
    else
        BuildAthEvents(m_ctx, m_da, true, &error);
    if (!error.isEmpty()) {
        busy(false);
        MsgBoxEx(QStringLiteral("上传准备出错！") + MsgBr2 + error, MsgCritical, QStringLiteral("错误"));
        return NotPrepared;
    }
    progress(5, QStringLiteral("正准备上传..."));
    // startRequest has already told the operator what went wrong, so no second message is shown.
    if (!startRequest(keepPublished))
        return NotPrepared;
    progress(10, QStringLiteral("10%"));
    return UpDBTables();
}

// Opens the session by sending the keep flag and the start date, "1↑" or "0↑" followed by dateS.
// True means the tables may be sent.
bool BasicUpload::startRequest(bool keepPublished)
{
    const QString dateS = SettingsRows(m_da).read(SysRowKey::byNameOnly(QStringLiteral("dateS")));
    QString user;
    QString password;
    const HttpOutcome outcome = m_http.Auth(kAuthScript, 1, (keepPublished ? QStringLiteral("1") : QStringLiteral("0")) + kUpUp + dateS,
                                            &user, &password, true, kAuthTimeoutMs);
    // A released request ends quietly: no hook is called and no message shown.
    if (outcome.kind == HttpOutcome::Released)
        return false;
    if (outcome.kind != HttpOutcome::End) {
        busy(false);
        ShowUpError(QStringLiteral("错误A:"), outcome.code, outcome.msg);
        const QString caption = QStringLiteral("上传准备出错！");
        progress(5, caption);
        MsgBoxEx(QStringLiteral("若电脑能正常上网：\r\n\r\n过几分钟再试试...\r\n\r\n或联系软件微信客服"), MsgInformation, caption);
        return false;
    }
    if (outcome.code != 1) {
        // Any other answer leaves nothing to go on: the operator may try again.
        busy(false);
        progress(5, QStringLiteral("上传准备出错！"));
        MsgBoxEx(QStringLiteral("上传准备出错！") + MsgBr2 + QStringLiteral("Code:") + QString::number(outcome.code) + MsgBr2
                     + QStringLiteral("Msg:") + outcome.msg,
                 MsgExclamation, MsgTitleNote);
        return false;
    }
    // Must come before the tables are read: the published states go into tb_SG, and the tb_sg step
    // then sends them back out. Trouble reading or saving them is reported but does not stop the
    // upload.
    if (keepPublished && outcome.msg != kNothingPublished) {
        const std::optional<QList<PublishedHeat>> heats = parsePublishedHeats(outcome.msg);
        QString error;
        if (!heats)
            MsgBoxEx(QStringLiteral("网上已发布的分组状态无法读取，未保留。"), MsgExclamation, MsgTitleNote);
        else if (!applyPublishedHeats(m_da, *heats, &error))
            MsgBoxEx(QStringLiteral("网上已发布的分组状态未能保存：") + MsgBr2 + error, MsgCritical, QStringLiteral("错误"));
    }
    return true;
}

BasicUpload::Outcome BasicUpload::UpDBTables()
{
    QString error;
    if (!fillRelayPasswords(m_da, {}, &error)) {
        busy(false);
        MsgBoxEx(QStringLiteral("接力棒次密码未能生成：") + MsgBr2 + error, MsgCritical, QStringLiteral("错误"));
        return NotPrepared;
    }
    const QList<BasicUploadStep> &steps = basicUploadSteps();
    // The step advances only on a completed answer. After a failure the loop comes round with the
    // same step and reads its table afresh, so a retry sends the data as it is by then.
    for (int step = 0; step < steps.size();) {
        const std::optional<QString> text = RsToUpString(m_ctx, m_da, step, &error);
        if (!text) {
            busy(false);
            MsgBoxEx(QStringLiteral("读取数据出错：") + steps.at(step).table + MsgBr2 + error, MsgCritical, QStringLiteral("错误"));
            return Stopped;
        }
        const QString awardDate = steps.at(step).table == QStringLiteral("tb_Award") ? basicUploadAwardDate(m_da) : QString();
        const HttpOutcome outcome =
            m_http.UpFile(kTableScript, 1, basicUploadUpa(step, awardDate), QString(), *text, steps.at(step).timeoutMs);
        if (outcome.kind == HttpOutcome::Released)
            return Stopped;
        // Any completed answer finishes the step, whatever its code; codes 1 and 2 only decide
        // whether the percentage moves, from 10 after step 0 to 100 after step 9.
        if (outcome.kind == HttpOutcome::End) {
            m_retries.succeeded();
            if (outcome.code == 1 || outcome.code == 2)
                progress(step * 10 + 10, QStringLiteral("%1%").arg(step * 10 + 10));
            // An offer may arrive with any step's answer. Designs accepted before the award step
            // are the ones that step then reads.
            offerAwardDesigns(outcome.msg);
            ++step;
            continue;
        }
        ShowUpError(QStringLiteral("错误U:"), outcome.code, outcome.msg);
        switch (m_retries.failed(step)) {
        case UploadRetries::GiveUp:
            busy(false);
            MsgBoxEx(QStringLiteral("若电脑能正常上网：\r\n\r\n关闭软件后，再打开软件试试...\r\n\r\n或联系软件微信客服"), MsgCritical,
                     QStringLiteral("上传严重错误！"));
            if (m_hooks.close)
                m_hooks.close();
            return Stopped;
        case UploadRetries::Ask:
            // No is the default button, so pressing Enter without reading stops the upload.
            if (MsgBoxEx(QStringLiteral("上传错误！\r\n\r\n是否继续上传？"), MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) != MsgYes) {
                busy(false);
                if (m_hooks.close)
                    m_hooks.close();
                return Stopped;
            }
            m_retries.carryOn();
            break;
        case UploadRetries::Retry:
            break;
        }
        progress(step * 10, QStringLiteral("上传错误，重试中...第%1次").arg(m_retries.inRow() + 1));
        const bool stillThere = m_hooks.pause ? m_hooks.pause(kRetryPauseMs) : plainPause(kRetryPauseMs);
        // False ends the run at once, without touching a hook or member again.
        if (!stillThere)
            return Stopped;
    }
    progress(100, QStringLiteral("生成Word格式二维码文件..."));
    // The tables are already with the service, so a failed poster changes only the closing
    // caption; the outcome is still Uploaded.
    m_posterWritten = m_hooks.bridge && MakeWxQRDocs(m_ctx, *m_hooks.bridge, m_hooks.meetName);
    progress(100, m_posterWritten ? QStringLiteral("上传成功！打开文件夹：【") + publishingFolder(m_ctx) + QStringLiteral("】仔细看看2个Word文件")
                                  : QStringLiteral("上传成功！但是生成微信二维码文件失败！"));
    MsgBoxEx(QStringLiteral("云服务所需基础数据上传完成！"), MsgOkOnly, MsgTitleNote);
    return Uploaded;
}

void BasicUpload::offerAwardDesigns(const QString &reply)
{
    const std::optional<AwardOffer> offer = parseAwardOffer(reply);
    if (!offer)
        return;
    const QString question = awardOfferQuestion(*offer);
    if (MsgBoxEx(question, MsgYesNo | MsgQuestion, MsgTitleNote) != MsgYes)
        return;
    // Replacing the designs discards the local ones, so the same question is put twice under
    // different titles and both need a Yes.
    if (MsgBoxEx(question, MsgYesNo | MsgQuestion, QStringLiteral("再次确认")) != MsgYes)
        return;
    QString error;
    // A failed replacement is only reported; the upload continues with its next step.
    if (!replaceAwardDesigns(m_da, *offer, &error))
        MsgBoxEx(QStringLiteral("奖状证书设计模板未能更新：") + MsgBr2 + error, MsgCritical, QStringLiteral("错误"));
}
