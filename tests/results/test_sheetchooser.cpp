// The sheets chooser's logic on the small result-entry meet: the heats of a unit and kind
// under each mode's options and greying, the refusals, the selection buttons, the print marks,
// the settings rows, the record sheets' target and the digits spinner's first value.
#include "results/sheetchooser.h"

#include "core/settingsrows.h"
#include "setup/subevents.h"
#include "resultentrymeettest.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Helpers over the meet the base fixture builds: one reads the chooser's rows, one shortens them
// so that a whole list is compared at once, and one turns the 100 m final into a round of several
// heats for the announcement options.
class SheetChooserTest : public ResultEntryMeetTest {
protected:
    // A new chooser for each call, so changes written to the meet between two calls are seen. A
    // failed read is reported here and gives an empty list, so a test that expects no rows cannot
    // pass because of an error.
    QList<SheetHeatRow> list(SheetMode mode, int gcID, const QString &kind, SheetListOption option,
                             const QList<SheetHeat> &choosable = {})
    {
        SheetChooser chooser(meet.da(), mode);
        // Set before the listing, which uses these heats to decide what is grey; the default empty
        // list adds none.
        chooser.setChoosableHeats(choosable);
        QString error;
        const auto rows = chooser.listHeats(gcID, kind, option, &error);
        EXPECT_TRUE(rows) << error.toStdString();
        return rows.value_or(QList<SheetHeatRow>());
    }
    // Each row as "label-end|heat|grey label|grey heat".
    static QStringList brief(const QList<SheetHeatRow> &rows)
    {
        // Only the last word of the label is kept, the padding between its columns being skipped:
        // the round's name, or the sub-event's name where no round follows it. A label without a
        // word would leave last() nothing to return. The two flags read label first, so "01" is a
        // grey heat under a plain label.
        QStringList out;
        for (const SheetHeatRow &r : rows)
            out << r.label.split(QLatin1Char(' '), Qt::SkipEmptyParts).last() + QLatin1Char('|') + r.heatText()
                       + QLatin1Char('|') + QString::number(r.labelGrey) + QString::number(r.heatGrey);
        return out;
    }
    // Makes the men's 100 m final a grouped three-heat final with start lists.
    void threeHeatFinal()
    {
        // The round's count and its heat rows are changed together. Heat 1 is already in the meet,
        // so only 2, 3 and the round as a whole (100) are added.
        meet.exec({QStringLiteral("UPDATE tb_ER SET gN = 3 WHERE eventID = 1101 AND roundID = 6")});
        for (const int h : {2, 3, 100})
            meet.addHeat(1, ResultEntryMeet::e100, 6, h);
    }
};

