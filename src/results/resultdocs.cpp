/*
 * Prepares what result entry's document buttons hand to the printers and writers: a print mark,
 * heat lists, file targets, job records and small display texts, plus the announcement's markup.
 * Three functions take the database: the print mark writes tb_SG, the next round's start list is
 * read by two queries, and the announcement leaves its reading to WriteDeclare. The others work
 * from their arguments alone and keep no state. Heat number 100 stands for the all-heats view, and
 * file targets all pass through exportTarget so that they follow one naming rule.
 */
#include "results/resultdocs.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/texthelpers.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "results/declare.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

// Reads lastError() at the moment of the call, so it has to be used right after the failed call,
// before another statement runs on the same connection.
QString resultDocsFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("失败：") + da.lastError().text();
}

// A document in the export folder named by texts of the meet: one plain file name.
QString exportTarget(const QString &folder, const QString &name, const QString &extension)
{
    return QDir(folder).filePath(captionFileName(QString(), name, extension));
}

} // namespace

bool markShownHeatForPrint(DataAccess &da, const RoundKey &round, int sgID, QString *error)
{
    SqlBatch batch(da);
    // This update has no WHERE clause, so marks in other rounds go too. It has to run before the
    // next one, which would otherwise have its fresh mark wiped. The outcome of both is judged
    // once, at finish().
    da.ExecSql(QStringLiteral("UPDATE tb_SG SET PS = 0"));
    da.ExecSql(QStringLiteral("UPDATE tb_SG SET PS = 1 WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = :s"), {},
               {},
               {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID},
                {QStringLiteral("r"), round.roundID}, {QStringLiteral("s"), sgID}});
    if (batch.finish())
        return true;
    return failWith(error, QStringLiteral("标记打印小组失败！") + batch.error().text());
}

QList<SheetHeat> shownHeatsForChooser(const RoundKey &round, int sgID, const QList<int> &heatsOfRound)
{
    QList<SheetHeat> heats;
    // A single heat goes out alone and heatsOfRound is not looked at.
    if (sgID != 100) {
        heats << SheetHeat{round.gID, round.eventID, round.roundID, sgID};
        return heats;
    }
    for (const int h : heatsOfRound)
        heats << SheetHeat{round.gID, round.eventID, round.roundID, h};
    // The all-heats entry closes the list unless the round already brought it, so it is not
    // offered twice: heats 1 and 2 give 1, 2, 100, and so do 1, 2, 100.
    if (!heatsOfRound.contains(100))
        heats << SheetHeat{round.gID, round.eventID, round.roundID, 100};
    return heats;
}

QString eventRoundText(const QString &listText)
{
    // Cuts at the first dot, so " 7. 甲组 男子" loses its number and a text without a dot is kept
    // whole.
    const int dot = listText.indexOf(QLatin1Char('.'));
    QString text = (dot >= 0 ? listText.mid(dot + 1) : listText).trimmed();
    // One replace pass only halves a run of blanks (four become two), so it repeats until no pair
    // is left.
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

QString announcementDocTarget(const QString &outPath, const QString &eventRound, const QString &heatText)
{
    return exportTarget(outPath, QStringLiteral("成绩公告 ") + eventRound + QLatin1Char(' ') + heatText,
                        QStringLiteral(".DOCX"));
}

bool writeAnnouncementDoc(MarkupWriter &out, DataAccess &da, qint64 gerID, int sgID, const QString &paper,
                          const QString &meetName, int bibDigits, QString *error)
{
    // The root opened here stays open on success. After a false return the chapter is still open
    // as well, so the output cannot be used as a finished document.
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}}.append(PaperAttr(paper, meetName)));
    out.begin(QStringLiteral("t"), {{QStringLiteral("v"), QStringLiteral("成绩公告")}});
    // The heat is passed as one text, round key and heat number joined by a bar: gerID 3010501 and
    // heat 2 give "3010501|2".
    if (!WriteDeclare(out, da, QString::number(gerID) + QLatin1Char('|') + QString::number(sgID), QList<int>(), paper,
                      bibDigits, error))
        return false;
    out.end();
    return true;
}

ResultXlsxJob resultXlsxJob(const QString &appPath, const QString &eventRound, const QString &heatText, qint64 gerID,
                            int sgID)
{
    ResultXlsxJob job;
    // The title comes first because the target's file name is built from it.
    job.title = eventRound + QLatin1Char(' ') + heatText;
    job.target = exportTarget(appPath + QStringLiteral("/导出的文件"), QStringLiteral("成绩信息  ") + job.title,
                              QStringLiteral(".XLSX"));
    job.gerID = gerID;
    job.sgID = sgID == 100 ? 0 : sgID;
    return job;
}

