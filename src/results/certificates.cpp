/*
 * Gathers the values printed on two kinds of certificate from ranked heat rows and a few queries.
 * For place certificates, readCertificateRound supplies what the whole round shares, and
 * readPlaceCertificates adds the place, result and personal details of each athlete or relay leg.
 * For grade certificates, gradedRowsChoice and gradedRowsAnswered settle the rows,
 * gradeCertificates fills the values and writeGradeCertificates puts them into markup. Nothing is
 * kept between calls. The two functions that read a round or its certificates return nullopt on a
 * failed query and put the reason in *error.
 */
#include "results/certificates.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"
#include "results/resulttext.h"

#include <QDir>

namespace {

// Takes the reason from the connection's last error, so it has to be called right after the query
// that failed, before another statement runs.
QString certificateFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("失败：") + da.lastError().text();
}

// Removes each ★ wherever it stands in the text. The parameter is a copy, so the caller's row
// keeps its star.
QString withoutStar(QString text)
{
    return text.remove(QStringLiteral("★"));
}

struct CertificateAthlete {
    QString name;
    QString idNo;
    QString studentNo;
    QString birth;
    QString teacher;
};

// Reads by column name, so the individual query and the relay leg query may order their columns
// differently, but both must use these five aliases. The order inside the braces has to follow the
// fields of CertificateAthlete.
CertificateAthlete athleteOf(Recordset &rs)
{
    return {rs.text(QStringLiteral("name")), rs.text(QStringLiteral("s")), rs.text(QStringLiteral("aNo")),
            rs.text(QStringLiteral("birth")), rs.text(QStringLiteral("ATeacher"))};
}

// A stored day ("2026-05-01") in a certificate's words; the text as stored when it is no day.
QString certificateDay(const QString &stored, bool padded)
{
    // Only the first ten characters are parsed, so a time stored after the day does no harm.
    // "2026-05-01" becomes "2026年05月01日" when padded and "2026年5月1日" otherwise.
    const QDate day = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return stored;
    return day.toString(padded ? QStringLiteral("yyyy年MM月dd日") : QStringLiteral("yyyy年M月d日"));
}

} // namespace

QString missingDesignText(bool team)
{
    return QStringLiteral("请先设计【") + (team ? QStringLiteral("团体") : QStringLiteral("个人")) + QStringLiteral("项目】奖状模板！");
}

QString certificateResult(const QString &result, const QString &mask, RoundKind kind, bool standard, bool DipSJ,
                          bool DipCh)
{
    // The hand time is made first, while the text is still a bare time that fits the mask; units
    // are added to whatever that step leaves.
    QString text = result;
    if (kind == RoundKind::Track && DipSJ)
        text = ToHandTime(text, mask, false, false);
    if (standard && DipCh)
        text = AddResultUnit(text, kind);
    return text;
}

