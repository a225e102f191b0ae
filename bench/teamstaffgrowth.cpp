/*
 * Fills the empty staff columns of tb_Team with random names, drawn once for each unit. Rows are
 * read in order of tID; a unit's staff is drawn at its first row, kept in a map and written again
 * to its later rows. The draws share the context's generator, so changing their order or number
 * changes the names that follow.
 */
#include "teamstaffgrowth.h"

#include <QHash>
#include <QStringList>

namespace largemeet {

namespace {

// A staff member's name as units type it: a woman's marked "(女)".
QString staffName(QRandomGenerator &random)
{
    const bool male = random.bounded(5) < 3;
    return growthPersonName(random, male) + (male ? QString() : QStringLiteral("(女)"));
}

struct UnitStaff {
    QString Leader;
    QString coacher;
    QString Doctor;
};

UnitStaff drawUnitStaff(QRandomGenerator &random)
{
    UnitStaff staff;
    // Kept apart from staff.Leader, which may gain a second name, because the coaching entry below
    // needs the first leader alone.
    const QString leader = staffName(random);
    staff.Leader = leader;
    if (random.bounded(4) == 0)
        staff.Leader += QStringLiteral("、") + staffName(random);
    QStringList coaches;
    for (int n = 1 + random.bounded(3); n > 0; --n)
        coaches << staffName(random);
    // Now and then the leader coaches as well, counted once.
    if (random.bounded(4) == 0)
        coaches << leader.section(QLatin1Char('('), 0, 0) + QStringLiteral("(兼)");
    staff.coacher = coaches.join(QStringLiteral("、"));
    if (random.bounded(2) == 0)
        staff.Doctor = growthPersonName(random, random.bounded(2) == 0);
    return staff;
}

} // namespace

bool growTeamStaff(GrowthContext &g, QString *error)
{
    const auto rows = growthRows(g.da, QStringLiteral("SELECT t.tID, g.GgID FROM tb_Team t JOIN tb_Group g ON g.gID = t.gID "
                                                      "WHERE IFNULL(t.Leader, '') = '' AND IFNULL(t.coacher, '') = '' "
                                                      "AND IFNULL(t.Doctor, '') = '' ORDER BY t.tID"),
                                 {}, error);
    if (!rows)
        return false;
    QHash<qint64, UnitStaff> units; // by main group × 1000 + unit number
    for (const QVariantList &r : *rows) {
        const qint64 tID = r.at(0).toLongLong();
        // Main group 2 with tID 3015 gives 2015, and so does tID 4015 in the same family, so both
        // rows share one staff.
        const qint64 unit = r.at(1).toLongLong() * 1000 + tID % 1000;
        if (!units.contains(unit))
            units.insert(unit, drawUnitStaff(g.random));
        const UnitStaff &staff = units.value(unit);
        if (!growthRun(g.da, QStringLiteral("UPDATE tb_Team SET Leader = ?, coacher = ?, Doctor = ? WHERE tID = ?"),
                       {staff.Leader, staff.coacher, staff.Doctor, tID}, error))
            return false;
    }
    return true;
}

} // namespace largemeet
