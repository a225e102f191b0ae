// The event catalogue as the catalogue window reads it, on a small fixture meet.
#include "setup/eventcatalogue.h"
#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// Ties the three ways of naming an event together: the table row, the number within its kind and
// the evID per sex. The conversions between row and number must be exact inverses, since both
// directions are checked on the same pair.
TEST(EventCatalogue, KindsNumberRowsAndFilters)
{
    struct Case {
        EventKind kind;
        int row;
        int number;
        int womenEvID;
        QString filter;
    };
    // The rows begin at 2. Track row 2 is number 0, field row 4 is 50 + 2 = 52 and combined row 3
    // is 10 + 1 = 11. The evID adds 100 per sex to a base of 100, or 400 for combined events:
    // women's 52 is 252 and women's 11 is 511.
    const Case cases[] = {
        {EventKind::track(), 2, 0, 200, QStringLiteral("evID = 100 or evID = 200 or evID = 300")},
        {EventKind::field(), 4, 52, 252, QStringLiteral("evID = 152 or evID = 252 or evID = 352")},
        {EventKind::combined(), 3, 11, 511, QStringLiteral("evID = 411 or evID = 511 or evID = 611")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.kindText.toStdString());
        EXPECT_EQ(c.kind.numberOfRow(c.row), c.number);
        EXPECT_EQ(c.kind.rowOfNumber(c.number), c.row);
        EXPECT_EQ(c.kind.evID(c.number, 1), c.womenEvID);
        // The filter names men, women and mixed, so one number selects the rows of all three
        // sexes.
        EXPECT_EQ(c.kind.eventFilter(c.number), c.filter);
    }
    EXPECT_EQ(EventKind::combined().limit, 39);
}

// Rows sharing a number become one list entry. Its texts come from the first row, its offered
// flags from every sex.
TEST(EventCatalogue, FirstRowPerNumberWinsAndEmptyColumnsAreWrittenBack)
{
    FixtureMeet meet;
    meet.exec({
        // 03: the men's and women's rows differ; the women's mixed variant is not offered.
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark)"
        " VALUES (103, '男子', '200米', '径赛', '##.##', 6, 8, '预赛＋决赛', 1, 1, '弯道,起跑')",
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, MpG, NpG, rounds, BZ, sel, remark)"
        " VALUES (203, '女子', '200米女', '径赛', '#:##.##', 9, 6, '决赛', 0, 1, '')",
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (303, '混合', '200米', '径赛', '##.##', 0)",
        // 01: only the women's row, every defaulted column empty, team event with 4 members.
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, NpG, sel, mltperson, RpT, bm)"
        " VALUES (201, '女子', '4×100米', '径赛', '##.##', 8, 1, 1, 4, 1)",
        // A field event and a combined event stay out of the track list.
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (150, '男子', '跳远', '田赛', '#.##', 1)",
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (410, '男子', '十项全能', '全能', '####', 1)",
    });
    // 303 is not the shown row of its number, yet its remark is expected to end up empty rather
    // than null, while its MpG, rounds and BZ stay null.
    EventCatalogue::fillEmptyRemarks(meet.da());
    // Loading also writes: the defaults it puts in for empty columns are stored in the table,
    // which the query on 201 below confirms.
    const QList<CatalogueEvent> track = EventCatalogue::LoadEventList(meet.da(), EventKind::track());
    ASSERT_EQ(track.size(), 2);

    // Number 1 comes first although its row was inserted after those of number 3.
    const CatalogueEvent &relay = track[0];
    EXPECT_EQ(relay.number, 1);
    EXPECT_EQ(relay.MpG, "100");
    EXPECT_EQ(relay.rounds, "决赛");
    EXPECT_FALSE(relay.standard);
    EXPECT_EQ(relay.remark, "");
    EXPECT_TRUE(relay.team);
    EXPECT_TRUE(relay.reversed);
    // The 4 comes from RpT; NpG is 8 in the same row, so a mix-up of the two would show.
    EXPECT_EQ(relay.membersText(), "4");
    // The flags stand for men, women and mixed, in that order; 201 is a women's row.
    EXPECT_EQ(relay.offered, (std::array<bool, 3>{false, true, false}));

    const CatalogueEvent &sprint = track[1];
    // Rows 103 and 203 differ in name, mask, MpG, rounds, BZ and remark, and each value here must
    // be that of 103.
    EXPECT_EQ(sprint.name, "200米");
    EXPECT_EQ(sprint.RF, "##.##");
    EXPECT_EQ(sprint.MpG, "6");
    EXPECT_EQ(sprint.rounds, "预赛＋决赛");
    EXPECT_EQ(sprint.remark, "弯道,起跑");
    EXPECT_TRUE(sprint.standard);
    EXPECT_EQ(sprint.membersText(), "");
    // The flags are gathered across rows: 103 and 203 have sel 1, 303 has sel 0.
    EXPECT_EQ(sprint.offered, (std::array<bool, 3>{true, true, false}));

    EXPECT_EQ(meet.rows("SELECT evID, MpG, rounds, BZ, remark FROM tb_evID WHERE evID IN (201, 303) ORDER BY evID"),
              (QStringList{"201|100|决赛|0|", "303|<null>|<null>|<null>|"}));  // only the event's shown row
    // The women's row keeps its own values; the men's are not copied over it.
    EXPECT_EQ(meet.rows("SELECT MpG, rounds, BZ FROM tb_evID WHERE evID = 203"), (QStringList{"9|决赛|0"}));

    const QList<CatalogueEvent> combined = EventCatalogue::LoadEventList(meet.da(), EventKind::combined());
    ASSERT_EQ(combined.size(), 1);
    // 410 less the combined base of 400.
    EXPECT_EQ(combined[0].number, 10);
    EXPECT_TRUE(combined[0].offered[0]);
    EXPECT_EQ(EventCatalogue::LoadEventList(meet.da(), EventKind::field()).size(), 1);
}