std::optional<QList<PlaceCertificate>> readPlaceCertificates(DataAccess &da, const CertificateRound &round,
                                                             const QList<HeatRow> &rows, PlaceColumn placeColumn,
                                                             int places, bool DipSJ, bool DipCh, int bibDigits,
                                                             QString *error)
{
    QList<PlaceCertificate> out;
    for (const HeatRow &row : rows) {
        const int place = row.place(placeColumn);
        // A row needs both points and a place in range. With places = 8, place 9 with a point is
        // skipped, and so is place 3 with 0 points; place < 1 drops the rows that have no place.
        if (row.score <= 0 || place < 1 || place > places)
            continue;
        // The left join keeps an athlete whose team row is gone. A.tID must stay the first column,
        // because the relay branch below reads it by position.
        auto ath = da.OpenRs(QStringLiteral("SELECT A.tID, IFNULL(A.name, '') AS name, IFNULL(A.s, '') AS s,"
                                            " IFNULL(A.aNo, '') AS aNo, IFNULL(A.birth, '') AS birth,"
                                            " IFNULL(A.ATeacher, '') AS ATeacher, IFNULL(T.tName, '') AS tName,"
                                            " IFNULL(T.tAName, '') AS tAName"
                                            " FROM tb_Ath AS A LEFT JOIN tb_Team AS T ON T.tID = A.tID WHERE A.athID = :a"),
                             {}, {}, {{QStringLiteral("a"), row.athID}});
        // One failed query gives up the whole list, so the caller never gets certificates for just
        // some of the rows.
        if (!ath) {
            failWith(error, certificateFailure(QStringLiteral("读取运动员"), da));
            return std::nullopt;
        }
        PlaceCertificate common;
        const QString team = withoutStar(row.tName);
        // An athlete missing from tb_Ath is no failure: the full team name stays empty here, and
        // [单位全名] then falls back to the short team name of the row.
        const QString fullName = ath->Eof() ? QString() : withoutStar(ath->text(QStringLiteral("tAName")));
        common[QStringLiteral("[名次]")] = placeNumeral(QString::number(place));
        common[QStringLiteral("[单位]")] = team;
        common[QStringLiteral("[单位全名]")] = fullName.isEmpty() ? team : fullName;
        common[QStringLiteral("[组别]")] = round.gName;
        common[QStringLiteral("[性别]")] = round.sex;
        common[QStringLiteral("[项目]")] = round.event;
        common[QStringLiteral("[比赛日期]")] = round.dateText;
        common[QStringLiteral("[成绩]")] = certificateResult(row.result, round.mask, round.kind, round.standard, DipSJ, DipCh);
        common[QStringLiteral("[运动会名]")] = round.meetName;
        // An id of 0 or below is not formatted as a bib number; the placeholder is still set, with
        // empty text.
        common[QStringLiteral("[号码]")] = row.athID > 0 ? FormatAthNo(row.athID, bibDigits) : QString();
        common[QStringLiteral("[等级]")] = row.isDJ;
        common[QStringLiteral("[打印日期]")] = round.printDate;
        // Copies the row's shared values and adds the personal ones. The legs of a relay therefore
        // carry the same place, team, result and number and differ only in the five personal
        // fields.
        auto certificateOf = [&common](const CertificateAthlete &a) {
            PlaceCertificate c = common;
            c[QStringLiteral("[姓名]")] = withoutStar(a.name);
            c[QStringLiteral("[指导教师]")] = a.teacher;
            c[QStringLiteral("[身份证号]")] = a.idNo;
            c[QStringLiteral("[学籍号]")] = a.studentNo;
            c[QStringLiteral("[出生日期]")] = a.birth;
            return c;
        };
        if (!round.team) {
            // Without an athlete record the certificate is still made, with the name shown on the
            // row and the other personal fields empty.
            out << certificateOf(ath->Eof() ? CertificateAthlete{row.shownName()} : athleteOf(*ath));
            continue;
        }
        // The team id has to be taken before the reset on the next line, which gives up the
        // athlete recordset before the leg query opens.
        const qint64 tID = ath->Eof() ? 0 : ath->value(0).toLongLong();
        ath.reset();
        // The team's legs for exactly this round, in leg order. The inner join leaves out a leg
        // whose athlete is no longer in tb_Ath.
        auto legs = da.OpenRs(QStringLiteral("SELECT IFNULL(A.name, '') AS name, IFNULL(A.s, '') AS s, IFNULL(A.aNo, '') AS aNo,"
                                             " IFNULL(A.birth, '') AS birth, IFNULL(A.ATeacher, '') AS ATeacher"
                                             " FROM tb_BC AS B INNER JOIN tb_Ath AS A ON A.athID = B.athID"
                                             " WHERE B.gID = :g AND B.eventID = :e AND B.roundID = :r AND B.tID = :t"
                                             " ORDER BY B.bc"),
                              {}, {},
                              {{QStringLiteral("g"), round.round.gID}, {QStringLiteral("e"), round.round.eventID},
                               {QStringLiteral("r"), round.round.roundID}, {QStringLiteral("t"), tID}});
        if (!legs) {
            failWith(error, certificateFailure(QStringLiteral("读取接力棒次"), da));
            return std::nullopt;
        }
        // A team without legs gets one certificate in the row's name; the loop below then has
        // nothing to add. A team with four legs gets four.
        if (legs->Eof())
            out << certificateOf(CertificateAthlete{row.shownName()});
        for (; !legs->Eof(); legs->MoveNext())
            out << certificateOf(athleteOf(*legs));
    }
    return out;
}

