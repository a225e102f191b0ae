// The rules of the sign-up's management: the service's team list merged into the grid's rows,
// team passwords, the grid's markers and its state filter.
#include "services/signupmanage.h"

#include <gtest/gtest.h>

namespace {

// The grid before the merge: a team imported from the site, one from a workbook, one forced in,
// one whose name holds blanks on this side only, and one named to break a statement.
QList<SignGridRow> manageRows()
{
    // The merge cases name these rows by index, so their order matters. An expected row of 5 is
    // one past the end and means that the merge appends a team.
    QList<SignGridRow> rows(5);
    // The time of the table already imported, with a two-digit year. A table on the site is new
    // for this row only if it is later than 2025-03-01 10:00:00.
    rows[0] = {QStringLiteral("甲组＿一中"), QStringLiteral("一中"), QStringLiteral("123456"), QStringLiteral("123456"), {}, 1001,
               QStringLiteral("25-03-01 10:00:00"), {}, QStringLiteral("已导入"), {}, QStringLiteral("第一中学")};
    // Here a marker text stands where the other team has a time. There is nothing to compare with,
    // so the site's table is expected to count as new; the forced import below behaves alike.
    rows[1] = {QStringLiteral("甲组＿三中"), QStringLiteral("三中"), {}, {}, {}, 1002, QStringLiteral("XLS 报名表"), {}, {}, {}, {}};
    rows[2] = {QStringLiteral("乙组＿四中"), QStringLiteral("四中"), {}, {}, {}, 3002, QStringLiteral("强行导入的报名表"), {}, {}, {}, {}};
    rows[3] = {QStringLiteral("乙组＿六  中"), QStringLiteral("六  中"), {}, {}, {}, 3003, {}, {}, {}, {}, {}};
    rows[4] = {QStringLiteral("乙组＿x' OR '1'='1"), QStringLiteral("x' OR '1'='1"), {}, {}, {}, 3004, {}, {}, {}, {}, {}};
    return rows;
}

// Builds one record as the service sends it: ten fields parted by ↑ and closed by ↓. Password,
// contact, full name and id 42 are fixed and differ from the grid's values, so a test can see that
// they were taken over. A self value of 2 marks a team that registered itself.
QString record(const QString &group, const QString &team, const QString &table, const QString &registered,
               const QString &self = QStringLiteral("1"))
{
    return QStringList{group, team, QStringLiteral("777777"), table, registered, self, QStringLiteral("王"),
                       QStringLiteral("139"), QStringLiteral("全名"), QStringLiteral("42")}
               .join(QStringLiteral("↑"))
           + QStringLiteral("↓");
}

struct MergeCase {
    const char *name;
    QString record;
    int row;             // the row changed (5: appended)
    QString tableTime;   // column 3 after
    // The text -1 marks a row for the download, 0 a new registration without a table, and an empty
    // text neither.
    QString mark;
    QString state;
    // Group and team as the site writes them, joined by a plain underscore. It stays empty when
    // the record has no table time.
    QString fileKey;
    int marked;
};

TEST(SignMerge, EachRecordChangesItsOwnRowAsTheSiteTellsIt)
{
    const QString t1 = QStringLiteral("2025-04-02 08:00:00");
    const QString t0 = QStringLiteral("2025-03-01 09:00:00");
    // A table time equal to the registration time is not taken as a handed-in table: with both at
    // 2025-03-01 09:00:00 the grid keeps its 10:00:00 and its state. An older table does replace
    // the time shown, giving 25-02-01, but sets no mark. A self-registered team without a table
    // shows its registration time instead.
    const QList<MergeCase> cases = {
        {"a newer table", record("甲组", "一中", t1, t0), 0, "25-04-02 08:00:00", "-1", "新表", "甲组_一中", 1},
        {"an older table", record("甲组", "一中", "2025-02-01 08:00:00", t0), 0, "25-02-01 08:00:00", {}, "已导入",
         "甲组_一中", 0},
        {"equal times", record("甲组", "一中", t0, t0), 0, "25-03-01 10:00:00", {}, "已导入", "甲组_一中", 0},
        {"self-registered", record("甲组", "一中", {}, "2025-03-20 10:00:00", "2"), 0, "25-03-20 10:00:00", "0", "新注册", {}, 0},
        {"no table, not self-registered", record("甲组", "一中", {}, t0), 0, "25-03-01 10:00:00", {}, "已导入", {}, 0},
        {"a workbook's import", record("甲组", "三中", t1, t0), 1, "25-04-02 08:00:00", "-1", "新表", "甲组_三中", 1},
        {"a forced import", record("乙组", "四中", t1, t0), 2, "25-04-02 08:00:00", "-1", "新表", "乙组_四中", 1},
        {"blanks on one side", record("乙组", "六中", t1, t0), 3, "25-04-02 08:00:00", "-1", "新表", "乙组_六中", 1},
        {"a quoting name", record("乙组", "x' OR '1'='1", t1, t0), 4, "25-04-02 08:00:00", "-1", "新表", "乙组_x' OR '1'='1", 1},
        {"an unknown team", record("乙组", "五中", t0, t0), 5, {}, {}, {}, "乙组_五中", 0},
    };
    const QList<SignGridRow> rows = manageRows();
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The arrow → parts the list of teams from the deadline; without it the reply would count
        // as unsectioned.
        const SignMergeResult r = MergeWebTeams(c.record + QStringLiteral("→2025-05-01"), rows);
        EXPECT_TRUE(r.sectioned);
        EXPECT_EQ(r.deadline, QDate(2025, 5, 1));
        EXPECT_EQ(r.marked, c.marked);
        ASSERT_EQ(r.changes.size(), 1);
        EXPECT_EQ(r.changes[0].row, c.row);
        const SignGridRow &after = r.changes[0].after;
        EXPECT_EQ(after.tableTime, c.tableTime);
        EXPECT_EQ(after.mark, c.mark);
        EXPECT_EQ(after.state, c.state);
        EXPECT_EQ(after.fileKey, c.fileKey);
        // Password, contact, full name and the service's id always follow the site.
        EXPECT_EQ(after.password, QStringLiteral("777777"));
        EXPECT_EQ(after.contact, QStringLiteral("王\r\n139"));
        EXPECT_EQ(after.fullName, QStringLiteral("全名"));
        EXPECT_EQ(after.teamId, 42);
        // Only a row already in the grid has a name and an initial password to keep. For index 5
        // the name is built from the record, with the full-width underscore in the key.
        if (c.row < rows.size()) {
            EXPECT_EQ(after.key, rows[c.row].key) << "the grid's own name stays";
            EXPECT_EQ(after.initial, rows[c.row].initial);
        } else {
            EXPECT_EQ(after.key, QStringLiteral("乙组＿五中"));
            EXPECT_EQ(after.keyData, QStringLiteral("五中"));
        }
    }
}

