// The rule-and-points pane: the linked numbers as the spinners move them, and the points grid's
// keys and refusals.
#include "setup/ui/rulepointspane.h"

#include "platform/ui/gridview.h"
#include "support/msgboxhook.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// What the pane has reported so far. A rule change is kept as the number that was moved and
// whether the points changed with it; changes to the points alone are only counted.
struct PaneSignals {
    QList<QPair<int, bool>> rules;
    int points = 0;
};

class RulePointsPaneTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Connected before a test loads anything, so a signal sent by loading itself would be
        // recorded too.
        QObject::connect(&pane, &RulePointsPane::ruleChanged, &pane,
                         [this](int k, bool points) { seen.rules << qMakePair(k, points); });
        QObject::connect(&pane, &RulePointsPane::pointsChanged, &pane, [this] { ++seen.points; });
    }
    // Loads a rule from its two stored texts. The assertion leaves only this helper when a text
    // cannot be read, so the test goes on but is marked as failed.
    void show(const char *fdc, const char *points)
    {
        const std::optional<AdmissionRule> rule =
            AdmissionRule::fromGroup(QString::fromUtf8(fdc), QString::fromUtf8(points));
        ASSERT_TRUE(rule.has_value());
        pane.load(*rule);
    }
    // Gives N1, N5, N2 and N3 in that order, while the stored text has N1, N2, N3, N5: "8、1、3、9"
    // is shown as 8, 9, 1, 3.
    QStringList shownNumbers() const
    {
        QStringList out;
        for (int k : {1, 5, 2, 3})
            out << pane.lbN(k)->text();
        return out;
    }
    QString shownPoints() const
    {
        QStringList out;
        const GridModel &g = pane.fgMC()->model();
        // Row 0 is left out, so a row's number is also its place.
        for (int r = 1; r < g.rows(); ++r)
            out << g.text(r, 0) + QLatin1Char(':') + g.text(r, 1);
        return out.join(QLatin1Char(' '));
    }
    // Types into place r's points cell and finishes the edit; false when it was refused.
    bool typePoints(int place, const QString &text)
    {
        if (!pane.fgMC()->startEdit(place, 1))
            return false;
        pane.fgMC()->setEditText(text);
        // A refused edit stays open, so it is abandoned below; otherwise the next startEdit would
        // meet an unfinished one.
        const bool ok = pane.fgMC()->finishEdit(true);
        if (!ok)
            pane.fgMC()->finishEdit(false);
        return ok;
    }

    // With ToOne, an N2 that no longer fits under a lowered N1 becomes 1 and is not cut to N1: N2
    // of 5 with N1 set to 2 gives 1.
    RulePointsPane pane{N2Overflow::ToOne};
    PaneSignals seen;
    MsgBoxHook boxes;
};

TEST_F(RulePointsPaneTest, LoadingShowsTheRuleAndReportsNothing)
{
    show("8、1、3、9", "9、7、6、5、4、3、2、1");
    EXPECT_EQ(shownNumbers(), QStringList({"8", "9", "1", "3"}));
    EXPECT_EQ(shownPoints(), QStringLiteral("1:9 2:7 3:6 4:5 5:4 6:3 7:2 8:1"));
    // Three numbers: N5 is N1.
    show("6、0、2", "7、5、4、3、2、1");
    EXPECT_EQ(shownNumbers(), QStringList({"6", "6", "0", "2"}));
    EXPECT_TRUE(seen.rules.isEmpty());
    EXPECT_EQ(seen.points, 0);
}