// Has three outcomes: no graded row sets none, a single one is taken without asking even when
// another row is current, and several produce a question whose answer goes to gradedRowsAnswered.
GradedChoice gradedRowsChoice(const QList<bool> &graded, int current)
{
    GradedChoice choice;
    QList<int> all;
    for (int i = 0; i < graded.size(); ++i)
        if (graded.at(i))
            all << i;
    // current may be -1 or past the end, when no row is selected for instance, so the range is
    // tested before at().
    const bool currentGraded = current >= 0 && current < graded.size() && graded.at(current);
    if (all.isEmpty()) {
        choice.none = true;
        return choice;
    }
    if (all.size() == 1) {
        choice.rows = all;
        return choice;
    }
    // What "No" means depends on the current row: only that row when it is graded, nothing
    // otherwise. The wording and the buttons set below must change together, since Cancel is
    // explained only in the first case.
    choice.question = QStringLiteral("多名运动员达等级，全部生成？\r\n\r\n【是】：全部生成\r\n\r\n")
                      + (currentGraded ? QStringLiteral("【否】：只生成当前行\r\n\r\n【取消】：都不生成")
                                       : QStringLiteral("【否】：都不生成"));
    choice.style = (currentGraded ? MsgYesNoCancel : MsgYesNo) | MsgQuestion;
    return choice;
}

// Must be given the same graded list and current row as the question. With rows 0 and 2 graded and
// row 2 current, Yes gives 0 and 2, No gives 2, and Cancel gives none; with row 1 current, No
// gives none as well.
QList<int> gradedRowsAnswered(const QList<bool> &graded, int current, int answer)
{
    QList<int> rows;
    if (answer == MsgYes) {
        for (int i = 0; i < graded.size(); ++i)
            if (graded.at(i))
                rows << i;
    } else if (answer == MsgNo && current >= 0 && current < graded.size() && graded.at(current)) {
        rows << current;
    }
    return rows;
}

QString jumpCertificateWind(const QString &event, const QString &result, const QString &aff, const QString &heatWind)
{
    // The last test expects "之" before the event word, so gradeCertificates replaces the "_" of
    // the event name before it calls this.
    const bool jump = event == QStringLiteral("跳远") || event == QStringLiteral("三级跳远") || event.endsWith(QStringLiteral("之跳远"));
    if (jump) {
        if (const std::optional<AttemptDetail> attempts = readAttempts(aff, FieldKind::HorizontalJump)) {
            // Compares as text and takes the first match: with marks 6.10, 6.45, 6.45 and the
            // result 6.45, the second attempt's wind is used. No match gives -1, and value(i) is
            // empty when the list of winds is shorter than the marks.
            const int i = int(attempts->marks.indexOf(result));
            if (i >= 0 && attempts->winds.value(i).size() > 1)
                return attempts->winds.value(i);
        }
    }
    return heatWind;
}

void writeGradeCertificates(MarkupWriter &out, const QList<GradeCertificate> &certificates)
{
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("奖证")}});
    for (const GradeCertificate &c : certificates) {
        // The statistics window's certificates carry no meet name or day (their templates do):
        // an empty one is left out rather than filling the template's field with nothing.
        MarkupAttrs attrs;
        if (!c.meetName.isEmpty())
            attrs.add(QStringLiteral("g"), c.meetName);
        if (!c.dateText.isEmpty())
            attrs.add(QStringLiteral("d"), c.dateText);
        // The star is taken off the name here, at the last step; the other fields are written as
        // gradeCertificates or another caller filled them.
        attrs.add(QStringLiteral("n"), withoutStar(c.name))
            .add(QStringLiteral("s"), c.sex)
            .add(QStringLiteral("t"), c.team)
            .add(QStringLiteral("e"), c.event)
            .add(QStringLiteral("c"), c.result)
            .add(QStringLiteral("f"), c.wind);
        out.empty(QStringLiteral("a"), attrs);
    }
}

// Every kind other than field and combined takes the track template.
QString gradeTemplatePath(const QString &appPath, RoundKind kind)
{
    const QString word = kind == RoundKind::Field      ? QStringLiteral("田赛")
                         : kind == RoundKind::Combined ? QStringLiteral("全能")
                                                       : QStringLiteral("径赛");
    return appPath + QStringLiteral("/成绩证明/模板/成绩证明-") + word + QStringLiteral(".docx");
}