TEST(SignMerge, TheTestTeamShortRecordsAndAReplyWithoutSectionsAreLeftOut)
{
    const QList<SignGridRow> rows = manageRows();
    // Four pieces in one reply: the test team, which is skipped without being counted; a record of
    // three fields, counted as short; a whole record for row 0; and a tail without ↓, which is
    // neither a change nor a short record.
    const QString reply = record("甲组", "测试专用", "2025-04-02 08:00:00", "2025-03-01 09:00:00")
                          + QStringLiteral("甲组↑一中↑1↓") + record("甲组", "一中", "2025-04-02 08:00:00", "2025-03-01 09:00:00")
                          + QStringLiteral("ignored→2025-5-1");
    const SignMergeResult r = MergeWebTeams(reply, rows);
    EXPECT_EQ(r.shortRecords, 1);
    EXPECT_EQ(r.marked, 1);
    ASSERT_EQ(r.changes.size(), 1) << "the test team is skipped";
    EXPECT_EQ(r.changes[0].row, 0);
    EXPECT_TRUE(r.message().startsWith(QStringLiteral("网上有 1 个新报名表！\r\n\r\n马上下载导入这些报名表")));
    EXPECT_TRUE(r.message().contains(QStringLiteral("1 条参赛队信息不完整")));

    // A lone arrow is a proper reply with no teams and no date, so the message is the plain one
    // that nothing new was handed in.
    const SignMergeResult none = MergeWebTeams(QStringLiteral("→"), rows);
    EXPECT_TRUE(none.changes.isEmpty());
    EXPECT_FALSE(none.deadline);
    EXPECT_EQ(none.message(), QStringLiteral("无新提交的报名表！"));

    // Without the arrow nothing is merged, even though the record itself has all its fields. The
    // message must differ from the one for an empty list, or the user would take an unreadable
    // reply for no news.
    const SignMergeResult unsectioned = MergeWebTeams(record("甲组", "一中", "2025-04-02 08:00:00", "x"), rows);
    EXPECT_FALSE(unsectioned.sectioned);
    EXPECT_TRUE(unsectioned.changes.isEmpty());
    EXPECT_NE(unsectioned.message(), none.message());
}