std::optional<NextRoundList> readNextRoundList(DataAccess &da, const RoundKey &next, const QList<HeatRow> &shown,
                                               int bibDigits, QString *error)
{
    const SqlBinds binds{{QStringLiteral("g"), next.gID}, {QStringLiteral("e"), next.eventID},
                         {QStringLiteral("r"), next.roundID}};
    // The unit is joined with LEFT JOIN so that a round not yet placed in a unit still returns its
    // row, with an empty GameCell for nextRoundTimeText.
    auto round = da.OpenRs(QStringLiteral("SELECT G.gName, X.sex, X.event, R.roundName, R.timeID, R.bsTime,"
                                          " IFNULL(C.GameCell, '') AS GameCell"
                                          " FROM tb_ER AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
                                          " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
                                          " INNER JOIN tb_evID AS X ON X.evID = J.evID"
                                          " LEFT JOIN tb_GC AS C ON C.gcID = R.gcID"
                                          " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"),
                           {}, {}, binds);
    if (!round) {
        failWith(error, resultDocsFailure(QStringLiteral("读取后继赛次"), da));
        return std::nullopt;
    }
    NextRoundList list;
    // A round that is not found is no error: the title stays empty, timeID stays 0 and the entries
    // are still read.
    if (!round->Eof()) {
        list.title = QStringList{round->text(0), round->text(1), round->text(2), round->text(3)}.join(QLatin1Char(' '));
        list.timeID = round->value(4).toInt();
        list.timeText = nextRoundTimeText(round->text(6), round->text(5));
    }
    round.reset();
    QHash<qint64, QString> results;
    // Keyed by athlete, so if one appears twice among the shown rows the later row's result is
    // kept.
    for (const HeatRow &row : shown)
        results.insert(row.athID, row.result);
    auto rows = da.OpenRs(QStringLiteral("SELECT R.sgID, R.LO, R.athID, IFNULL(A.name, '') AS name,"
                                         " IFNULL(A.eTeam, '') AS eTeam, IFNULL(T.tName, '') AS tName"
                                         " FROM tb_Result AS R LEFT JOIN tb_Ath AS A ON A.athID = R.athID"
                                         " LEFT JOIN tb_Team AS T ON T.tID = A.tID"
                                         " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"
                                         " ORDER BY R.sgID, R.LO"),
                          {}, {}, binds);
    if (!rows) {
        failWith(error, resultDocsFailure(QStringLiteral("读取后继赛次名单"), da));
        return std::nullopt;
    }
    for (; !rows->Eof(); rows->MoveNext()) {
        NextRoundEntry e;
        e.heat = rows->value(0).toInt();
        e.lane = rows->text(1);
        const qint64 athID = rows->value(2).toLongLong();
        // Only a positive athID is formatted as a bib; a lane without an athlete gets an empty
        // one.
        e.bib = athID > 0 ? FormatAthNo(athID, bibDigits) : QString();
        // An entry without an athlete name falls back to eTeam.
        e.name = rows->text(3).isEmpty() ? rows->text(4) : rows->text(3);
        e.team = rows->text(5);
        e.result = results.value(athID);
        list.entries << e;
    }
    return list;
}

double announcementMarginTwips(int tenths)
{
    // A margin of 8 tenths gives 533.6.
    return tenths * 66.7;
}

QString nextRoundRecordSheetTarget(const QString &outPath, int timeID, const QString &roundTitle)
{
    return exportTarget(outPath, QStringLiteral("记录表  ") + QString::number(timeID) + QLatin1Char('.') + roundTitle,
                        QStringLiteral(".DOCX"));
}

bool pointsRowsAllowed(const RoundKey &round, int sgID, int heatCount)
{
    // The all-heats view of a final qualifies whatever the number of heats; a single heat
    // qualifies only when the final has no other.
    return round.isFinal() && (sgID == 100 || heatCount <= 1);
}

int shownPrintRows(int saved, bool pointsAllowed)
{
    // Only the value returned is lowered, the saved number is untouched. A saved 2 gives 1 while
    // points are not allowed; a saved -1 gives 0.
    return saved == 2 && !pointsAllowed ? 1 : std::clamp(saved, 0, 2);
}

QString marginCentimetres(int tenths)
{
    // The fixed format keeps the decimal on whole numbers: 10 gives "1.0".
    return QString::number(tenths / 10.0, 'f', 1);
}

QString announcementPaperCode(int paper)
{
    return paper == 0 ? QStringLiteral("A4") : QStringLiteral("B5");
}

RecordSheetsJob nextRoundRecordSheetsJob(const QString &target, int paperIndex, int copies, bool longJumpWind,
                                         bool carry)
{
    RecordSheetsJob job;
    // An index other than 1 or 2 falls back to A4.
    job.paper = paperIndex == 1 ? QStringLiteral("B5") : paperIndex == 2 ? QStringLiteral("K6") : QStringLiteral("A4");
    job.target = target;
    job.copies = copies;
    job.longJumpWind = longJumpWind;
    job.carry = carry;
    return job;
}

QList<ResultEntryVideo> resultEntryVideos()
{
    // The values fill ResultEntryVideo by position, so the order of its fields and of these
    // entries must change together.
    return {{QStringLiteral("成绩录入"), QStringLiteral("071 成绩录入_成绩录入"), 880, 590},
            {QStringLiteral("新增队员参赛"), QStringLiteral("072 成绩录入_新增队员参赛"), 844, 428},
            {QStringLiteral("替换队员参赛"), QStringLiteral("073 成绩录入_替换队员参赛"), 844, 428},
            {QStringLiteral("补报参赛"), QStringLiteral("074 成绩录入_补报参赛"), 844, 428},
            {QStringLiteral("更改报项"), QStringLiteral("075 成绩录入_更改报项"), 844, 428}};
}