TEST_F(SheetChooserTest, ListsTheUnitsHeatsWithLabelsKeysAndGreyEmptyHeats)
{
    const QList<SheetHeatRow> rows = list(SheetMode::RecordSheets, 1, QStringLiteral("径赛"), SheetListOption::All);
    // An assertion that ends the test, because the rows are read by index below.
    ASSERT_EQ(rows.size(), 4) << "heat 100 is never listed for the sheets";
    EXPECT_EQ(rows.at(0).label, QStringLiteral(" 1. 甲组        男子  100米               预赛"));
    // The fourth row bears the number 2, so the number in a label does not count rows.
    EXPECT_EQ(rows.at(3).label, QStringLiteral(" 2. 甲组        男子  七项全能_100米"));
    EXPECT_EQ(brief(rows), (QStringList{QStringLiteral("预赛|1|00"), QStringLiteral("预赛|2|00"),
                                        QStringLiteral("预赛|3|11"), QStringLiteral("七项全能_100米|1|00")}))
        << "a grouped heat without start-list rows is grey";
    EXPECT_EQ(rows.at(0).TF, QStringLiteral("径赛"));
    EXPECT_EQ(rows.at(0).when, QStringLiteral("5月1日 09:00"));
    EXPECT_EQ(rows.at(0).gN, 3);
    // Group, event and round packed as decimal digits: 100000 + 11010 + 0 = 111010.
    EXPECT_EQ(rows.at(0).packedKey, 1 * 100000 + 1101 * 10 + 0);
    // The round has one digit in the key. Adding 11 itself would give 111031, which reads as event
    // 1103, round 1; with 8 the key is 111028.
    EXPECT_EQ(rows.at(3).packedKey, 1 * 100000 + 1102 * 10 + 8) << "a sub-event round packs as 8";
    // The real round is kept beside the key, which cannot give it back; heat() must carry 11, not
    // 8, to name the stored heat.
    EXPECT_EQ(rows.at(3).roundID, 11);
    EXPECT_EQ(rows.at(3).heat(), (SheetHeat{1, 1102, 11, 1}));

    // An ungrouped round: only its heat is grey, and ticking it is refused with the second
    // line for a final.
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'N' WHERE eventID = 1101 AND roundID = 6")});
    const QList<SheetHeatRow> later = list(SheetMode::RecordSheets, 2, QStringLiteral("径赛"), SheetListOption::All);
    EXPECT_EQ(brief(later), QStringList{QStringLiteral("决赛|1|01")});
    // A grey heat is enough to refuse the tick, even though the label is not grey.
    EXPECT_FALSE(later.at(0).choosable());
    EXPECT_EQ(sheetRefusal(SheetMode::RecordSheets, later.at(0)),
              QStringLiteral("未分组，不能勾选它！\r\n\r\n前一赛次结束并录取分组后才能勾选！"));
    // This row was read before the update and belongs to the first round: a grouped heat without
    // athletes, refused without the hint about the round before.
    EXPECT_EQ(sheetRefusal(SheetMode::RecordSheets, rows.at(2)), QStringLiteral("未分组，不能勾选它！"));
    // The same final row as above: the other two modes use their own wording and add no second
    // line.
    EXPECT_EQ(sheetRefusal(SheetMode::TimingCards, later.at(0)), QStringLiteral("未编排，不能勾选它！"));
    EXPECT_EQ(sheetRefusal(SheetMode::Announcements, later.at(0)), QStringLiteral("未编排，不能勾选它！"));

    // A unit without field rounds in the afternoon.
    EXPECT_TRUE(list(SheetMode::RecordSheets, 2, QStringLiteral("田赛"), SheetListOption::All).isEmpty());
}

TEST_F(SheetChooserTest, FirstRoundOptionsCountEverySubEventRoundAsFirst)
{
    // As many rows as under All: the three heats of the first round and the sub-event's one, whose
    // roundID 11 does not keep it out.
    EXPECT_EQ(brief(list(SheetMode::RecordSheets, 1, QStringLiteral("径赛"), SheetListOption::First)).size(), 4);
    EXPECT_TRUE(list(SheetMode::TimingCards, 1, QStringLiteral("径赛"), SheetListOption::Second).isEmpty());
    EXPECT_TRUE(list(SheetMode::RecordSheets, 2, QStringLiteral("径赛"), SheetListOption::First).isEmpty())
        << "the final follows the heats";
    EXPECT_EQ(brief(list(SheetMode::TimingCards, 2, QStringLiteral("径赛"), SheetListOption::Second)),
              QStringList{QStringLiteral("决赛|1|11")}) << "grouped, but its start list is still empty";
    EXPECT_EQ(brief(list(SheetMode::RecordSheets, 1, QStringLiteral("田赛"), SheetListOption::First)),
              QStringList{QStringLiteral("决赛|1|00")}) << "a final without heats before it is a first round";
}

