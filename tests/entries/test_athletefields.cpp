// The athlete fields of the entry form (SignSheet::SaveAthleteField, CheckAthleteName) and
// the entry writes: names, birth dates, numbers and remarks with their checks and messages, the
// ids of new athletes and of team-entry athletes, and entries made and withdrawn at a cell.
#include "signmeet.h"

#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// The unit 一  中 shown, with one man in 甲组A.
struct SignFieldsMeet : SignMeet {
    SignFieldsMeet()
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, birth, aNo, Remark) "
                                  "VALUES (1000001, %1, '张  三', '男', '', '', '')")
                       .arg(unit1Sub)});
        EXPECT_TRUE(sheet.LoadTeamEntries(QStringLiteral("一  中")));
    }
    int zhang() { return rowNamed(QStringLiteral("张  三")); }
    int newMen() { return rowOf(SignMenA, SignRowKind::NewAthlete); }
    QString stored(const QString &column, qint64 athID)
    {
        return meet.value(QStringLiteral("SELECT %1 FROM tb_Ath WHERE athID = %2").arg(column).arg(athID)).toString();
    }
};

TEST(SaveAthleteField, NamesAreCleanedPaddedMarkedAndLimited)
{
    struct Case {
        const char *typed;
        bool test;
        bool special;
        const char *stored; // "" when refused
        const char *box;    // the message, "" for none
        double points;
    } cases[] = {
        {"李四", false, false, "李  四", "", 10.5},
        {" 李四 ", true, false, "李  四◆", "", 10.5},
        {"李四★", false, false, "李  四", "", 10.5},     // a typed mark is not the athlete's mark
        {"李四◆", false, true, "李  四★", "", 10.5},
        {"王'五\"", false, false, "王  五", "", 10.5},    // forbidden characters go before padding
        {"欧阳东方明", false, false, "欧阳东方明", "", 10.5},
        {"一二三四五六七", false, false, "一二三四五六七", "", 10.5}, // 14 bytes
        {"一二三四五六七八", false, false, "一二三四五六七八", "", 9},
        {"一二三四五六七八九十一二三", false, false, "一二三四五六七八九十一二三", "", 9}, // 26 bytes
        {"一二三四五六七八九十一二三四", false, false, "", "运动员姓名最多13个汉字/26个字符！", 0},
        {"一二三四五六七八九十一二三", true, false, "", "运动员姓名最多13个汉字/26个字符！", 0}, // the mark counts
        {"团体", false, false, "", "队员的姓名不能为“团体”！", 0},
        {"团体", true, false, "", "队员的姓名不能为“团体”！", 0},
        {"张三", false, false, "", "报名表中甲组A已存在姓名为：张  三 的 男 队员。", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SignFieldsMeet f;
        const int row = f.newMen();
        f.grid().setText(row, SignCol::Test, c.test ? SignText::Tick : QString());
        f.grid().setText(row, SignCol::Special, c.special ? SignText::Tick : QString());
        MsgBoxHook boxes;
        const FieldOutcome out = f.sheet.SaveAthleteField(row, SignCol::Name, QString::fromUtf8(c.typed), FieldSource::Editor);
        const QString stored = QString::fromUtf8(c.stored);
        EXPECT_EQ(out.accepted, !stored.isEmpty());
        if (stored.isEmpty()) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(boxes.shown().first().prompt.startsWith(QString::fromUtf8(c.box))) << boxes.shown().first().prompt.toStdString();
            EXPECT_EQ(boxes.shown().first().style, MsgInformation);
            EXPECT_EQ(f.count(QStringLiteral("tb_Ath")), 1);
            EXPECT_EQ(f.grid().rowData(row).toLongLong(), 0);
            continue;
        }
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(out.text, stored);
        EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID, tID, name, sex, birth, aNo, Remark FROM tb_Ath WHERE athID <> 1000001")),
                  QStringList{QStringLiteral("1000002|%1|%2|男|||").arg(f.unit1Sub).arg(stored)});
        EXPECT_EQ(f.grid().rowData(row).toLongLong(), 1000002);
        EXPECT_EQ(f.grid().fontSize(row, SignCol::Name), c.points);
    }
}