TEST(EventCatalogue, OnlyOfferedViewHidesEventsWithoutAnyCheck)
{
    FixtureMeet meet;
    meet.exec({
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (100, '男子', '100米', '径赛', '##.##', 0)",
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (200, '女子', '100米', '径赛', '##.##', 0)",
        "INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (301, '混合', '接力', '径赛', '##.##', 1)",
    });
    const QList<CatalogueEvent> events = EventCatalogue::LoadEventList(meet.da(), EventKind::track());
    // Events 100 and 200 form one entry without a check; 301 is a second entry, checked for mixed
    // alone. One check among the three sexes is enough to show an event.
    ASSERT_EQ(events.size(), 2);
    EXPECT_FALSE(EventCatalogue::isShown(events[0], true));
    // With the second argument false nothing is filtered, so the unchecked event is shown.
    EXPECT_TRUE(EventCatalogue::isShown(events[0], false));
    EXPECT_TRUE(EventCatalogue::isShown(events[1], true));
}

TEST(EventCatalogue, ViewSettingIsReadAndWrittenOnlyOnItsRow)
{
    FixtureMeet meet;
    // Without a row in tb_sys the setting reads as true.
    EXPECT_TRUE(EventCatalogue::readOnlyOffered(meet.da()));
    EXPECT_TRUE(EventCatalogue::writeOnlyOffered(meet.da(), false));  // no row: update only, no failure
    EXPECT_EQ(meet.count("tb_sys", "Name = 'AllEV'"), 0);
    meet.exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('项目定义', 'AllEV', '0')"});
    EXPECT_FALSE(EventCatalogue::readOnlyOffered(meet.da()));
    EXPECT_TRUE(EventCatalogue::writeOnlyOffered(meet.da(), true));
    // Stored as "1", the counterpart of the "0" inserted above.
    EXPECT_EQ(meet.value("SELECT vval FROM tb_sys WHERE Name = 'AllEV'").toString(), "1");
    EXPECT_TRUE(EventCatalogue::readOnlyOffered(meet.da()));
}

// An event is in use only where a group holds it (a tb_Event row), selected there or offered by
// the catalogue; an offered event that no group holds is free to change or delete.
TEST(EventCatalogue, EventsInUseAreThoseAGroupHolds)
{
    FixtureMeet meet;
    meet.addGroup(1, "甲组");
    // The returned value is what addGroupEvent takes below, while the expected result is given in
    // evIDs.
    const int men = meet.addCatalogueEvent(100, "男子", "100米");
    const int women = meet.addCatalogueEvent(200, "女子", "100米");
    meet.addCatalogueEvent(101, "男子", "200米");
    const int mixed = meet.addCatalogueEvent(300, "混合", "100米");
    meet.addCatalogueEvent(102, "男子", "400米");
    // The order matters: everything is cleared first, then 300 and 102 are offered again. That
    // leaves 100 and 200 unoffered, so only their group rows can put them in use.
    meet.exec({"UPDATE tb_JBevent SET sel = 0", "UPDATE tb_JBevent SET sel = 1 WHERE evID IN (300, 102)"});
    meet.addGroupEvent(1, men, true);     // held and selected by the group
    meet.addGroupEvent(1, women, false);  // held, selected nowhere
    meet.addGroupEvent(1, mixed, false);  // held, offered by the catalogue
    // 101: neither; 102: offered by the catalogue, held by no group.
    EXPECT_EQ(EventCatalogue::eventsInUse(meet.da()), (QSet<int>{100, 300}));
}

