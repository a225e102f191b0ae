#include "meetdb/upgrade2009.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/tablerebuild.h"
#include "meetdb/upgradeops.h"

#include <QStringList>

namespace {

const QString kAth2009 = QStringLiteral("tb_Ath");
const QString kSubEvents2009 = QStringLiteral("tb_comsubevent");

// The old catalogue numbered the combined events 90-99 under the track digit; they move into
// the combined digits (190 -> 410, 290 -> 510).
constexpr int kCombinedShift2009 = 220;

// A catalogue event that could not take its new number would leave the catalogue half in the
// old layout and half in the new: the step gives up, so nothing of it is kept and it runs again
// at the next open.
StepResult keysNotShifted2009(UpgradeContext &ctx)
{
    return StepResult::failed(QStringLiteral("运动会项目编号未能全部调整：") + ctx.da.lastError().text());
}

} // namespace

StepResult UpDB090414(UpgradeContext &ctx)
{
    ensureColumnType(ctx, kAth2009, QStringLiteral("birth"), QStringLiteral("TEXT(10)"));
    ensureColumnType(ctx, kAth2009, QStringLiteral("aNo"), QStringLiteral("TEXT(20)"));
    const QString team = QStringLiteral("tb_Team");
    if (stepColumnWidth(ctx, team, QStringLiteral("sHM")) != 6) {
        ensureColumnType(ctx, team, QStringLiteral("sHM"), QStringLiteral("TEXT(6)"));
        ensureColumnType(ctx, team, QStringLiteral("eHM"), QStringLiteral("TEXT(6)"));
    }
    return StepResult::done();
}

StepResult UpDB090901(UpgradeContext &ctx)
{
    const QString book = QStringLiteral("tb_book");
    stepDropColumn(ctx, book, QStringLiteral("chPN"));
    stepDropColumn(ctx, book, QStringLiteral("chFPN"));

    struct NewChapter {
        int ID;
        const char *name;
        QVariant chP; // Null: no place in the book yet
    };
    const NewChapter chapters[] = {
        {12, "开闭幕式", {}},
        {13, "作息时间表", {}},
        {14, "大会活动日程", {}},
        {15, "裁判员、教练员、运动员守则", 15},
    };
    for (const NewChapter &c : chapters)
        stepExec(ctx, QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP, Parameter) SELECT 1, ?, ?, 0, ?, 0"
                                     " WHERE NOT EXISTS (SELECT 1 FROM tb_book WHERE bID = 1 AND ID = ?)"),
                 {c.ID, QString::fromUtf8(c.name), c.chP, c.ID});
    return StepResult::done();
}

StepResult UpDB100423Schema(UpgradeContext &ctx)
{
    stepAddColumn(ctx, kSubEvents2009, QStringLiteral("ERname"));
    // The coefficient belongs to the sub-event, not to the athlete.
    stepDropColumn(ctx, kAth2009, QStringLiteral("DfXs"));
    stepAddColumn(ctx, kSubEvents2009, QStringLiteral("DfXs"), QStringLiteral("1"));
    return StepResult::done();
}

namespace {

// The legacy sub-event rounds (round 8) take the number of the group's combined event of their
// sex, the first by id where the group holds several; heats and results follow by relation.
void renumberLegacySubEventRounds(UpgradeContext &ctx)
{
    const QList<QVariantList> rounds =
        stepRows(ctx, QStringLiteral("SELECT gID, eventID FROM tb_ER WHERE roundID = 8 ORDER BY gID, eventID"));
    for (const QVariantList &round : rounds) {
        const QVariant gID = round.at(0);
        const QVariant eventID = round.at(1);
        const QString sex = eventID.toInt() < 1200 ? QStringLiteral("男子") : QStringLiteral("女子");
        const QList<QVariantList> combined = stepRows(
            ctx, QStringLiteral("SELECT c.evID FROM tb_Event AS e INNER JOIN tb_JBevent AS j ON e.eventID = j.eventID"
                                " INNER JOIN tb_evID AS c ON j.evID = c.evID WHERE e.gID = ? AND c.TF = ? AND c.sex = ?"
                                " ORDER BY c.evID LIMIT 1"),
            {gID, QStringLiteral("全能"), sex});
        if (combined.isEmpty())
            continue;
        stepExec(ctx, QStringLiteral("UPDATE tb_ER SET roundID = ? WHERE gID = ? AND eventID = ? AND roundID = 8"),
                 {combined.first().at(0).toInt() % 100, gID, eventID});
    }
}

// Every catalogue-group row whose eventID no longer follows its evID gets it back, highest
// first, one row at a time; group events, entries and rounds follow by relation.
void realignGroupEventIds(UpgradeContext &ctx, int fromEvID, int toEvID)
{
    const QList<QVariantList> rows = stepRows(
        ctx, QStringLiteral("SELECT eventID, evID + 1000 FROM tb_JBevent WHERE evID BETWEEN ? AND ?"
                            " AND eventID <> evID + 1000 ORDER BY evID DESC"),
        {fromEvID, toEvID});
    for (const QVariantList &row : rows)
        stepExec(ctx, QStringLiteral("UPDATE tb_JBevent SET eventID = ? WHERE eventID = ?"), {row.at(1), row.at(0)});
}

} // namespace

