// A small meet for the editors of the officials and of the schedule lines: the four classes,
// the referee levels (level 0 for a person typed without one), the fixed line sets 0..2 and
// three meet days, as every meet database has them; and readers of what the editors keep.
#pragma once
#include "documents/markupwriter.h"
#include "support/fixturemeet.h"

#include <QFile>
#include <QStringList>
#include <functional>

inline void addStaffTables(FixtureMeet &meet)
{
    meet.exec({QStringLiteral("INSERT INTO tb_class (cID, cName) VALUES (0, '组委会'), (1, '工作机构'), (2, '仲裁及评委'), (3, '裁判名单')"),
               QStringLiteral("INSERT INTO tb_JL (jlID, jlname, sign) VALUES (0, '', ''), (1, '国际级', '★'), (2, '国家级', '▲'),"
                              " (3, '一级', ''), (4, '二级', ''), (5, '三级', '')"),
               QStringLiteral("INSERT INTO tb_wr (ID, NameDate) VALUES (0, '开幕式'), (1, '闭幕式'), (2, '作息时间表'),"
                              " (3, '10月14日'), (4, '10月15日'), (5, '10月16日')")});
}

// The posts of a class as "R:dep/job", in R order.
inline QStringList storedJobs(FixtureMeet &meet, int cID)
{
    return meet.rows(QStringLiteral("SELECT R || ':' || dep || '/' || job FROM tb_job WHERE cID = %1 ORDER BY R").arg(cID));
}

// The persons of a class as "R.P:name", in R and P order.
inline QStringList storedPersons(FixtureMeet &meet, int cID)
{
    return meet.rows(QStringLiteral("SELECT R || '.' || P || ':' || name FROM tb_per WHERE cID = %1 ORDER BY R, P").arg(cID));
}

// The lines of a set as "p:sTime/sDet/sPot", in p order.
inline QStringList storedLines(FixtureMeet &meet, int ID)
{
    return meet.rows(
        QStringLiteral("SELECT p || ':' || sTime || '/' || sDet || '/' || sPot FROM tb_wrd WHERE ID = %1 ORDER BY p").arg(ID));
}

// The markup a chapter writer gives for the meet as it stands; "" when it failed.
inline QString chapterMarkup(FixtureMeet &meet,
                             const std::function<bool(MarkupWriter &, DataAccess &, const QString &, QString *)> &writer)
{
    QFile file(meet.folder() + QStringLiteral("/chapter.xml"));
    MarkupWriter out(file);
    out.beginDocument({});
    const QString text = writer(out, meet.da(), QStringLiteral("A4"), nullptr) ? out.text() : QString();
    out.discard();
    return text;
}