TEST(SaveAthleteField, AnEmptyNameOnTheNewAthleteRowStoresNothing)
{
    SignFieldsMeet f;
    MsgBoxHook boxes;
    const FieldOutcome out = f.sheet.SaveAthleteField(f.newMen(), SignCol::Name, QStringLiteral("  "), FieldSource::Editor);
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.text, QString());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath")), 1);
    // On an athlete's row it is refused.
    const FieldOutcome cleared = f.sheet.SaveAthleteField(f.zhang(), SignCol::Name, QString(), FieldSource::Editor);
    EXPECT_FALSE(cleared.accepted);
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("运动员的姓名不能为空！")));
    EXPECT_EQ(f.stored(QStringLiteral("name"), 1000001), QStringLiteral("张  三"));
}

// A renamed athlete keeps its id; the same name in another block is no twin; a name holding
// quotes, a semicolon and a comment mark changes no statement.
TEST(SaveAthleteField, RenamesAndTwinsAreJudgedWithinTheBlock)
{
    SignFieldsMeet f;
    MsgBoxHook boxes;
    const int zhang = f.zhang();
    EXPECT_TRUE(f.sheet.SaveAthleteField(zhang, SignCol::Name, QStringLiteral("张三丰"), FieldSource::Editor).accepted);
    EXPECT_EQ(f.stored(QStringLiteral("name"), 1000001), QStringLiteral("张三丰"));
    f.grid().setText(zhang, SignCol::Name, QStringLiteral("张三丰")); // as the editor commits it
    // Renaming to its own name is no twin.
    EXPECT_TRUE(f.sheet.SaveAthleteField(zhang, SignCol::Name, QStringLiteral("张三丰"), FieldSource::Editor).accepted);
    // The women's block may hold the same name.
    const FieldOutcome woman = f.sheet.SaveAthleteField(f.rowOf(SignWomenA, SignRowKind::NewAthlete), SignCol::Name,
                                                        QStringLiteral("张三丰"), FieldSource::Paste);
    EXPECT_TRUE(woman.accepted);
    const FieldOutcome hostile = f.sheet.SaveAthleteField(f.newMen(), SignCol::Name,
                                                          QStringLiteral("x'); DROP TABLE tb_Sign; --"), FieldSource::Paste);
    EXPECT_TRUE(hostile.accepted);
    EXPECT_EQ(hostile.text, QStringLiteral("x); DROP TABLE tb_Sign; --"));
    EXPECT_EQ(f.meet.value(QStringLiteral("SELECT name FROM tb_Ath WHERE athID = 1000003")).toString(), hostile.text);
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign")), 0);
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath")), 3);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// While the twin message is shown, the other row's name is red and the typed name stands in
// the cell; afterwards both are as before.
TEST(CheckAthleteName, ShowsTheTwinRowInRedWhileItRefuses)
{
    SignFieldsMeet f;
    const int row = f.newMen();
    const int twin = f.zhang();
    QString prompt;
    QString cellDuringBox;
    std::optional<QColor> twinColorDuringBox;
    const MsgBoxPresenter old = setMsgBoxPresenter([&](const QString &text, long, const QString &) {
        prompt = text;
        cellDuringBox = f.grid().text(row, SignCol::Name);
        twinColorDuringBox = f.grid().foreColor(twin, SignCol::Name);
        return int(MsgOK);
    });
    const NameCheck check = f.sheet.CheckAthleteName(row, QStringLiteral("张三"));
    setMsgBoxPresenter(old);
    EXPECT_FALSE(check.passed);
    EXPECT_EQ(prompt, QStringLiteral("报名表中甲组A已存在姓名为：张  三 的 男 队员。\r\n\r\n若甲组A确实存在多个姓名为：张  三 的 男 队员，"
                                     "\r\n\r\n请再其中一个队员的姓名后面加：大/小...、A/B...、1/2等字符以区别！"));
    EXPECT_EQ(cellDuringBox, QStringLiteral("张  三"));
    EXPECT_EQ(twinColorDuringBox, SignColor::Marker);
    EXPECT_EQ(f.grid().text(row, SignCol::Name), QString());
    EXPECT_EQ(f.grid().foreColor(twin, SignCol::Name), std::nullopt);
}

TEST(SaveAthleteField, BirthDatesAreStoredWithTwoDigitYearsAndAPlausibleAge)
{
    struct Case {
        const char *typed;
        const char *stored; // nullptr when refused
        const char *box;
        long style;
    } cases[] = {
        {"2010-5-3", "10-05-03", nullptr, 0},
        {"2010年5月3日", "10-05-03", nullptr, 0},
        {"10-05-03", "10-05-03", nullptr, 0},   // as stored: the latest such year
        {"60-1-2", "60-01-02", nullptr, 0},
        {"", "", nullptr, 0},                   // clears it
        {"2018-6-1", "18-06-01", nullptr, 0},   // six this year
        {"1954-12-31", "54-12-31", nullptr, 0}, // seventy this year
        {" 2018-12-31 ", "18-12-31", nullptr, 0},
        {"2019-1-1", nullptr, "运动员年龄小于6岁、或大于70岁！\r\n\r\n可能出生日期录入错误！", MsgCritical},
        {"1953-1-1", nullptr, "运动员年龄小于6岁、或大于70岁！\r\n\r\n可能出生日期录入错误！", MsgCritical},
        {"abc", nullptr, "无效日期！", MsgInformation},
        {"2010-2-30", nullptr, "无效日期！", MsgInformation},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SignFieldsMeet f;
        f.meet.exec({QStringLiteral("UPDATE tb_Ath SET birth = '09-09-09' WHERE athID = 1000001")});
        MsgBoxHook boxes;
        const FieldOutcome out = f.sheet.SaveAthleteField(f.zhang(), SignCol::Birth, QString::fromUtf8(c.typed), FieldSource::Editor);
        if (c.stored) {
            EXPECT_TRUE(out.accepted);
            EXPECT_EQ(out.text, QString::fromUtf8(c.stored));
            EXPECT_EQ(f.stored(QStringLiteral("birth"), 1000001), QString::fromUtf8(c.stored));
            EXPECT_TRUE(boxes.shown().isEmpty());
            continue;
        }
        EXPECT_FALSE(out.accepted);
        EXPECT_EQ(f.stored(QStringLiteral("birth"), 1000001), QStringLiteral("09-09-09"));
        if (c.box) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown().first().prompt, QString::fromUtf8(c.box));
            EXPECT_EQ(boxes.shown().first().style, c.style);
            EXPECT_EQ(boxes.shown().first().title, QStringLiteral("提示"));
        }
    }
}

