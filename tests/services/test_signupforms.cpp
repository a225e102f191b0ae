// The texts the sign-up site builds its pages from, against golden cases: each folder under
// tests/services/cases holds a small meet (input.sql, its first lines naming the main group and
// the options row) and the files it must give, byte for byte: info.xml and table.xml of that
// group, and teams.txt (the team list) where the case has one. Then the team list's rules.
#include "services/signupforms.h"

#include "core/appcontext.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString signFormCaseFile(const QString &name, const QString &file)
{
    return sourceTreePath(QStringLiteral("tests/services/cases/%1/%2").arg(name, file));
}

// The bytes of a kept file as they stand (the cases keep their CR LF); null when missing.
std::optional<QByteArray> signFormExpected(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Runs a case's statements; "-- group: N" names the main group and "-- opt: …" the options
// row, with \t, \r and \n standing for tab, CR and LF.
int signFormLoadCase(FixtureMeet &meet, const QString &sql)
{
    static const QRegularExpression groupLine(QStringLiteral(R"(^--\s*group:\s*(\d+))"));
    static const QRegularExpression optLine(QStringLiteral(R"(^--\s*opt:\s*(.*)$)"));
    int GgID = 1;
    QString opt;
    for (const QString &line : sql.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (const auto m = groupLine.match(trimmed); m.hasMatch())
            GgID = m.captured(1).toInt();
        if (const auto m = optLine.match(trimmed); m.hasMatch())
            opt = m.captured(1).replace(QStringLiteral("\\t"), QStringLiteral("\t"))
                      .replace(QStringLiteral("\\r"), QStringLiteral("\r"))
                      .replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    }
    meet.execScript(sql);
    QSqlQuery q(meet.db());
    q.prepare(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('WebBM', 'Opt', ?)"));
    q.addBindValue(opt);
    if (!q.exec())
        ADD_FAILURE() << q.lastError().text().toStdString();
    return GgID;
}

class SignFormCase : public testing::TestWithParam<const char *> {};

} // namespace

TEST_P(SignFormCase, GivesTheExpectedFiles)
{
    const QString name = QString::fromUtf8(GetParam());
    FixtureMeet meet;
    const int GgID = signFormLoadCase(meet, readTestFile(signFormCaseFile(name, QStringLiteral("input.sql"))));
    AppContext ctx;
    SignupOptionsStore store(meet.da(), ctx);
    std::optional<SignupOptions> options = store.read();
    ASSERT_TRUE(options.has_value());
    // As the creation window loads them.
    applySchoolMeet(*options, options->schoolMeet);
    QString error;
    const auto family = readSignFormFamily(meet.da(), GgID, &error);
    ASSERT_TRUE(family.has_value()) << error.toStdString();
    const QString athinfo = meet.value(QStringLiteral("SELECT Athinfo FROM tb_Group WHERE gID = %1").arg(GgID)).toString();
    const SignFormFiles files = MakeSignXml(*family, AthleteRequirements::fromAthinfo(athinfo), *options);
    EXPECT_EQ(files.info.toUtf8().toStdString(),
              signFormExpected(signFormCaseFile(name, QStringLiteral("info.xml"))).value_or("<missing>").toStdString());
    EXPECT_EQ(files.table.toUtf8().toStdString(),
              signFormExpected(signFormCaseFile(name, QStringLiteral("table.xml"))).value_or("<missing>").toStdString());

    if (const auto teams = signFormExpected(signFormCaseFile(name, QStringLiteral("teams.txt")))) {
        const auto groups = readSignMainGroups(meet.da(), &error);
        const auto rows = readSignTeams(meet.da(), &error);
        ASSERT_TRUE(groups && rows) << error.toStdString();
        const QString list = GetTeamPwsList(*groups, *rows, !options->randomPasswords, options->schoolMeet,
                                            QStringLiteral("804179"));
        EXPECT_EQ(list.toUtf8().toStdString(), teams->toStdString());
    }
}

// Drawn from the form files' cases: a group without sub-groups, sub-groups with family limits,
// mixed individual events, team events with letters and without members, mixed team events, the
// "A" names, no staff, a school meet, and values that need escaping.
INSTANTIATE_TEST_SUITE_P(Cases, SignFormCase,
                         testing::Values("one-group", "sub-groups", "mixed-individual", "team-letters", "mixed-team",
                                         "names-a", "no-staff", "school-meet", "escaped"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return QString::fromUtf8(info.param).remove(QLatin1Char('-')).toStdString();
                         });

TEST(SignTeamList, PasswordsFollowTheModeAndTheSitesRecords)
{
    const QStringList groups = {QStringLiteral("甲组"), QStringLiteral("乙组")};
    const QList<SignTeamRow> teams = {
        {1, 1001, QStringLiteral("甲组"), QStringLiteral("一中"), {}, QStringLiteral("123456"), {}, QStringLiteral("第一中学")},
        {1, 1002, QStringLiteral("甲组"), QStringLiteral("二中"), {}, QStringLiteral(" "), {}, QStringLiteral("第二中学")},
        {1, 1003, QStringLiteral("甲组"), QStringLiteral("三中"), {}, QStringLiteral("234567"), QStringLiteral("张三↑139"), {}},
    };
    const struct {
        const char *name;
        bool uniform;
        bool school;
        const char *list;
    } cases[] = {
        {"uniform", true, false, "甲组↓一中↑000000↓二中↑000000↓三中↑234567↑张三↑139↓→乙组↓"},
        {"random with records and full names", false, false,
         "甲组↓一中↑123456↑第一中学↓二中↑000000↓三中↑234567↑张三↑139↓→乙组↓"},
        {"school meet", false, true, "甲组↓一中↑123456↓二中↑000000↓三中↑234567↑张三↑139↓→乙组↓"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetTeamPwsList(groups, teams, c.uniform, c.school, QStringLiteral("000000")), QString::fromUtf8(c.list))
            << c.name;
    EXPECT_EQ(signXmlEscaped(QStringLiteral("a'b<c>&\"d")), QStringLiteral("a&apos;b&lt;c&gt;&amp;&quot;d"));
}