TEST(EventCatalogue, RoundSchemesLeaveOutFieldRulesAndKeepRemarks)
{
    FixtureMeet meet;
    // Clears the table first, so the number of choices depends on the three rows inserted here
    // alone.
    meet.exec({"DELETE FROM tb_rdG",
               "INSERT INTO tb_rdG (rdGID, rdGname, remark) VALUES (1, '预赛＋半决赛＋决赛', '16人以上')",
               "INSERT INTO tb_rdG (rdGID, rdGname, remark) VALUES (2, '田赛及格赛', '')",
               "INSERT INTO tb_rdG (rdGID, rdGname, remark) VALUES (0, '内部', '')"});
    const auto choices = EventCatalogue::roundSchemes(meet.da(), EventKind::track());
    // Of the three rows only rdGID 1 is offered for track: the field rule and the row with id 0
    // are left out. The other choices do not come from the table.
    ASSERT_EQ(choices.size(), 4);
    EXPECT_EQ(choices[1].text, "预赛＋决赛");
    // A negative value cannot be taken for one of the rdGIDs above; a scheme from the table
    // carries its own rdGID, as the next choice does.
    EXPECT_EQ(choices[2].data, -2);
    EXPECT_EQ(choices[3].data, 1);
    EXPECT_EQ(choices[3].remark, "16人以上");
    // The same position holds a different scheme for field events, so a position means something
    // only together with its kind.
    EXPECT_EQ(EventCatalogue::roundSchemes(meet.da(), EventKind::field())[1].text, "及格赛＋决赛");
    EXPECT_EQ(EventCatalogue::resultFormats(EventKind::track()).size(), 12);
    EXPECT_EQ(EventCatalogue::resultFormats(EventKind::field())[5].mask, "#");
}

TEST(EventCatalogue, TypedTextIsBoundedInCodePageBytes)
{
    using EventCatalogue::typedFits;
    // A Chinese character counts as 2 bytes and an ASCII one as 1. Seven characters take 14 bytes
    // and the eighth makes 16, just within the limit.
    EXPECT_TRUE(typedFits(QStringLiteral("一二三四五六七"), {}, QChar(u'八'), 16));
    EXPECT_FALSE(typedFits(QStringLiteral("一二三四五六七八"), {}, QChar(u'九'), 16));
    // Even one byte more is too much: 16 + 1 = 17.
    EXPECT_FALSE(typedFits(QStringLiteral("一二三四五六七八"), {}, QChar(u'a'), 16));
    // The selected text will be replaced, so its bytes are taken off first: 16 - 2 + 2 = 16.
    EXPECT_TRUE(typedFits(QStringLiteral("一二三四五六七八"), QStringLiteral("八"), QChar(u'九'), 16));
    // Character 8 is the backspace; it has to pass in a full field, or the text could no longer be
    // shortened.
    EXPECT_TRUE(typedFits(QStringLiteral("一二三四五六七八"), {}, QChar(8), 16));
    EXPECT_FALSE(typedFits(QStringLiteral("备注备注备注"), {}, QChar(u'x'), 12));
}

TEST(EventCatalogue, FiftyFirstTrackNameIsRefusedAndTheMessageNeedsAnAllowedEdit)
{
    FixtureMeet meet;
    QStringList inserts;
    // Fills evIDs 100 to 149, which are track numbers 0 to 49. The next one, 150, would already be
    // a field event.
    for (int n = 0; n < 50; ++n)
        inserts << QStringLiteral("INSERT INTO tb_evID (evID, sex, event, TF, RF, sel) VALUES (%1, '男子', 'E%2', '径赛', '##.##', 1)")
                       .arg(100 + n).arg(n);
    meet.exec(inserts);
    const EventKind track = EventKind::track();
    const int count = static_cast<int>(EventCatalogue::LoadEventList(meet.da(), track).size());
    ASSERT_EQ(count, 50);

    using Start = EventCatalogue::AddLimitGate::Start;
    // The gate keeps state between calls, so the five starts below depend on their order. An
    // allowed edit arms the message, and showing it once disarms it again.
    EventCatalogue::AddLimitGate gate;
    EXPECT_EQ(gate.beginNameEdit(track, count, true), Start::RefusedSilently);  // the automatic start
    // The last argument tells a new name from an existing one; renaming adds nothing, so it is
    // allowed at the limit.
    EXPECT_EQ(gate.beginNameEdit(track, count, false), Start::Allowed);        // an existing name
    EXPECT_EQ(gate.beginNameEdit(track, count, true), Start::RefusedWithMessage);
    EXPECT_EQ(gate.beginNameEdit(track, count, true), Start::RefusedSilently);
    // With 49 events there is room for one more, whatever was refused before.
    EXPECT_EQ(gate.beginNameEdit(track, 49, true), Start::Allowed);
    EXPECT_EQ(EventCatalogue::AddLimitGate::message(track), "最多可设置 50 个径赛项目（含标准项目）！");
}

} // namespace