TEST(SaveAthleteField, NumbersAndRemarksHaveTheirWidths)
{
    struct Case {
        int col; // -1: the remark column
        const char *typed;
        bool accepted;
        const char *box;
    } cases[] = {
        {SignCol::RegNo, "12345678901234567890", true, ""},
        {SignCol::RegNo, "一二三四五六七八九十", true, ""},
        {SignCol::RegNo, "123456789012345678901", false, "注册号/学号，不能操作过20个字符（1个汉字占2个字符）！"},
        {-1, "一二三四五", true, ""},
        {-1, "一二三四五6", false, "备注，不能操作过10个字符（或5个汉字）！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        SignFieldsMeet f;
        const int col = c.col < 0 ? f.signGrid().remarkCol() : c.col;
        MsgBoxHook boxes;
        const FieldOutcome out = f.sheet.SaveAthleteField(f.zhang(), col, QString::fromUtf8(c.typed), FieldSource::Paste);
        EXPECT_EQ(out.accepted, c.accepted);
        const QString column = c.col == SignCol::RegNo ? QStringLiteral("aNo") : QStringLiteral("Remark");
        EXPECT_EQ(f.stored(column, 1000001), c.accepted ? QString::fromUtf8(c.typed) : QString());
        EXPECT_EQ(f.grid().text(f.zhang(), col), c.accepted ? QString::fromUtf8(c.typed) : QString());
        if (!c.accepted) {
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_EQ(boxes.shown().first().prompt, QString::fromUtf8(c.box));
        }
    }
}

// A failed write shows its reason and leaves the field and the cell as they were.
TEST(SaveAthleteField, AFailedWriteIsShownAndChangesNothing)
{
    SignFieldsMeet f;
    f.meet.exec({QStringLiteral("CREATE TRIGGER no_edit BEFORE UPDATE ON tb_Ath BEGIN SELECT RAISE(ABORT, 'read-only meet'); END")});
    f.grid().setText(f.zhang(), SignCol::RegNo, QStringLiteral("A01"));
    MsgBoxHook boxes;
    const FieldOutcome out = f.sheet.SaveAthleteField(f.zhang(), SignCol::RegNo, QStringLiteral("B02"), FieldSource::Paste);
    EXPECT_FALSE(out.accepted);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.contains(QStringLiteral("read-only meet")));
    EXPECT_EQ(boxes.shown().first().style, MsgCritical);
    EXPECT_EQ(f.grid().text(f.zhang(), SignCol::RegNo), QStringLiteral("A01"));
    EXPECT_EQ(f.stored(QStringLiteral("aNo"), 1000001), QString());
}