StepResult UpDB100423(UpgradeContext &ctx)
{
    for (const int from : {190, 290}) {
        // The catalogue carries its group rows, scoring tables and standards along; the
        // sub-event table's combined column has no relation and is moved as well.
        if (!stepShiftKeys(ctx, QStringLiteral("tb_evID"), QStringLiteral("evID"), from, from + 9, kCombinedShift2009))
            return keysNotShifted2009(ctx);
        const QList<QVariantList> owners = stepRows(
            ctx, QStringLiteral("SELECT DISTINCT evID FROM tb_comsubevent WHERE evID BETWEEN ? AND ? ORDER BY evID DESC"),
            {from, from + 9});
        for (const QVariantList &owner : owners)
            stepExec(ctx, QStringLiteral("UPDATE tb_comsubevent SET evID = ? WHERE evID = ?"),
                     {owner.at(0).toInt() + kCombinedShift2009, owner.at(0)});
    }
    realignGroupEventIds(ctx, 410, 999);
    renumberLegacySubEventRounds(ctx);
    if (!ctx.RenumberSubEvents)
        countStepFailure(ctx.da, QStringLiteral("the sub-events cannot be renumbered here"));
    else
        ctx.RenumberSubEvents(ctx.da);
    return StepResult::done();
}

StepResult UpDB101018(UpgradeContext &ctx)
{
    // Each column stands alone: one that cannot be added does not keep the others out. The
    // identity card number starts at 18 characters; the driver widens it at the next open.
    stepAddColumn(ctx, kAth2009, QStringLiteral("s"), {}, QStringLiteral("TEXT(18)"));
    stepAddColumn(ctx, kAth2009, QStringLiteral("pt"));
    stepAddColumn(ctx, kAth2009, QStringLiteral("p"));
    stepAddColumn(ctx, QStringLiteral("tb_Sign"), QStringLiteral("SR"));
    stepAddColumn(ctx, QStringLiteral("tb_Team"), QStringLiteral("WebSign"));
    return StepResult::done();
}

namespace {

using LayoutRows2009 = QList<std::pair<const char *, const char *>>;

// The built-in athlete card: page, label columns, six lines, photo frame and two captions.
const LayoutRows2009 &builtInCardRows()
{
    static const LayoutRows2009 rows = {
        {"C-T-P", "95|66|0|0|1|1|1|1|124|124|99|99|0|1|1"},
        {"tLTcW", "330|1635|855|1905|1785"},
        {"tR0", "姓 名:|宋体|12|0|0|0|<姓名>(<性别>)|宋体|12|0|0|0|450"},
        {"tR1", "性 别:|宋体|12|0|0|0|<性别>|宋体|12|0|0|0|450"},
        {"tR2", "号 码:|宋体|12|0|0|0|<号码>|宋体|12|0|0|0|450"},
        {"tR3", "组 别:|宋体|12|0|0|0|<组别>|宋体|12|0|0|0|450"},
        {"tR4", "单 位:|宋体|12|0|0|0|<单位>|宋体|12|0|0|0|450"},
        {"tR5", "项 目:|宋体|12|0|0|0|<项目>|宋体|12|0|0|0|450"},
        {"pTable", "3510|1245|1635|2340"},
        {"lb", "1560|630|运动员证|隶书|27.75|1|0|255"},
        {"lb", "1065|225|×××学校第×届田径运动会|宋体|14.25|1|1|16711680"},
    };
    return rows;
}

// The built-in certificates: rows ending in 1 lay out a unit's, rows ending in 0 an athlete's.
const LayoutRows2009 &builtInAwardRows()
{
    static const LayoutRows2009 rows = {
        {"Paper1", "32K|1|184|130"},
        {"lb1", "435|2040|3105|420|<单位>：|黑体|21|1|0|0|0"},
        {"lb1", "435|2640|9555|1260|  您队在<运动会名>中\r\n参加 <组别> <性别> <项目>，\r\n以 <成绩> 荣获：|宋体|21|0|0|0|0"},
        {"lb1", "435|4380|9570|645|第<名次>名|隶书|32.25|1|0|0|2"},
        {"lb1", "2250|5745|7740|285|<运动会名> 组委会|宋体|14.25|0|0|0|1"},
        {"lb1", "2280|6285|7710|285|<比赛日期>|宋体|14.25|0|0|0|1"},
        {"lb1", "435|765|9555|1125|奖  状|隶书|56.25|1|0|255|2"},
        {"Paper0", "32K|1|184|130"},
        {"lb0", "435|2040|3105|420|<姓名>同学：|黑体|21|1|0|0|0"},
        {"lb0", "435|2640|9555|1530|  您在<运动会名>中\r\n参加 <组别> <性别> <项目>，\r\n以 <成绩> 荣获：|宋体|21|0|0|0|0"},
        {"lb0", "435|4380|9570|645|第<名次>名|隶书|32.25|1|0|0|2"},
        {"lb0", "2250|5745|7740|285|<运动会名> 组委会|宋体|14.25|0|0|0|1"},
        {"lb0", "2280|6285|7710|285|<比赛日期>|宋体|14.25|0|0|0|1"},
        {"lb0", "435|765|9555|1125|奖  状|隶书|56.25|1|0|255|2"},
    };
    return rows;
}

void resetLayoutRows(UpgradeContext &ctx, const QString &type, const LayoutRows2009 &rows)
{
    stepExec(ctx, QStringLiteral("DELETE FROM tb_sys WHERE Type = ?"), {type});
    for (const auto &[name, vval] : rows)
        stepExec(ctx, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (?, ?, ?)"),
                 {type, QString::fromUtf8(name), QString::fromUtf8(vval)});
}

} // namespace

