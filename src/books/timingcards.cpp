/*
 * Turns the track start lists of a meet into a document of timing cards. MakeTimingCards drives
 * the run: it turns the round's text into a key, has readTimingCards build the cards from one
 * joined query, picks the target name and passes writeTimingCards as the callback that fills the
 * document. A null or empty read ends the run before a target is named. The style goes through
 * timingCardStyle wherever it is used, so the page size, the template and the shortening of event
 * texts agree for one style.
 */
#include "books/timingcards.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "meetdb/archives.h"
#include "meetdb/rules/roundkey.h"

#include <QDate>
#include <QDir>

namespace {

// The style whose template and page the cards take: "1" to "4", anything else "1".
QString timingCardStyle(const QString &style)
{
    // Blanks around the style do not count: " 3 " is "3", while "", "5" and "03" fall back to "1".
    const QString s = style.trimmed();
    return s == QLatin1String("2") || s == QLatin1String("3") || s == QLatin1String("4") ? s : QStringLiteral("1");
}

// "5-1" from the unit's day "2026-05-01"; a day that is no date stays as it is.
QString timingCardDay(const QString &gday)
{
    // The numbers are formatted as plain integers, which is what drops the leading zeros.
    const QDate day = QDate::fromString(gday, Qt::ISODate);
    return day.isValid() ? QStringLiteral("%1-%2").arg(day.month()).arg(day.day()) : gday;
}

// The bib as the cards print it: as the bib cloth, the roster and the announcements show it
// (the meet's bib digits); none for teams or when bibs have fewer than two digits.
QString timingCardBib(qint64 athID, bool team, int bibDigits)
{
    // An empty bib also steers the label: readTimingCards chooses the name field's label by it.
    if (team || bibDigits < 2)
        return {};
    return FormatAthNo(athID, bibDigits);
}

// Ten cards a page need a short event text: the sex word loses its blanks and its second
// character.
QString timingCardShortEvent(QString text)
{
    // Each pattern includes the blanks on both sides, so "甲组 男子 100米" becomes "甲组男100米". A sex
    // word at the start or end of the text would not match; readTimingCards puts a blank on either
    // side of it.
    text.replace(QStringLiteral(" 男子 "), QStringLiteral("男"));
    text.replace(QStringLiteral(" 女子 "), QStringLiteral("女"));
    text.replace(QStringLiteral(" 混合 "), QStringLiteral("混"));
    return text;
}

} // namespace

int timingCardsPerPage(const QString &style)
{
    const QString s = timingCardStyle(style);
    // These counts must equal the number of cards on the template's page, since writeTimingCards
    // pads to a multiple of them.
    return s == QLatin1String("3") ? 4 : s == QLatin1String("1") ? 10 : 6;
}

QString timingCardsTemplate(const AppContext &ctx, const QString &style)
{
    // The normalised style keeps the result to four possible file names, whatever text the caller
    // passes.
    return ctx.AppPath + QStringLiteral("/DAT/J00") + timingCardStyle(style) + QStringLiteral(".DAT");
}