// A list naming a team twice (the site's list once held one team in two records) is read as
// one team by its latest record, wherever that stands, and the count the box tells is the rows
// marked for the download.
TEST(SignMerge, ATeamNamedTwiceIsOneTeamByItsLatestRecord)
{
    const QList<SignGridRow> rows = manageRows();
    const QString older = record("甲组", "一中", "2025-04-02 08:00:00", "2025-03-01 09:00:00");
    // The blank inside 一 中 makes the name differ as text, yet it must be seen as the same team.
    const QString newer = record("甲组", "一 中", "2025-04-03 09:00:00", "2025-03-01 09:00:00");
    // On its own this record would turn the row into a new registration. Beside a record with a
    // table it must not win, although it stands last in one of the lists.
    const QString none = record("甲组", "一中", {}, "2025-03-20 10:00:00", "2");
    const QString stale = record("甲组", "一中", "2025-02-01 08:00:00", "2025-01-01 09:00:00");
    const struct {
        const char *name;
        QString list;
        int row;
        QString tableTime, mark, state;
    } cases[] = {
        {"the newer last", older + newer, 0, "25-04-03 09:00:00", "-1", "新表"},
        {"the newer first", newer + older, 0, "25-04-03 09:00:00", "-1", "新表"},
        {"beside a record without a table", older + none + newer + none, 0, "25-04-03 09:00:00", "-1", "新表"},
        {"an older table twice", stale + stale, 0, "25-02-01 08:00:00", {}, "已导入"},
        {"a team of the site only", record("乙组", "五中", "2025-04-02 08:00:00", "2025-03-06 08:00:00")
                                        + record("乙组", "五 中", "2025-04-03 09:00:00", "2025-03-06 08:00:00")
                                        + record("乙组", "五中", {}, "2025-03-06 08:00:00", "2"),
         5, "25-04-03 09:00:00", "-1", "新表"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A short record is added to every list, so shortRecords has to be 1 each time: records
        // merged into one team must not be counted as short ones.
        const SignMergeResult r = MergeWebTeams(c.list + QStringLiteral("甲组↑短↓→2025-05-01"), rows);
        ASSERT_EQ(r.changes.size(), 1);
        EXPECT_EQ(r.changes[0].row, c.row);
        EXPECT_EQ(r.changes[0].after.tableTime, c.tableTime);
        EXPECT_EQ(r.changes[0].after.mark, c.mark);
        EXPECT_EQ(r.changes[0].after.state, c.state);
        // Both the older and the newer table are later than the grid's, but they mark one row, so
        // the count is 1 and not 2.
        EXPECT_EQ(r.marked, c.mark == QStringLiteral("-1") ? 1 : 0);
        EXPECT_EQ(r.shortRecords, 1);
    }
}

TEST(SignMerge, ContactJoinsWhatTheSiteHas)
{
    const QList<SignGridRow> rows = manageRows();
    // Builds the ten fields by hand, because record() fixes the name and phone. Those two are
    // joined by a line break only when both are there, so a single one stands without an empty
    // line.
    const auto contact = [&rows](const char *name, const char *phone) {
        const QString rec = QStringList{QStringLiteral("甲组"), QStringLiteral("一中"), {}, {}, {}, {}, QString::fromUtf8(name),
                                        QString::fromUtf8(phone), {}, QStringLiteral("x")}
                                .join(QStringLiteral("↑"));
        const SignMergeResult r = MergeWebTeams(rec + QStringLiteral("↓→"), rows);
        EXPECT_EQ(r.changes.value(0).after.teamId, 0) << "an id that is no number";
        return r.changes.value(0).after.contact;
    };
    EXPECT_EQ(contact("王", "139"), QStringLiteral("王\r\n139"));
    EXPECT_EQ(contact("王", ""), QStringLiteral("王"));
    EXPECT_EQ(contact("", "139"), QStringLiteral("139"));
    EXPECT_EQ(contact("", ""), QString());
}

TEST(SignPasswords, AreLettersAndDigitsAndAtLeastSix)
{
    // Cleaning comes first and the check sees its result. Blanks, quotes and angle brackets are
    // dropped, so ab'c<d>12 becomes abcd12, six characters and accepted. An underscore stays and
    // is refused. For ab_, both too short and holding a wrong character, the character is what
    // gets reported.
    const struct {
        const char *typed;
        const char *cleaned;
        PwsCheck check;
    } cases[] = {
        {"ab12c", "ab12c", PwsCheck::TooShort},
        {"ab1 2c3", "ab12c3", PwsCheck::Ok},
        {" a b c 1 2 3 ", "abc123", PwsCheck::Ok},
        {"abc_123", "abc_123", PwsCheck::BadCharacter},
        {"abcdef_", "abcdef_", PwsCheck::BadCharacter},
        {"ab_", "ab_", PwsCheck::BadCharacter},
        {"密码12345", "密码12345", PwsCheck::BadCharacter},
        {"ab'c<d>12", "abcd12", PwsCheck::Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString cleaned = cleanedPassword(QString::fromUtf8(c.typed));
        EXPECT_EQ(cleaned, QString::fromUtf8(c.cleaned));
        EXPECT_EQ(CheckPws(cleaned), c.check);
    }
    EXPECT_EQ(pwsCheckText(PwsCheck::TooShort), QStringLiteral("密码不能少于6个字符！"));
    EXPECT_EQ(pwsCheckText(PwsCheck::BadCharacter), QStringLiteral("密码只能是字母、数字组成\r\n\r\n请去掉其它字符！"));
    // The key for a request takes the form of the site's records: the full-width underscore
    // becomes ↑ and the blanks in the name go.
    EXPECT_EQ(signTeamRequestKey(QStringLiteral("乙组＿六  中")), QStringLiteral("乙组↑六中"));
}

TEST(SignGrid, MarkersStatesAndTheFilter)
{
    EXPECT_EQ(signMarkerText(QStringLiteral("2025-03-01 10:00:05")), QStringLiteral("25-03-01 10:00:05"));
    EXPECT_EQ(signMarkerText(QStringLiteral("xls20250301")), QStringLiteral("XLS 报名表"));
    EXPECT_EQ(signMarkerText(QStringLiteral("OSTabc")), QStringLiteral("OST 报名表"));
    EXPECT_EQ(signMarkerText(QStringLiteral("强行导入的报名表")), QStringLiteral("强行导入的报名表"));
    // The two-digit year has to be read as 2025. Qt's own parsing of a yy year gives 1925, which
    // would make every table on the site look newer.
    EXPECT_EQ(signTimeOf(QStringLiteral("25-03-01 10:00:05")), QDateTime(QDate(2025, 3, 1), QTime(10, 0, 5)));

    // Seven states go in: two empty, counted as 未导入, and one each of the others. 导入错误 is shown
    // under the caption 无效.
    SignStateCounts counts;
    for (const char *state : {"", "", "已导入", "刚导入", "导入错误", "新表", "新注册"})
        counts.add(QString::fromUtf8(state));
    // 全部 counts every row it shows, the new table and the new registration too.
    EXPECT_EQ(signStateCaptions(counts), (QStringList{QStringLiteral("全部(7)"), QStringLiteral("未导入(2)"), QStringLiteral("已导入(1)"),
                                                      QStringLiteral("刚导入(1)"), QStringLiteral("无效(1)")}));
    // 未导入 goes by the table time, not by the state its caption counts.
    EXPECT_TRUE(signRowShown(SignStateFilter::NoTable, {}, SignState::NewTable));
    // A marker text in place of a time still counts as a table, so the row is not among those
    // without one.
    EXPECT_FALSE(signRowShown(SignStateFilter::NoTable, QStringLiteral("XLS 报名表"), {}));
    EXPECT_TRUE(signRowShown(SignStateFilter::Failed, {}, SignState::ImportFailed));
    EXPECT_FALSE(signRowShown(SignStateFilter::Imported, {}, SignState::JustImported));
}

} // namespace