std::optional<CertificateRound> readCertificateRound(DataAccess &da, const RoundSettings &round,
                                                     const QString &meetName, const QDate &today, QString *error)
{
    // The values are read by position below, so the order of these columns matters. The day comes
    // through a left join, so a round without a unit in tb_GC still delivers its names.
    auto rs = da.OpenRs(QStringLiteral("SELECT IFNULL(G.gName, '') AS gName, IFNULL(X.sex, '') AS sex,"
                                       " IFNULL(X.event, '') AS event, IFNULL(X.BZ, 0) AS BZ,"
                                       " IFNULL(C.gday, '') AS gday, IFNULL(R.bsTime, '') AS bsTime"
                                       " FROM tb_ER AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
                                       " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
                                       " INNER JOIN tb_evID AS X ON X.evID = J.evID"
                                       " LEFT JOIN tb_GC AS C ON C.gcID = R.gcID"
                                       " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"),
                        {}, {},
                        {{QStringLiteral("g"), round.round.gID}, {QStringLiteral("e"), round.round.eventID},
                         {QStringLiteral("r"), round.round.roundID}});
    if (!rs) {
        failWith(error, certificateFailure(QStringLiteral("读取赛次"), da));
        return std::nullopt;
    }
    // The fields taken from the settings are filled whether or not a row was found. A round that
    // matches no row is returned with empty names and no day, not as a failure.
    CertificateRound c;
    c.round = round.round;
    c.meetName = meetName;
    c.mask = round.RF;
    c.kind = round.kind;
    c.team = round.mltperson;
    c.printDate = today.toString(QStringLiteral("yyyy年M月d日"));
    if (!rs->Eof()) {
        c.gName = rs->text(0);
        c.sex = rs->text(1);
        c.event = rs->text(2);
        c.standard = rs->value(3).toInt() != 0;
        c.unitDay = rs->text(4);
        c.bsTime = rs->text(5);
        // Keeps the day twice: here worded without leading zeros for place certificates, and raw
        // in unitDay, which gradeCertificates words with them.
        c.dateText = certificateDay(c.unitDay, false);
    }
    return c;
}

// When the options cannot be read, the default number of places is used and no error is reported.
int readCertificatePlaces(DataAccess &da)
{
    const std::optional<AwardOptions> options = ReadAwardOptions(da);
    return options ? options->places : AwardOptions().places;
}

QString placeCertificateTarget(const QString &outPath, const QString &eventRound)
{
    return QDir(outPath).filePath(captionFileName(QStringLiteral("奖状  "), eventRound, QStringLiteral(".DOCX")));
}

QList<GradeCertificate> gradeCertificates(const CertificateRound &round, const QList<HeatRow> &chosen,
                                          const QStringList &gradeCodes, const QMap<int, QString> &heatWinds)
{
    QList<GradeCertificate> out;
    const QString sex = round.sex.left(1);
    QString event = round.event;
    event.replace(QLatin1Char('_'), QStringLiteral("之"));
    // The day and the start time share one field: "2026-05-01" with "09:30" gives "2026年05月01日
    // 09:30".
    const QString date = certificateDay(round.unitDay, true) + QLatin1Char(' ') + round.bsTime;
    for (const HeatRow &row : chosen) {
        // A grade has to equal one of the group's codes exactly. The empty test comes first, so an
        // ungraded row is dropped even if the code list held an empty entry.
        if (row.isDJ.isEmpty() || !gradeCodes.contains(row.isDJ))
            continue;
        GradeCertificate c;
        c.meetName = round.meetName;
        c.dateText = date;
        c.name = row.shownName();
        c.sex = sex;
        c.team = row.tName;
        c.event = sex + QLatin1Char(' ') + event;
        c.result = row.result;
        // Passes the event with "之" already in place, which the jump test needs. A heat missing
        // from heatWinds gives an empty heat wind.
        c.wind = jumpCertificateWind(event, row.result, row.Aff, heatWinds.value(row.sgID));
        out << c;
    }
    return out;
}

QString gradeCertificateTarget(const QString &appPath, const QString &unitText, const QString &kindText,
                               const QString &eventRound, const QString &heatText)
{
    const QString name = unitText + QLatin1Char(' ') + kindText + QLatin1Char(' ') + eventRound + QLatin1Char('-') + heatText;
    return QDir(appPath + QStringLiteral("/成绩证明")).filePath(captionFileName(QString(), name, QStringLiteral(".DOCX")));
}