TEST_F(SheetChooserTest, AnnouncementsListFinishedHeatsAndTheirOptionsDropSingleHeats)
{
    // The state CJ is what makes a heat finished, and so not grey, in this mode. It is set on heat
    // 1 alone, which leaves the others, the round as a whole included, to show as grey.
    ResultEntryMeet::setState(meet, 1101, 0, 1, QStringLiteral("CJ"));
    // Every heat, 综合 among them; not finished ones grey, label and heat.
    EXPECT_EQ(brief(list(SheetMode::Announcements, 1, QStringLiteral("径赛"), SheetListOption::All)),
              (QStringList{QStringLiteral("预赛|1|00"), QStringLiteral("预赛|2|11"), QStringLiteral("预赛|3|11"),
                           QStringLiteral("预赛|综合|11"), QStringLiteral("七项全能_100米|1|11")}));
    // The heats result entry shows are choosable without any state written.
    const QList<SheetHeat> shown{{1, 1101, 0, 2}, {1, 1101, 0, 100}};
    // Both heats passed in may be chosen, but this option drops the single heats of a round with
    // several, so only 综合 shows the effect: grey in the list above, not grey here.
    EXPECT_EQ(brief(list(SheetMode::Announcements, 1, QStringLiteral("径赛"), SheetListOption::First, shown)),
              (QStringList{QStringLiteral("预赛|综合|00"), QStringLiteral("七项全能_100米|1|11")}))
        << "不列出小组: a one-heat round keeps its heat 1";
    // Being choosable lives in the chooser alone; the stored state of heat 2 must stay empty.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT state FROM tb_SG WHERE eventID = 1101 AND roundID = 0 AND sgID = 2")).toString(),
              QString());

    // 只列出决赛最终: a three-heat final shows only 综合, a one-heat final its heat 1.
    EXPECT_EQ(brief(list(SheetMode::Announcements, 1, QStringLiteral("田赛"), SheetListOption::Second)),
              QStringList{QStringLiteral("决赛|1|11")});
    // Done after the one-heat final was checked; heats 1 to 3 then have to disappear from the list
    // in favour of 综合, which is grey as nothing in the round is finished.
    threeHeatFinal();
    EXPECT_EQ(brief(list(SheetMode::Announcements, 2, QStringLiteral("径赛"), SheetListOption::Second)),
              QStringList{QStringLiteral("决赛|综合|11")});
    // The morning's track rounds are heats and a sub-event, neither of which counts as a final
    // here.
    EXPECT_TRUE(list(SheetMode::Announcements, 1, QStringLiteral("径赛"), SheetListOption::Second).isEmpty());
}

TEST_F(SheetChooserTest, SelectionButtonsLeaveGreyRowsAlone)
{
    // Rows made by hand, as the buttons work on the list alone and need no stored heats. Only the
    // heat's grey flag is set, so that flag by itself must protect a row.
    auto row = [](const QString &label, bool grey, bool checked) {
        SheetHeatRow r;
        r.label = label;
        r.heatGrey = grey;
        r.checked = checked;
        return r;
    };
    // The third row is a men's event and grey, so both 全选 and 选男子 would tick it if they overlooked
    // the grey flag. The start reads "x..x".
    const QList<SheetHeatRow> start{row(QStringLiteral(" 1. 甲组        男子  100米"), false, true),
                                    row(QStringLiteral(" 2. 甲组        女子  100米"), false, false),
                                    row(QStringLiteral(" 3. 甲组        男子  200米"), true, false),
                                    row(QStringLiteral("甲组        女子  七项全能_100米"), false, true)};
    auto ticks = [](const QList<SheetHeatRow> &rows) {
        QString t;
        for (const SheetHeatRow &r : rows)
            t += r.checked ? QLatin1Char('x') : QLatin1Char('.');
        return t;
    };
    // The two pattern cases show that choosing by sex replaces the ticks instead of adding to
    // them: 选男子 clears the women's fourth row, 选女子 the men's first.
    const struct {
        const char *name;
        std::function<void(QList<SheetHeatRow> &)> apply;
        QString expected;
    } cases[] = {
        {"全选", selectAllHeats, QStringLiteral("xx.x")},
        {"反选", invertHeatSelection, QStringLiteral(".x..")},
        {"取消", clearHeatSelection, QStringLiteral("....")},
        {"选男子", [](QList<SheetHeatRow> &r) { selectHeatsLike(r, MenPattern); }, QStringLiteral("x...")},
        {"选女子", [](QList<SheetHeatRow> &r) { selectHeatsLike(r, WomenPattern); }, QStringLiteral(".x.x")},
    };
    for (const auto &c : cases) {
        // A fresh copy for each button, so no case starts from the ticks the one before it left.
        QList<SheetHeatRow> rows = start;
        c.apply(rows);
        EXPECT_EQ(ticks(rows), c.expected) << c.name;
    }
}

