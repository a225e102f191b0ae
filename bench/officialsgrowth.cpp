/*
 * Tops up a meet already in the database with officials, the posts they hold and the texts of its
 * schedule. The work goes class by class: missing posts are added first, then read back with their
 * last official's number, then people are drawn onto them until the class reaches its target.
 * Schedule lines follow, and they need the meet's first and last dates. The random generator in
 * the shared context feeds each step, so the same seed gives the same rows only while the order of
 * the draws stays as it is.
 */
#include "officialsgrowth.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "setup/regulations.h"

#include <QDate>
#include <QHash>

namespace largemeet {

namespace {

// Each class's share of the officials, in percent: the referees are most of them.
constexpr int kOfficialShares[] = {5, 10, 10, 75};
// Class numbers run from 0 to 3 and index both the shares and the class posts, so a new class
// needs an entry in each.
constexpr int kOfficialClasses = 4;

// The posts a class gets when it has none; the working bodies also get these departments'.
const char *const kClassPosts[] = {"委员", "干事", "仲裁委员会委员", "裁判员"};
// Used for class 1 alone: six departments with three posts each make 18 rows.
const char *const kDepartments[] = {"竞赛处", "宣传处", "后勤保障处", "安全保卫处", "医务处", "接待处"};
const char *const kDepartmentPosts[] = {"处长", "副处长", "干事"};

using OfficialsRow = QVariantList;

// A post by its number within the class, with the highest P used on it so far, so that further
// officials are numbered without asking the database again.
struct OfficialsJob {
    int R = 0;
    int lastP = 0;
};

// A name as the officials editor stores it: a two-character name with two blanks inside; now
// and then a compound surname, which with a woman's or a level's mark takes two cells.
QString officialName(QRandomGenerator &random, bool male)
{
    static const QStringList compound = QStringLiteral("欧阳 司马 诸葛 上官").split(QLatin1Char(' '));
    QString name = growthPersonName(random, male);
    // About one name in ten: the first character gives way to a two-character surname, so a
    // two-character name becomes three long and no longer gets the blanks below.
    if (random.bounded(10) == 0)
        name = compound.at(random.bounded(int(compound.size()))) + name.mid(1);
    if (name.size() == 2)
        name.insert(1, QStringLiteral("  "));
    return name;
}

std::optional<QList<OfficialsJob>> classJobs(GrowthContext &g, int cID, QString *error)
{
    // The left join keeps posts nobody holds yet; their highest P comes back as 0 and their first
    // official gets 1.
    const auto rows = growthRows(g.da, QStringLiteral("SELECT j.R, IFNULL(max(p.P), 0) FROM tb_job j LEFT JOIN tb_per p"
                                                      " ON p.cID = j.cID AND p.R = j.R WHERE j.cID = ? GROUP BY j.R ORDER BY j.R"),
                                 {cID}, error);
    if (!rows)
        return std::nullopt;
    QList<OfficialsJob> jobs;
    for (const OfficialsRow &r : *rows)
        jobs.append({r.at(0).toInt(), r.at(1).toInt()});
    return jobs;
}

// The posts a class lacks: one for an empty class, and for the working bodies every post of
// every department, appended after the posts the meet has.
bool addOfficialsPosts(GrowthContext &g, int cID, QString *error)
{
    const auto have = growthRows(g.da, QStringLiteral("SELECT IFNULL(dep, ''), IFNULL(job, '') FROM tb_job WHERE cID = ?"), {cID}, error);
    const auto last = growthRows(g.da, QStringLiteral("SELECT IFNULL(max(R), 0) FROM tb_job WHERE cID = ?"), {cID}, error);
    if (!have || !last)
        return false;
    QList<std::pair<QString, QString>> wanted;
    // Class 1 is checked post by post even when it has some already; another class gets its single
    // post only when it has none.
    if (cID == 1) {
        for (const char *dep : kDepartments)
            for (const char *job : kDepartmentPosts)
                wanted.append({QString::fromUtf8(dep), QString::fromUtf8(job)});
    } else if (have->isEmpty()) {
        wanted.append({QString(), QString::fromUtf8(kClassPosts[cID])});
    }
    int R = last->first().at(0).toInt();
    for (const auto &[dep, job] : wanted) {
        // Null texts were read as empty ones, so a post stored without a department still compares
        // equal here.
        if (have->contains(OfficialsRow{dep, job}))
            continue;
        // R advances only for a post really added: with 4 as the highest number, the first new
        // post gets 5, whatever was skipped before it.
        if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_job (cID, R, dep, job) VALUES (?, ?, ?, ?)"), {cID, ++R, dep, job}, error))
            return false;
    }
    return true;
}

bool addOfficials(GrowthContext &g, int cID, int target, const QList<QVariant> &levels, const QStringList &units, QString *error)
{
    // Must run before the posts are read: the draw below needs at least one post in the class.
    if (!addOfficialsPosts(g, cID, error))
        return false;
    std::optional<QList<OfficialsJob>> jobs = classJobs(g, cID, error);
    const auto have = growthRows(g.da, QStringLiteral("SELECT count(*) FROM tb_per WHERE cID = ?"), {cID}, error);
    if (!jobs || !have)
        return false;
    static const QStringList posts = QStringLiteral("校长 副校长 主任 教师 局长 科长").split(QLatin1Char(' '));
    // Counting starts from the officials already there: with 10 present and a target of 15, five
    // are added; a class at or over its target is left alone.
    for (int n = have->first().at(0).toInt(); n < target; ++n) {
        // Held by reference, so that the raised lastP is still there when the same post is drawn
        // again.
        OfficialsJob &job = (*jobs)[g.random.bounded(int(jobs->size()))];
        const bool male = g.random.bounded(5) < 3;
        // The committee and the working bodies are staff without a referee's level.
        const QVariant level = cID < 2 ? QVariant(0) : levels.at(g.random.bounded(int(levels.size())));
        QString unit = units.at(g.random.bounded(int(units.size())));
        if (cID == 0)
            unit += posts.at(g.random.bounded(int(posts.size())));
        // Padded to eight digits, so a draw of 42 gives 13900000042 and each number has eleven
        // digits.
        const QString tel = QStringLiteral("139%1").arg(g.random.bounded(100000000), 8, 10, QLatin1Char('0'));
        if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_per (cID, R, P, name, sex, jlID, depbus, Tel, sel) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                       {cID, job.R, ++job.lastP, officialName(g.random, male), male ? 0 : 1, level, unit, tel}, error))
            return false;
    }
    return true;
}

