// The golden cases of the result announcements (tests/results/cases/declare-*): each folder
// holds a meet's heats and results (input.sql, after the shared declare-base.sql; its first
// lines name the heat key or the units and the paper) and the document it must give
// (expected.xml). For the announcements' own tests and for the tests that print them.
#pragma once
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "results/declare.h"
#include "setup/subevents.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

inline QString declareCaseFile(const QString &name)
{
    return sourceTreePath(QStringLiteral("tests/results/cases/") + name);
}

// What a case asks for: "-- key: …", "-- units: …", "-- paper: …", "-- bib: …".
struct DeclareCaseInput {
    QString key;
    QString units;
    QString paper = QStringLiteral("A4");
    int bibDigits = 3;
};

inline DeclareCaseInput declareLoadSql(FixtureMeet &meet, const QString &sql)
{
    DeclareCaseInput input;
    static const QRegularExpression setting(QStringLiteral(R"(^--\s*(key|units|paper|bib):\s*(.*)$)"));
    for (const QString &line : sql.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = setting.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        const QString what = m.captured(1);
        const QString value = m.captured(2).trimmed();
        if (what == QLatin1String("key"))
            input.key = value;
        else if (what == QLatin1String("units"))
            input.units = value;
        else if (what == QLatin1String("paper"))
            input.paper = value;
        else
            input.bibDigits = value.toInt();
    }
    meet.execScript(sql);
    return input;
}

// The case "declare-<name>" loaded into the meet: the shared rows, then the case's own.
inline DeclareCaseInput declareLoadCase(FixtureMeet &meet, const QString &name)
{
    declareLoadSql(meet, readTestFile(declareCaseFile(QStringLiteral("declare-base.sql"))));
    return declareLoadSql(meet, readTestFile(declareCaseFile(QStringLiteral("declare-") + name + QStringLiteral("/input.sql"))));
}

// A document as the callers write it, into the file at path: root with the paper's
// attributes, the chapter, the blocks. False when WriteDeclare failed (error says why); text
// holds the whole document.
inline bool writeDeclareDocument(FixtureMeet &meet, const DeclareCaseInput &input, const QString &path, QString &text,
                                 QString *error = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write the markup";
        return false;
    }
    MarkupWriter out(file);
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}}.append(
        PaperAttr(input.paper, QStringLiteral("县中学生田径运动会"))));
    out.beginChapter(QStringLiteral("成绩公告"));
    // Sub-event rounds are titled from the program-wide list of sub-event names.
    OpenSubEventNames(&meet.da(), true);
    const bool ok = WriteDeclare(out, meet.da(), input.key, input.units, input.paper, input.bibDigits, error);
    OpenSubEventNames(nullptr, false);
    out.end();
    EXPECT_TRUE(out.finish());
    text = out.text();
    return ok;
}