StepResult UpDB140224(UpgradeContext &ctx)
{
    resetLayoutRows(ctx, QStringLiteral("Card"), builtInCardRows());
    resetLayoutRows(ctx, QStringLiteral("Award"), builtInAwardRows());
    return StepResult::done();
}

namespace {

// Track events are numbered below 50; the shift of the old layout adds up to 4, so a number
// above 45 would run into the field events.
bool tooManyTrackEvents2014(UpgradeContext &ctx)
{
    const QList<QVariantList> largest =
        stepRows(ctx, QStringLiteral("SELECT MAX(evID % 100) FROM tb_evID WHERE TF = ?"), {QStringLiteral("径赛")});
    return !largest.isEmpty() && !largest.first().at(0).isNull() && largest.first().at(0).toInt() > 45;
}

// The old layout had the men's steeplechase at 122: the hurdle events and everything after
// them move up to free 117, 121, 124 and 125 of each sex. False when an event could not move.
bool shiftOldTrackLayout2014(UpgradeContext &ctx)
{
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_evID WHERE evID = 122 AND event = ?"),
                 {QStringLiteral("3000米障碍")}))
        return true;
    for (const int digit : {100, 200, 300}) {
        const QString events = QStringLiteral("tb_evID"), evID = QStringLiteral("evID");
        if (!stepShiftKeys(ctx, events, evID, digit + 22, digit + 49, 4)
            || !stepShiftKeys(ctx, events, evID, digit + 20, digit + 21, 2)
            || !stepShiftKeys(ctx, events, evID, digit + 17, digit + 19, 1))
            return false;
    }
    realignGroupEventIds(ctx, 0, 999);

    struct NewEvent {
        int evID;
        const char *sex;
        const char *event;
        const char *RF;
        int MpG;
        int NpG;
    };
    const NewEvent events[] = {
        {117, "男子", "110米栏", "##.##", 5, 8},          {121, "男子", "300米栏", "#:##.##", 5, 8},
        {125, "男子", "2000米障碍", "#:##.##", 10, 15}, {221, "女子", "300米栏", "#:##.##", 5, 8},
        {225, "女子", "2000米障碍", "#:##.##", 10, 15},
    };
    for (const NewEvent &e : events)
        stepExec(ctx, QStringLiteral("INSERT INTO tb_evID (evID, sex, TF, event, RF, MpG, NpG, rounds, sel, BZ, CSE,"
                                     " mltperson, bm, zdCS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 1, 0, 0, 0, 0)"),
                 {e.evID, QString::fromUtf8(e.sex), QStringLiteral("径赛"), QString::fromUtf8(e.event),
                  QString::fromLatin1(e.RF), e.MpG, e.NpG, QStringLiteral("决赛")});
    return true;
}