TEST_F(RulePointsPaneTest, NumbersMoveTheirLinkedNumbers)
{
    // A new N1 also deals out new points: N1 + 1 for the first place, then N1 - 1 downwards, so 10
    // gives 11, 9, 8 and on to 1. N5 stays one above N1 in these cases. Raising N2 to 3 lifts N3
    // from 3 to 4 and leaves the points alone.
    struct Case {
        const char *name;
        const char *fdc;
        const char *points;
        int k;
        int value;
        const char *rule;      // stored afterwards
        const char *shownPts;  // the grid afterwards
        bool pointsChanged;
    } cases[] = {
        {"N1 8 to 10", "8、1、3、9", "9、7、6、5、4、3、2、1", 1, 10, "10、1、3、11",
         "1:11 2:9 3:8 4:7 5:6 6:5 7:4 8:3 9:2 10:1", true},
        {"N1 to 0", "8、1、3、9", "9、7、6、5、4、3、2、1", 1, 0, "0、0、0、1", "", true},
        {"N1 to 2 lowers N3 and N2", "8、5、9、9", "9、7、6、5、4、3、2、1", 1, 2, "2、1、4、3", "1:3 2:1", true},
        {"N2 to 3", "8、1、3、9", "9、7、6、5、4、3、2、1", 2, 3, "8、3、4、9",
         "1:9 2:7 3:6 4:5 5:4 6:3 7:2 8:1", false},
        {"three numbers store four", "6、0、2", "7、5、4、3、2、1", 3, 5, "6、0、5、6", "1:7 2:5 3:4 4:3 5:2 6:1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(c.fdc, c.points);
        // Clears what the case before has reported, so that the count below belongs to this
        // change.
        seen = {};
        pane.setNumber(c.k, c.value);
        EXPECT_EQ(pane.rule().fdcText(), QString::fromUtf8(c.rule));
        EXPECT_EQ(shownPoints(), QString::fromUtf8(c.shownPts));
        // One change sends one signal, even when several linked numbers moved, and it names the
        // number that was set.
        ASSERT_EQ(seen.rules.size(), 1);
        EXPECT_EQ(seen.rules[0], qMakePair(c.k, c.pointsChanged));
    }
    // After N2 = 3, N3 cannot go below 3.
    show("8、1、3、9", "9、7、6、5、4、3、2、1");
    pane.setNumber(2, 3);
    EXPECT_EQ(pane.numbers().range(RuleNumber::N3).min, 3);
    // N3 stands at 4 after the change of N2, so the first click brings it to 3 and the second must
    // have no effect.
    pane.upMC(3)->downButton()->click();
    pane.upMC(3)->downButton()->click();
    EXPECT_EQ(pane.lbN(3)->text(), QStringLiteral("3"));
}

TEST_F(RulePointsPaneTest, SpinnersStepTheirLabelWithinTheRange)
{
    // N1 starts at its upper limit, so the click changes nothing and must not report a change
    // either. N5 can still go down, from 201 to 200.
    show("200、1、3、201", "");
    pane.upMC(1)->upButton()->click();
    EXPECT_EQ(pane.lbN(1)->text(), QStringLiteral("200")) << "N1 stops at 200";
    EXPECT_TRUE(seen.rules.isEmpty());
    pane.upMC(5)->downButton()->click();
    EXPECT_EQ(pane.lbN(5)->text(), QStringLiteral("200"));
    EXPECT_TRUE(pane.upMC(5)->isEnabled()) << "the spinner works again once its change ran";
    EXPECT_EQ(seen.rules, (QList<QPair<int, bool>>{{5, false}}));
}

TEST_F(RulePointsPaneTest, PointsAreRefusedWhenZeroOrOutOfOrder)
{
    show("3、0、0、4", "7、6、5");
    // The neighbours limit a place: the second may have from 5 to 7 points here. Zero is checked
    // before the order, since 0 in the first place is also lower than the second place's 6 but
    // gets the message about zero. A lone point counts as zero.
    struct Case {
        int place;
        const char *typed;
        const char *refusal;
    } refused[] = {
        {1, "0", "名次记分不为0！"},
        {2, "8", "该名次得分应不高于前一名次得分！"},
        {2, "4", "该名次得分应不低于后一名次得分！"},
        {3, ".", "名次记分不为0！"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        EXPECT_FALSE(typePoints(c.place, QString::fromUtf8(c.typed)));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, QString::fromUtf8(c.refusal));
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    }
    EXPECT_EQ(seen.points, 0);
    EXPECT_EQ(pane.rule().pointsText(), QStringLiteral("7、6、5"));

    // The text is stored as a number without needless zeros, so 6.50 becomes 6.5. Typing 6.5 again
    // is accepted but reports nothing, as the value is the same.
    EXPECT_TRUE(typePoints(2, QStringLiteral("6.50")));
    EXPECT_EQ(pane.fgMC()->model().text(2, 1), QStringLiteral("6.5"));
    EXPECT_EQ(pane.rule().pointsText(), QStringLiteral("7、6.5、5"));
    EXPECT_EQ(seen.points, 1);
    EXPECT_TRUE(typePoints(2, QStringLiteral("6.5")));
    EXPECT_EQ(seen.points, 1) << "the same points are not stored again";
}

TEST_F(RulePointsPaneTest, PointsTakeFourCharactersAndNoPaste)
{
    show("2、0、0、3", "3、1");
    pane.show();
    ASSERT_TRUE(pane.fgMC()->startEdit(1, 1));
    QLineEdit *line = pane.fgMC()->lineEditor();
    ASSERT_NE(line, nullptr);
    line->clear();
    // The letter is dropped, and the point counts as one of the four characters, so 12.3 is full
    // and the 4 and 5 have no room.
    QTest::keyClicks(line, QStringLiteral("12a.345"));
    EXPECT_EQ(line->text(), QStringLiteral("12.3"));
    // A single 9 would be accepted if typed, so an empty field afterwards shows that it is the
    // pasting that is blocked.
    QGuiApplication::clipboard()->setText(QStringLiteral("9"));
    line->clear();
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(line->text(), QString());

    // One decimal point: a second passes only over a selection that holds the first.
    struct Case {
        const char *text;
        int selStart, selLength;  // the selection when "." is typed
        const char *expected;
    } cases[] = {
        {"7.5", 3, 0, "7.5"},
        {"7", 1, 0, "7."},
        {"7.5", 1, 2, "7."},   // ".5" selected
        {"7.5", 2, 1, "7.5"},  // "5" selected: the point stays the only one
        {"75", 0, 2, "."},
    };
    for (const Case &c : cases) {
        line->setText(QString::fromUtf8(c.text));
        line->setSelection(c.selStart, c.selLength);
        // Without a selection the place of the cursor decides where the point would go, so it is
        // set by hand.
        if (c.selLength == 0)
            line->setCursorPosition(c.selStart);
        QTest::keyClicks(line, QStringLiteral("."));
        EXPECT_EQ(line->text(), QString::fromUtf8(c.expected)) << c.text << " " << c.selStart;
    }
    // The last case leaves a lone point in the cell, so the edit is abandoned and not stored.
    pane.fgMC()->finishEdit(false);
}

// Stored points of 0 or less show as empty cells; the regulations window words the sentence
// with 人（队） as its own design has it.
TEST_F(RulePointsPaneTest, PointsOfZeroOrLessShowEmptyAndTheSentenceFollowsItsWindow)
{
    show("3、0、0、4", "5、0、-1");
    EXPECT_EQ(shownPoints(), QStringLiteral("1:5 2: 3:"));

    auto words = [this] {
        // Collects the wording of the sentence without the number labels, which begin with a
        // digit. Empty texts are skipped first because front() needs at least one character.
        QStringList out;
        for (const QLabel *label : pane.findChildren<QLabel *>())
            if (!label->text().isEmpty() && !label->text().front().isDigit())
                out << label->text();
        return out.join(QLatin1Char(' '));
    };
    EXPECT_TRUE(words().contains(QStringLiteral("人/队，"))) << qPrintable(words());
    pane.setPointsWording(PointsWording::Regulations);
    EXPECT_FALSE(words().contains(QStringLiteral("人/队"))) << qPrintable(words());
    // The regulations wording uses two kinds of brackets, full-width here and plain ones in the
    // next check, so the two are looked for separately.
    EXPECT_TRUE(words().contains(QStringLiteral("人（队），"))) << qPrintable(words());
    EXPECT_TRUE(words().contains(QStringLiteral("人(队)，"))) << qPrintable(words());
    EXPECT_TRUE(words().contains(QStringLiteral("则取消该项目的比赛"))) << qPrintable(words());
}

} // namespace