TEST(SaveAthleteField, NewAthletesTakeIdsFromAMillionUp)
{
    SignFieldsMeet f;
    f.meet.exec({QStringLiteral("DELETE FROM tb_Ath")});
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
    const auto add = [&](const QString &name) {
        const int row = f.newMen();
        EXPECT_TRUE(f.sheet.SaveAthleteField(row, SignCol::Name, name, FieldSource::Paste).accepted);
        return f.grid().rowData(row).toLongLong();
    };
    EXPECT_EQ(add(QStringLiteral("赵一")), 1000000);
    EXPECT_EQ(add(QStringLiteral("钱二")), 1000001);
    // Bib numbers given: every id below a million; the next athlete starts there again.
    f.meet.exec({QStringLiteral("UPDATE tb_Ath SET athID = athID - 999000")});
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
    EXPECT_EQ(add(QStringLiteral("孙三")), 1000000);
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID FROM tb_Ath ORDER BY athID")),
              (QStringList{QStringLiteral("1000"), QStringLiteral("1001"), QStringLiteral("1000000")}));
}

// A pasted name lands on the block's new-athlete row, which becomes an athlete row followed by
// a new one; the team-size check runs first and may refuse.
TEST(SaveAthleteField, APastedNameMakesTheNextNewAthleteRow)
{
    SignFieldsMeet f;
    QList<int> checked;
    bool allow = true;
    f.sheet.setTeamSizeCheck([&](int row) {
        checked << row;
        return allow;
    });
    const int row = f.newMen();
    const FieldOutcome out = f.sheet.SaveAthleteField(row, SignCol::Name, QStringLiteral("李四"), FieldSource::Paste);
    ASSERT_TRUE(out.accepted);
    EXPECT_EQ(checked, QList<int>{row});
    GridModel &g = f.grid();
    EXPECT_EQ(g.text(row, SignCol::Name), QStringLiteral("李  四"));
    EXPECT_EQ(f.signGrid().rowKind(row), SignRowKind::Athlete);
    EXPECT_EQ(g.text(row, SignCol::Marker), SignText::CurrentMarker);
    const int next = f.newMen();
    EXPECT_EQ(next, row + 1);
    EXPECT_EQ(g.text(next, SignCol::Number), QStringLiteral("3"));
    EXPECT_EQ(f.signGrid().blockLabel(next), SignMenA);
    for (int c = f.signGrid().firstEventCol(); c <= f.signGrid().lastEventCol(); ++c) {
        EXPECT_EQ(f.signGrid().isOpen(next, c), f.signGrid().isOpen(row, c)) << c;
        EXPECT_EQ(g.cellData(next, c), g.cellData(row, c)) << c;
    }
    // Refused by the check: nothing stored, the row stays the new-athlete row.
    allow = false;
    MsgBoxHook boxes;
    EXPECT_FALSE(f.sheet.SaveAthleteField(next, SignCol::Name, QStringLiteral("王五"), FieldSource::Paste).accepted);
    EXPECT_EQ(f.signGrid().rowKind(next), SignRowKind::NewAthlete);
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath")), 2);
    // Typed in the editor, the check runs as the name is entered (a question before the typing
    // would take the keys typed after the first): refused, nothing stored; allowed, stored. An
    // empty name asks nothing.
    checked.clear();
    EXPECT_FALSE(f.sheet.SaveAthleteField(next, SignCol::Name, QStringLiteral("王五"), FieldSource::Editor).accepted);
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath")), 2);
    EXPECT_TRUE(f.sheet.SaveAthleteField(next, SignCol::Name, QStringLiteral("  "), FieldSource::Editor).accepted);
    EXPECT_EQ(checked, QList<int>{next});
    allow = true;
    EXPECT_TRUE(f.sheet.SaveAthleteField(next, SignCol::Name, QStringLiteral("王五"), FieldSource::Editor).accepted);
    EXPECT_EQ(checked, (QList<int>{next, next}));
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath")), 3);
}