TEST_F(SheetChooserTest, PrintMarksNumberTheTickedHeatsInListOrderAndClearTheOthers)
{
    SheetChooser chooser(meet.da(), SheetMode::RecordSheets);
    // A mark that no save in this test would write, so untouched rows can be told from cleared
    // ones.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 7")});
    QList<SheetHeatRow> rows = list(SheetMode::RecordSheets, 1, QStringLiteral("径赛"), SheetListOption::All);
    EXPECT_EQ(chooser.SaveHeatPrintFlags(rows), PrintMarks::NothingTicked);
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS = 7")), meet.count(QStringLiteral("tb_SG")))
        << "nothing is written when nothing is ticked";

    // Ticked out of order on purpose: the numbers must follow the list, giving rows 0, 1 and 3 the
    // marks 1, 2 and 3.
    rows[3].checked = rows[0].checked = rows[1].checked = true;
    EXPECT_EQ(chooser.SaveHeatPrintFlags(rows), PrintMarks::Saved);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, PS FROM tb_SG WHERE PS <> 0 ORDER BY PS")),
              (QStringList{QStringLiteral("1101|0|1|1"), QStringLiteral("1101|0|2|2"), QStringLiteral("1102|11|1|3")}));
    // Clearing reaches every heat of the meet, also those of units and kinds not in the list
    // passed: all but the three ticked stand at 0.
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS = 0")), meet.count(QStringLiteral("tb_SG")) - 3);
}

TEST_F(SheetChooserTest, SettingsRowsReadTheirDefaultsAndEachModeWritesItsOwn)
{
    SettingsRows sys(meet.da());
    SheetSettings s = SheetChooser(meet.da(), SheetMode::RecordSheets).readSettings();
    EXPECT_EQ(s.sheetPaper, 0);
    EXPECT_FALSE(s.ownPage);
    EXPECT_TRUE(s.longJumpWind);
    EXPECT_TRUE(s.carry);
    EXPECT_EQ(s.resultPaper, 0);
    EXPECT_EQ(s.cardCode, QStringLiteral("3"));

    // Fewer than four parts read as the default.
    sys.write(SysRowKey::of(QStringLiteral("Print"), QStringLiteral("SQTable")), QStringLiteral("2,1"));
    // With all four parts present the first is taken as the paper, while the short row above falls
    // back to 0 although it begins with 2.
    sys.write(SysRowKey::of(QStringLiteral("Print"), QStringLiteral("ResltTab")), QStringLiteral("2,0.8,0.8,1"));
    s = SheetChooser(meet.da(), SheetMode::RecordSheets).readSettings();
    EXPECT_EQ(s.sheetPaper, 0);
    EXPECT_EQ(s.resultPaper, 2);

    s.sheetPaper = 1;
    s.ownPage = true;
    s.longJumpWind = false;
    s.carry = true;
    s.resultPaper = 1;
    s.cardCode = QStringLiteral("1");
    // The same settings go through all three modes. Each may write only its own row, so a mode
    // that wrote another's would show in the rows compared next.
    for (const SheetMode mode : {SheetMode::RecordSheets, SheetMode::Announcements, SheetMode::TimingCards})
        EXPECT_TRUE(SheetChooser(meet.da(), mode).writeSettings(s));
    // SQTable holds paper, own page, long-jump wind and carry in that order: 1, true, false, true
    // is stored as "1,1,0,1". In ResltTab only the leading paper changes, and the card code is a
    // row without a Name.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Type, Name, vval FROM tb_sys WHERE Type IN ('Print', 'RCard') ORDER BY Type, Name")),
              (QStringList{QStringLiteral("Print|ResltTab|1,0.8,0.8,1"), QStringLiteral("Print|SQTable|1,1,0,1"),
                           QStringLiteral("RCard|<null>|1")}));
    EXPECT_EQ(SheetChooser(meet.da(), SheetMode::TimingCards).readSettings().cardCode, QStringLiteral("1"));

    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('JG2JS', 'x', '1')"),
               QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '6', '')")});
    SheetChooser chooser(meet.da(), SheetMode::RecordSheets);
    EXPECT_TRUE(chooser.deleteOldCarryRows());
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = 'JG2JS'")), 0);
    EXPECT_TRUE(chooser.storeBibClothDigits(4));
    // The digits are kept in the Name column, not in vval: the 6 stored above has become 4.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = 'uHMWS'")).toString(), QStringLiteral("4"));
}