std::optional<TimingCardsRead> readTimingCards(DataAccess &da, const QString &style, qint64 roundKey, int bibDigits)
{
    // The condition is one of two fixed texts; the key's parts reach the query as bound values.
    QString where = QStringLiteral("S.PS > 0");
    QVariantList binds;
    if (roundKey != 0) {
        const RoundKey round = RoundKey::fromGerID(roundKey);
        where = QStringLiteral("R.gID = ? AND R.eventID = ? AND R.roundID = ?");
        // The binds are positional, so their order must stay that of the question marks in the
        // condition.
        binds << round.gID << round.eventID << round.roundID;
    }
    // The group printed is the athlete's team's; rounds that share a position in their unit are
    // kept apart.
    auto rs = da.OpenRs(
        QStringLiteral("SELECT ER.roundID, IFNULL(G.gName, '') AS gName, IFNULL(V.sex, '') AS sex, IFNULL(V.event, '') AS event,"
                       " IFNULL(ER.roundName, '') AS roundName, IFNULL(CS.ERname, '') AS subName, R.sgID, IFNULL(ER.gN, 0) AS gN,"
                       " IFNULL(C.gday, '') AS gday, IFNULL(ER.bsTime, '') AS bsTime, IFNULL(A.name, '') AS name,"
                       " IFNULL(A.eTeam, '') AS eTeam, A.athID, IFNULL(R.LO, 0) AS LO, IFNULL(T.tName, '') AS tName,"
                       " IFNULL(V.mltperson, 0) AS mltperson"
                       " FROM tb_Result AS R"
                       " INNER JOIN tb_SG AS S ON S.gID = R.gID AND S.eventID = R.eventID AND S.roundID = R.roundID AND S.sgID = R.sgID"
                       " INNER JOIN tb_ER AS ER ON ER.gID = S.gID AND ER.eventID = S.eventID AND ER.roundID = S.roundID"
                       " INNER JOIN tb_GC AS C ON C.gcID = ER.gcID"
                       " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID INNER JOIN tb_evID AS V ON V.evID = J.evID"
                       " INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
                       " INNER JOIN tb_Group AS G ON G.gID = T.gID"
                       " LEFT JOIN tb_comsubevent AS CS ON ER.roundID >= 10 AND CS.subevID = ER.eventID % 1000"
                       "  AND CS.evID = ER.roundID + 300 + 100 * ((ER.eventID % 1000) / 100)"
                       " WHERE V.TF = '径赛' AND C.gcID > 0 AND ")
            + where
            + QStringLiteral(" ORDER BY ER.gcID, ER.timeID, ER.gID, ER.eventID, ER.roundID, R.sgID, R.LO"),
        {}, {}, SqlBinds::positional(binds));
    // The reason stays with the data access object; MakeTimingCards fetches it from there through
    // lastError.
    if (!rs)
        return std::nullopt;
    const bool tenAPage = timingCardStyle(style) == QLatin1String("1");
    TimingCardsRead read;
    for (; !rs->Eof(); rs->MoveNext()) {
        const bool team = rs->value("mltperson").toInt() == 1;
        const int roundID = rs->value("roundID").toInt();
        QString event = rs->text("gName") + QLatin1Char(' ') + rs->text("sex") + QLatin1Char(' ');
        // Rounds numbered from 10 up take their text from the sub-event joined for them. That join
        // is a left join, so the name can be empty, and the plain event name then stands in. Lower
        // rounds print event and round name.
        if (roundID < 10)
            event += rs->text("event") + QLatin1Char(' ') + rs->text("roundName");
        else
            event += rs->text("subName").isEmpty() ? rs->text("event") : rs->text("subName");
        // Taken before the shortening below, so the file name made from it carries the full text
        // in every style.
        if (read.cards.isEmpty())
            read.firstEvent = event;
        // A Chinese character counts two bytes here. Shortening turns the six bytes of " 男子 " into
        // two, so a text of 38 bytes comes down to 34; it is done once, and a text of 45 bytes
        // still has 41 afterwards.
        if (tenAPage && cp936Length(event) > 37)
            event = timingCardShortEvent(event);
        const int gN = rs->value("gN").toInt();
        // The second of three heats prints "2/3组"; a round with a single heat prints no heat at
        // all.
        const QString heat = gN > 1 ? QStringLiteral("%1/%2组").arg(rs->value("sgID").toInt()).arg(gN) : QString();
        TimingCard card;
        card.ge = event + QLatin1Char(' ') + heat;
        // A unit day of "2026-05-01" and a start of "09:30" give "5-1 09:30".
        card.time = timingCardDay(rs->text("gday")) + QLatin1Char(' ') + rs->text("bsTime");
        // The bib has to be set before the label, which tests it on the next line.
        card.h = timingCardBib(rs->value("athID").toLongLong(), team, bibDigits);
        card.t = team ? QStringLiteral("单位") : card.h.isEmpty() ? QStringLiteral("单位/姓名") : QStringLiteral("号码/单位/姓名");
        // Where the entry has no name, the team letter takes its place.
        card.n = rs->text("name").isEmpty() ? rs->text("eTeam") : rs->text("name");
        card.d = rs->text("tName");
        card.l = QString::number(rs->value("LO").toInt());
        read.cards.append(card);
    }
    // A query without rows returns an empty list, not nullopt, so the caller can tell "no cards"
    // from a failed read.
    return read;
}