// Team entries: the first tick under team A and under team B of a unit's men creates their
// team-entry athletes -1 and -2 (a fresh meet); unticking B deletes B's entries only; the
// counter is stored in TMaID.
TEST(TeamEntries, LettersMakeTheirOwnTeamEntryAthletes)
{
    SignFieldsMeet f;
    const int teams = f.rowOf(SignMenTeams, SignRowKind::Team);
    const int a = f.colOf(QStringLiteral("4×100米/A队"));
    const int b = f.colOf(QStringLiteral("4×100米/B队"));
    MsgBoxHook boxes;
    ASSERT_TRUE(f.sheet.enterAt(teams, a));
    ASSERT_TRUE(f.sheet.enterAt(teams, b));
    EXPECT_EQ(f.grid().text(teams, a), SignText::Tick);
    EXPECT_EQ(f.grid().rowData(teams).toLongLong(), -2);
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID, tID, name, sex, eTeam FROM tb_Ath WHERE athID < 0 ORDER BY athID DESC")),
              (QStringList{QStringLiteral("-1|%1||男|A队").arg(f.unit1Main), QStringLiteral("-2|%1||男|B队").arg(f.unit1Main)}));
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID, gID, eventID, eTeam FROM tb_Sign ORDER BY athID DESC")),
              (QStringList{QStringLiteral("-1|1|1111|A队"), QStringLiteral("-2|1|1111|B队")}));
    EXPECT_EQ(f.ctx.NextTmpAthID, -3);

    ASSERT_TRUE(f.sheet.withdrawAt(teams, b));
    EXPECT_EQ(f.grid().text(teams, b), QString());
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID FROM tb_Sign")), QStringList{QStringLiteral("-1")});
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID < 0")), 2);
    // Ticked again, team B takes its team-entry athlete again.
    ASSERT_TRUE(f.sheet.enterAt(teams, b));
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = -2")), 1);
    EXPECT_EQ(f.ctx.NextTmpAthID, -3);

    ASSERT_TRUE(f.sheet.storeNextTmpAthID());
    EXPECT_EQ(SettingsRows(f.meet.da()).read(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID"))), QStringLiteral("-3"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A counter that fell behind the meet's ids (another writer) still gives a free id.
TEST(TeamEntries, TheCounterStaysBelowEveryId)
{
    SignFieldsMeet f;
    f.meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-7, %1, '', '女', '')").arg(f.unit2Main)});
    ASSERT_TRUE(f.sheet.enterAt(f.rowOf(SignWomenTeams, SignRowKind::Team), f.colOf(QStringLiteral("4×100米"))));
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT athID, tID FROM tb_Ath WHERE athID < 0 ORDER BY athID DESC")),
              (QStringList{QStringLiteral("-7|%1").arg(f.unit2Main), QStringLiteral("-8|%1").arg(f.unit1Main)}));
    EXPECT_EQ(f.ctx.NextTmpAthID, -9);
}