struct ScheduleLineText {
    const char *sTime;
    const char *sDet;
    const char *spot;
};

// An ID that has even one line is left as it is, so lines already typed are kept and a second run
// doubles nothing. New lines are numbered from 1.
bool addScheduleLines(GrowthContext &g, int ID, const QList<ScheduleLineText> &lines, QString *error)
{
    const auto have = growthRows(g.da, QStringLiteral("SELECT count(*) FROM tb_wrd WHERE ID = ?"), {ID}, error);
    if (!have)
        return false;
    if (have->first().at(0).toInt() > 0)
        return true;
    int p = 0;
    for (const ScheduleLineText &line : lines)
        if (!growthRun(g.da, QStringLiteral("INSERT INTO tb_wrd (ID, p, sTime, sDet, sPot) VALUES (?, ?, ?, ?, ?)"),
                       {ID, ++p, QString::fromUtf8(line.sTime), QString::fromUtf8(line.sDet), QString::fromUtf8(line.spot)}, error))
            return false;
    return true;
}

bool growScheduleLines(GrowthContext &g, QString *error)
{
    const auto dates = growthRows(g.da, QStringLiteral("SELECT Name, vval FROM tb_sys WHERE Name IN ('dateS', 'dateE')"), {}, error);
    if (!dates)
        return false;
    QHash<QString, QDate> date;
    // Only the first ten characters are parsed, which drops a time after the date. A missing or
    // unreadable date ends up invalid and is refused below.
    for (const OfficialsRow &r : *dates)
        date.insert(r.at(0).toString(), QDate::fromString(r.at(1).toString().left(10), Qt::ISODate));
    const QDate start = date.value(QStringLiteral("dateS"));
    const QDate end = date.value(QStringLiteral("dateE"));
    if (!start.isValid() || !end.isValid() || end < start)
        return failWith(error, QStringLiteral("the meet has no dates for its day rows"));
    // The day rows follow the dates as the regulations window leaves them.
    if (!rebuildScheduleDayRows(g.da, start, end))
        return failWith(error, QStringLiteral("day rows: ") + g.da.lastError().text());
    // These three lists do not depend on the dates: the opening ceremony, the closing ceremony and
    // the daily routine.
    if (!addScheduleLines(g, 0, {{"7:30", "运动员、裁判员入场", ""}, {"", "宣布开幕式开始", ""}, {"", "奏国歌", ""},
                                 {"", "领导致辞", ""}, {"", "运动员代表宣誓", ""}, {"", "裁判员代表宣誓", ""}}, error)
        || !addScheduleLines(g, 1, {{"16:30", "宣布团体总分成绩", ""}, {"", "颁奖", ""}, {"", "宣布运动会闭幕", ""}}, error)
        || !addScheduleLines(g, 2, {{"6:30", "起床", ""}, {"7:00-7:40", "早餐", "学生食堂"}, {"8:30-11:30", "上午比赛", "田径场"},
                                    {"11:40-14:00", "午餐、午休", "学生食堂"}, {"14:30-17:30", "下午比赛", "田径场"},
                                    {"18:00", "晚餐", "学生食堂"}}, error))
        return false;
    // Each day's activities by what the day is: arrival, a competition day (the first and the
    // last with their ceremony), departure.
    const ScheduleLineText arrival[] = {{"9:00-17:00", "各代表队报到", "体育馆一楼大厅"},
                                        {"15:00", "领队、教练员联席会", "行政楼会议室"},
                                        {"19:00", "裁判员会议", "行政楼会议室"}};
    const ScheduleLineText opening{"7:30", "开幕式", "田径场"};
    const ScheduleLineText morning{"8:30-11:30", "比赛", "田径场"};
    const ScheduleLineText afternoon{"14:30-17:30", "比赛", "田径场"};
    const ScheduleLineText closing{"17:40", "闭幕式", "田径场"};
    const ScheduleLineText departure{"8:00-12:00", "各代表队离会", ""};
    const QList<ScheduleDayRow> days = scheduleDayRowsOf(start, end);
    for (qsizetype i = 0; i < days.size(); ++i) {
        // The day rows begin two days before the start: with a start on the 10th, row 0 is the 8th
        // and row 2 the 10th.
        const QDate day = start.addDays(i - 2);
        QList<ScheduleLineText> lines;
        if (day < start) {
            lines = {std::begin(arrival), std::end(arrival)};
            // Two days ahead keeps all three arrival lines; the day before drops the first one or
            // two, so the referees' meeting always stays.
            lines = lines.mid(day < start.addDays(-1) ? 0 : 1 + g.random.bounded(2));
        } else if (day > end) {
            lines = {departure};
        } else {
            // The two ceremonies are tested separately, so a one-day meet gets both around its
            // morning and afternoon.
            if (day == start)
                lines << opening;
            lines << morning << afternoon;
            if (day == end)
                lines << closing;
        }
        if (!addScheduleLines(g, days.at(i).ID, lines, error))
            return false;
    }
    return true;
}

} // namespace