void writeTimingCards(MarkupWriter &out, const QList<TimingCard> &cards, const QString &style)
{
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("手计时卡")}});
    const auto card = [&out](const TimingCard &c) {
        out.empty(QStringLiteral("a"), {{QStringLiteral("ge"), c.ge},
                                        {QStringLiteral("time"), c.time},
                                        {QStringLiteral("t"), c.t},
                                        {QStringLiteral("n"), c.n},
                                        {QStringLiteral("d"), c.d},
                                        {QStringLiteral("h"), c.h},
                                        {QStringLiteral("l"), c.l}});
    };
    for (const TimingCard &c : cards)
        card(c);
    // The template repeats its page of cards: the last page is filled up with empty ones.
    const int perPage = timingCardsPerPage(style);
    // With ten cards a page, 23 cards get 7 empty ones; 30 get none, and neither does an empty
    // list, as 0 is already a multiple. The empty cards still carry all seven attributes, with
    // empty values.
    for (qsizetype n = cards.size(); n % perPage != 0; ++n)
        card(TimingCard{});
}

QString timingCardsTarget(const QString &outPath, const QString &text)
{
    return QDir(outPath).filePath(QStringLiteral("计时卡  ") + archiveFolderName(text) + QStringLiteral(".DOCX"));
}

TimingCardsResult MakeTimingCards(DocBridge &bridge, AppContext &ctx, DataAccess &da, const QString &style,
                                  const QString &title, const QString &roundKey, QString *error)
{
    // Cleared first so that a text left from an earlier call cannot pass for this run's error.
    if (error)
        error->clear();
    qint64 key = 0;
    if (!roundKey.trimmed().isEmpty()) {
        bool ok = false;
        key = roundKey.trimmed().toLongLong(&ok);
        // Key 0 stands for the marked heats, so a given text of "0" must be turned away here;
        // otherwise it would print all marked heats instead of one round.
        if (!ok || key <= 0)
            return TimingCardsResult::NoCards;
    }
    // The digits the meet holds now: the numbering and the order-book windows change them.
    const std::optional<TimingCardsRead> read = readTimingCards(da, style, key, ctx.BibClothDigits);
    if (!read) {
        failWith(error, QStringLiteral("计时卡读取失败：") + da.lastError().text());
        return TimingCardsResult::Failed;
    }
    if (read->cards.isEmpty())
        return TimingCardsResult::NoCards;
    // The title is used for the marked heats alone; a single round is filed under its own event
    // text.
    const QString target = timingCardsTarget(ctx.OutPath, key != 0 ? read->firstEvent : title);
    bridge.ExportStart = QDateTime::currentDateTime();
    // The callback holds the cards and the style by reference, so it must have run before this
    // function returns. It reports success unconditionally, as writeTimingCards has no failure to
    // pass on.
    const bool written = MakeMarkupDocument(ctx, bridge, roundKey.trimmed() + QStringLiteral("手计时卡"), target, 1,
                                            [&](MarkupWriter &out, QString *) {
                                                writeTimingCards(out, read->cards, style);
                                                return true;
                                            },
                                            error, timingCardsTemplate(ctx, style));
    return written ? TimingCardsResult::Written : TimingCardsResult::Failed;
}