// Withdrawing on a team row takes the team whose letter carries the cell's mark; on an athlete
// row the athlete's entries; a name mark is stored with the name.
TEST(TeamEntries, WithdrawingFollowsTheCellsMark)
{
    SignFieldsMeet f;
    f.meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-5, %1, '', '男', 'A队◆'), "
                                "(-6, %1, '', '男', 'A队')")
                     .arg(f.unit1Main),
                 QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (-5, 1, 1111, 'A队◆'), (-6, 2, 1101, ''), "
                                "(1000001, 2, 1101, ''), (1000001, 1, 1111, 'A队')")});
    ASSERT_TRUE(f.sheet.LoadTeamEntries(QStringLiteral("一  中")));
    const int teams = f.rowOf(SignMenTeams, SignRowKind::Team);
    const int a = f.colOf(QStringLiteral("4×100米/A队"));
    ASSERT_EQ(f.grid().text(teams, a), SignText::TestMark);
    ASSERT_TRUE(f.sheet.withdrawAt(teams, a));
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign"), QStringLiteral("athID = -5")), 0);
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = -5")), 1);

    const int zhang = f.zhang();
    ASSERT_EQ(f.grid().text(zhang, a), SignText::Tick);
    ASSERT_TRUE(f.sheet.withdrawAt(zhang, a));
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT gID, eventID FROM tb_Sign WHERE athID = 1000001")),
              QStringList{QStringLiteral("2|1101")});
    ASSERT_TRUE(f.sheet.enterAt(zhang, f.colOf(QStringLiteral("4×100米/B队"))));
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT eTeam FROM tb_Sign WHERE athID = 1000001 AND eventID = 1111")),
              QStringList{QStringLiteral("B队")});

    f.grid().setText(zhang, SignCol::Special, SignText::Tick);
    ASSERT_TRUE(f.sheet.storeNameMark(zhang));
    EXPECT_EQ(f.stored(QStringLiteral("name"), 1000001), QStringLiteral("张  三★"));
    EXPECT_EQ(f.grid().text(zhang, SignCol::Name), QStringLiteral("张  三★"));
}

// An entry is added once; the same athlete and event under another team letter is refused by
// the key and reported.
TEST(TeamEntries, AnEntryIsAddedOnce)
{
    SignFieldsMeet f;
    EntryStore &store = f.sheet.store();
    EXPECT_TRUE(store.addEntry({1000001, 1, 1111, QStringLiteral("A队")}));
    EXPECT_TRUE(store.addEntry({1000001, 1, 1111, QStringLiteral("A队")}));
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign")), 1);
    EXPECT_FALSE(store.addEntry({1000001, 1, 1111, QStringLiteral("B队")}));
    EXPECT_TRUE(store.error().startsWith(QStringLiteral("报名失败："))) << store.error().toStdString();
    EXPECT_EQ(f.meet.rows(QStringLiteral("SELECT eTeam FROM tb_Sign")), QStringList{QStringLiteral("A队")});
}

TEST(TeamEntries, DeletingAnAthleteRenumbersItsBlock)
{
    SignFieldsMeet f;
    ASSERT_TRUE(f.sheet.SaveAthleteField(f.newMen(), SignCol::Name, QStringLiteral("李四"), FieldSource::Paste).accepted);
    f.meet.exec({QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES (1000001, 2, 1101, '')")});
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    ASSERT_TRUE(f.sheet.deleteAthleteAt(f.zhang()));
    EXPECT_EQ(f.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 1000001")), 0);
    EXPECT_EQ(f.count(QStringLiteral("tb_Sign")), 0);
    EXPECT_EQ(f.grid().text(f.rowNamed(QStringLiteral("李  四")), SignCol::Number), QStringLiteral("1"));
    EXPECT_EQ(f.grid().text(f.newMen(), SignCol::Number), QStringLiteral("2"));
}

} // namespace

// Births stored in other forms (an older meet, the online sign-up) show in the form's own, one
// form in the column; what is no whole date shows as it is.
TEST(AthleteFields, BirthsShowInOneForm)
{
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {
        {"2008-03-12", "08-03-12"}, {"2008-3-2", "08-03-02"}, {"08-03-12", "08-03-12"}, {"10-5-3", "10-05-03"},
        {"2010/5/3", "10-05-03"},   {"2010年5月3日", "10-05-03"}, {"10-05", "10-05"},   {"0012", "0012"},
        {"2010-02-30", "2010-02-30"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(athleteBirthShown(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown)) << c.stored;
}