TEST_F(SheetChooserTest, TheDefaultUnitFollowsTheClock)
{
    // The afternoon begins at 13:00 exactly. On a day without any unit the first one is chosen,
    // even at three in the afternoon.
    for (const auto &[time, expected] : {std::pair{"2026-05-01T12:59:00", 0}, std::pair{"2026-05-01T13:00:00", 1},
                                         std::pair{"2026-05-02T15:00:00", 0}}) {
        const QDateTime at = QDateTime::fromString(QString::fromUtf8(time), Qt::ISODate);
        // The clock is passed in, so the result does not depend on when the test runs.
        SheetChooser chooser(meet.da(), SheetMode::RecordSheets, [at] { return at; });
        // Starts at a value no unit has, so a choice never written would fail. It is an index into
        // the units, not a gcID: index 1 is the unit with gcID 2.
        int chosen = -1;
        const auto units = chooser.readUnits(&chosen);
        ASSERT_TRUE(units);
        ASSERT_EQ(units->size(), 2);
        EXPECT_EQ(units->at(1).text, QStringLiteral("5月1日星期五下午"));
        EXPECT_EQ(units->at(1).gcID, 2);
        EXPECT_EQ(chosen, expected) << time;
    }
}

TEST(SheetChooserRules, RecordSheetTargetStaysInTheExportFolder)
{
    const QString out = QStringLiteral("/tmp/meet/导出的文件");
    EXPECT_EQ(unitRecordSheetTarget(out, QStringLiteral("5月1日星期五上午"), QStringLiteral("径赛")),
              out + QStringLiteral("/记录表  5月1日星期五上午-径赛.DOCX"));
    for (const QString unit : {QStringLiteral("../../etc/上午"), QStringLiteral("a/b"), QStringLiteral(".."),
                               QStringLiteral("..\\x")}) {
        // The path is only taken apart as text; no folder has to exist. A slash kept from the
        // unit's name would make absolutePath() differ from the export folder.
        const QFileInfo target(unitRecordSheetTarget(out, unit, QStringLiteral("田赛")));
        EXPECT_EQ(target.absolutePath(), out) << unit.toStdString();
        EXPECT_TRUE(target.fileName().startsWith(QStringLiteral("记录表  "))) << unit.toStdString();
        EXPECT_FALSE(target.fileName().contains(QLatin1Char('/')));
    }
}

TEST(SheetChooserRules, DigitsSpinnerStartsAtTheFirstDigitsBetweenThreeAndSix)
{
    // Two candidates and the expected start. The first within 3 to 6 wins (4, 5 gives 4), then the
    // second (8, 5 gives 5), and 3 stands in when neither fits (8, 9). Both ends count as within:
    // 6, 2 gives 6.
    const int cases[][3] = {{8, 5, 5}, {8, 9, 3}, {4, 5, 4}, {6, 2, 6}, {2, 7, 3}, {1, 3, 3}};
    for (const auto &c : cases)
        EXPECT_EQ(bibDigitsSpinnerStart(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(SheetChooserRules, ModesCaptionsAndTheTaggedPrint)
{
    EXPECT_EQ(sheetModeFromValue(0), SheetMode::RecordSheets);
    EXPECT_EQ(sheetModeFromValue(3), SheetMode::TimingCards);
    EXPECT_EQ(sheetModeFromValue(1), SheetMode::Announcements);
    // A value that belongs to no mode falls back to the record sheets.
    EXPECT_EQ(sheetModeFromValue(7), SheetMode::RecordSheets);
    EXPECT_EQ(sheetModeCaption(QStringLiteral("T"), SheetMode::TimingCards), QStringLiteral("T__终点手计时卡"));
    EXPECT_EQ(sheetOptionCaptions(SheetMode::Announcements).at(1), QStringLiteral("只列出决赛最终"));
    QString tag = QStringLiteral("old");
    QString during;
    // The callback copies the tag while it runs, which is the only moment it is set. Afterwards it
    // is emptied, not put back to "old".
    printResultTableTagged(tag, [&] { during = tag; });
    EXPECT_EQ(during, QStringLiteral("PrintResultTable"));
    EXPECT_TRUE(tag.isEmpty());
}

} // namespace
