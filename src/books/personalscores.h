// The individual ranking of place points (个人名次得分排行榜): every athlete's place points over
// all his results, bonus points left out, highest first, as one Excel table; and a day's result
// announcements as a Word document of their own. Both are exported from the results book window.
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class MarkupWriter;
struct AppContext;

struct PersonalScore {
    QString gName;
    QString tName;
    QString name;
    QString sex;
    qint64 athID = 0;
    double score = 0;
};
// Athletes with more than nothing, highest sum first; nullopt and why when the meet cannot be read.
std::optional<QList<PersonalScore>> readPersonalScores(DataAccess &da, QString *error = nullptr);
// The sheet: group, unit, name, sex, the bib (only when the meet prints bibs) and the sum as a number.
void WritePersonalScoreSheet(MarkupWriter &out, const QString &meetName, const QList<PersonalScore> &rows, int bibDigits);
// "<OutPath>/个人名次得分排行榜.xlsx".
QString personalScoresTarget(const AppContext &ctx);

// "<OutPath>/成绩公告  <day>.DOCX" and "<OutPath>/成绩信息  <day>.XLSX".
QString dayAnnouncementsTarget(const AppContext &ctx, const QString &day);
QString dayResultsTarget(const AppContext &ctx, const QString &day);
// The announcements of the finished heats of the units as one document (root 成绩册 on the paper,
// one chapter 成绩公告); false and why when they cannot be read.
bool WriteDayAnnouncements(MarkupWriter &out, DataAccess &da, const AppContext &ctx, const QString &paper,
                           const QList<int> &units, QString *error = nullptr);