bool growOfficials(GrowthContext &g, QString *error)
{
    const auto levelRows = growthRows(g.da, QStringLiteral("SELECT jlID FROM tb_JL ORDER BY jlID"), {}, error);
    const auto unitRows = growthRows(g.da, QStringLiteral("SELECT DISTINCT tName FROM tb_Team WHERE gID > 0 ORDER BY tName"), {}, error);
    if (!levelRows || !unitRows)
        return false;
    // Without levels the draw for the referees' classes would have nothing to pick from, so this
    // stops before any row is written.
    if (levelRows->isEmpty())
        return failWith(error, QStringLiteral("the meet has no referee levels"));
    QList<QVariant> levels;
    for (const OfficialsRow &r : *levelRows)
        levels << r.at(0);
    // One unit is there from the start, so the list can be drawn from even when the meet has no
    // teams.
    QStringList units{QStringLiteral("某某区教育局")};
    for (const OfficialsRow &r : *unitRows)
        units << r.at(0).toString();
    int placed = 0;
    for (int cID = 0; cID < kOfficialClasses; ++cID) {
        // The last class takes what the others leave: 210 officials give 10, 21 and 21 by whole
        // division, then 158. The floor of three wins in a small meet, so 5 officials asked for
        // become 12.
        const int target = cID + 1 < kOfficialClasses ? std::max(3, g.sizes.officials * kOfficialShares[cID] / 100)
                                                      : std::max(3, g.sizes.officials - placed);
        if (!addOfficials(g, cID, target, levels, units, error))
            return false;
        // Adds the target rather than the rows inserted, so a class that already had more than its
        // target does not shrink the last one.
        placed += target;
    }
    return growScheduleLines(g, error);
}

} // namespace largemeet