// The women's 400 m hurdles take 224. Its group rows follow the new id as well, so that every
// group event keeps eventID = 1000 + evID; a 224 already there keeps both where they are.
void moveWomensHurdles2014(UpgradeContext &ctx)
{
    if (!stepAny(ctx, QStringLiteral("SELECT 1 FROM tb_evID WHERE evID = 222")))
        return;
    if (stepExec(ctx, QStringLiteral("UPDATE tb_evID SET evID = 224 WHERE evID = 222")))
        realignGroupEventIds(ctx, 224, 224);
}

void writeHurdleRemarks2014(UpgradeContext &ctx)
{
    struct Hurdles {
        int evID;
        const char *height;
        const char *spacing;
    };
    const Hurdles hurdles[] = {
        {116, "1.067", "9.14"}, {117, "0.990", nullptr}, {118, "0.914", "9.14"}, {119, "0.914", "8.7"},
        {120, "0.762", "19"},   {121, "0.762", nullptr}, {122, "0.914", "35"},   {123, "0.840", "35"},
        {213, "0.840", "8.50"}, {214, "0.762", "8.50"},  {215, "0.762", "8"},    {220, "0.762", "19"},
        {221, "0.762", nullptr}, {224, "0.762", "35"},
    };
    for (const Hurdles &h : hurdles) {
        QString remark = QStringLiteral("栏高%1米").arg(QString::fromLatin1(h.height));
        if (h.spacing)
            remark += QStringLiteral(",栏距%1米").arg(QString::fromLatin1(h.spacing));
        stepExec(ctx, QStringLiteral("UPDATE tb_evID SET remark = ? WHERE evID = ?"), {remark, h.evID});
    }
}

// The 2014 standards, "evID|Mode|WJ|DJ|J1|J2|J3". An empty field writes the empty text, "-"
// leaves the column as it is. The marathon's second grade is written in the event's mask
// (hours:minutes:seconds) so that it compares with results.
const char *const kGradeStandards2014[] = {
    "117|手计|||13.99|15.40|17.40",        "117|电计|||14.23|15.64|16.64",
    "118|手计|||13.49|14.80|16.80",        "118|电计|||13.73|15.04|17.04",
    "119|手计||||14.30|16.30",             "119|电计||||14.54|16.54",
    "121|手计||||0:41.99|0:47.99",         "121|电计||||0:42.13|0:48.13",
    "123|手计|||0:52.86|0:58.36|1:06.36",  "123|电计|||0:53.00|0:58.50|1:06.50",
    "125||||6:25.00|6:35.00|7:00.00",      "153||16.85|16.40|-|-|-",
    "154||20.10|18.00|-|-|-",              "155||||17.80|14.00|11.10",
    "156|||||15.25|12.35",                 "160||||51.60|40.00|31.00",
    "161||||55.00|42.50|34.50",            "162|||||46.00|37.00",
    "164||||60.00|52.00|42.00",            "165||||62.00|54.00|44.00",
    "166|||||56.00|46.00",                 "169||||70.00|55.00|40.00",
    "170|||||59.00|44.00",                 "209||15:30.00|15:45.00|-|-|-",
    "210||32:30.00|33:00.00|-|-|-",        "214|手计|||13.59|15.00|16.30",
    "214|电计|||13.83|15.24|16.54",        "215|手计||||14.70|15.80",
    "215|电计|||14.14|14.94|16.04",        "221|手计||||0:46.70|0:52.70",
    "221|电计||||0:46.84|0:52.84",         "224|手计||||1:07.00|1:15.00",
    "224|电计|0:55.50|0:58.50|1:01.00|1:08.00|1:16.00",
    "225||||7:20.00|7:40.00|8:00.00",      "226||10:00.00|10:08.00|-|-|-",
    "231||2:34:00|2:40:00|-|-|-",          "234||43:27.00|-|-|-|-",
    "258|||||13.80|11.30",                 "267|||||40.00|36.00",
    "271|||||42.00|35.00",                 "410|手计||||4800|3500",
    "410|电计|7990|7000|6320|4700|3400",   "511|手计||||3600|3200",
    "511|电计|6000|5200|4510|3500|3100",   "512||||3400|2800|2400",
};

void writeGradeStandards2014(UpgradeContext &ctx)
{
    const QStringList columns = {QStringLiteral("WJ"), QStringLiteral("DJ"), QStringLiteral("J1"),
                                 QStringLiteral("J2"), QStringLiteral("J3")};
    for (const char *line : kGradeStandards2014) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('|'));
        const int evID = fields.at(0).toInt();
        const QString mode = fields.at(1);
        // A standard needs its catalogue event; a meet without the event gets none.
        stepExec(ctx, QStringLiteral("INSERT INTO tb_evDJ (evID, Mode) SELECT ?, ? WHERE EXISTS (SELECT 1 FROM tb_evID"
                                     " WHERE evID = ?) AND NOT EXISTS (SELECT 1 FROM tb_evDJ WHERE evID = ? AND Mode = ?)"),
                 {evID, mode, evID, evID, mode});
        QStringList sets;
        QVariantList values;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString value = fields.value(i + 2);
            if (value == QLatin1String("-"))
                continue;
            sets << columns.at(i) + QStringLiteral(" = ?");
            values << value;
        }
        values << evID << mode;
        stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET %1 WHERE evID = ? AND Mode = ?").arg(sets.join(QStringLiteral(", "))),
                 values);
    }
}

} // namespace

StepResult UpDB140228Schema(UpgradeContext &ctx)
{
    // The data part says why; this part only keeps the step from half happening.
    if (tooManyTrackEvents2014(ctx))
        return StepResult::refused();
    ensureColumnType(ctx, QStringLiteral("tb_evID"), QStringLiteral("remark"), QStringLiteral("TEXT(18)"));
    return StepResult::done();
}

StepResult UpDB140228(UpgradeContext &ctx)
{
    if (tooManyTrackEvents2014(ctx)) {
        MsgBoxEx(msgLines({QStringLiteral("运动会项目定义了太多径赛类趣味项目！"),
                           QStringLiteral("进入主界面后，请务必进入 基本设置—>项目定义，删除不必要的径赛类趣味项目"),
                           QStringLiteral("然后马上退出软件，再重新打开软件"),
                           QStringLiteral("这样才可以完成“2014年最新等级标准数据更新”！")}),
                 MsgInformation, MsgTitleNote);
        return StepResult::refused();
    }
    if (!shiftOldTrackLayout2014(ctx))
        return keysNotShifted2009(ctx);
    moveWomensHurdles2014(ctx);
    writeHurdleRemarks2014(ctx);
    writeGradeStandards2014(ctx);
    stepExec(ctx, QStringLiteral("DELETE FROM tb_evDJ WHERE COALESCE(WJ, '') = '' AND COALESCE(DJ, '') = ''"
                                 " AND COALESCE(J1, '') = '' AND COALESCE(J2, '') = '' AND COALESCE(J3, '') = ''"));
    stepExec(ctx, QStringLiteral("DELETE FROM tb_evDJ WHERE evID IN (120, 220)"));
    stepExec(ctx, QStringLiteral("DELETE FROM tb_evID WHERE evID IN (113, 115, 223)"));
    return StepResult::done();
}

StepResult UpDB180901(UpgradeContext &ctx)
{
    // Leg orders without the placeholder column cannot be completed: they are given up.
    const QString legs = QStringLiteral("tb_BC");
    if (!liveColumn(ctx.db, legs, QStringLiteral("TathID"))) {
        stepExec(ctx, QStringLiteral("DELETE FROM tb_BC"));
        stepAddColumn(ctx, legs, QStringLiteral("TathID"));
    }

    // A result row without a place is "no result" of no heat until it is ranked.
    const QString results = QStringLiteral("tb_Result");
    const QList<std::pair<QString, QString>> defaults = {
        {QStringLiteral("pos"), QStringLiteral("0")},
        {QStringLiteral("mpos"), QStringLiteral("400000")},
        {QStringLiteral("score"), QStringLiteral("0")},
        {QStringLiteral("point"), QStringLiteral("0")},
    };
    QString error;
    std::optional<LiveTable> live = readLiveTable(ctx.db, results, &error);
    if (!live) {
        countStepFailure(ctx.da, error);
    } else {
        bool changed = false;
        for (SchemaColumn &c : live->table.columns)
            for (const auto &[column, value] : defaults)
                if (sameSqlName(c.name, column) && c.defaultSql != value) {
                    c.defaultSql = value;
                    changed = true;
                }
        if (changed && !rebuildTable(ctx.db, *live, &error))
            countStepFailure(ctx.da, error);
    }
    for (const auto &[column, value] : defaults)
        stepExec(ctx, QStringLiteral("UPDATE tb_Result SET %1 = %2 WHERE %1 IS NULL").arg(column, value));

    stepAddColumn(ctx, results, QStringLiteral("DJsc"), QStringLiteral("0"));
    stepAddColumn(ctx, results, QStringLiteral("JLsc"), QStringLiteral("0"));
    return StepResult::done();
}
