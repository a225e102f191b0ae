// The small result-entry meet of the books' exports with the chapter list of a new meet (every
// chapter ticked, the rosters 姓名＋项目, the heats 姓名＋单位) and a program folder holding the
// stock documents and the default chapter files, for the order book and its window.
#pragma once
#include "books/orderbook.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "support/samplemeetdb.h"
#include "support/sourcetree.h"
#include "bookexportmeettest.h"
#include "stocktemplates.h"
#include "zipparts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A minimal Word package: what the book's check of a chapter file asks of it.
inline void writeSmallDocx(const QString &path)
{
    ZipParts parts;
    parts.setPart(QStringLiteral("[Content_Types].xml"), "<Types/>");
    parts.setPart(QStringLiteral("word/document.xml"), "<w:document/>");
    QString error;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(parts.write(path, &error)) << error.toStdString();
}

// The sample meet's database in dir (its path in *database) and a program folder "app" there
// with the stock templates and the default chapter files, the meet's name and digits in ctx.
inline void prepareSampleBookProgram(const QTemporaryDir &dir, AppContext &ctx, QString *database)
{
    ctx.setAppPath(dir.filePath(QStringLiteral("app")));
    ctx.CachePath = ctx.AppPath + QStringLiteral("/DAT/");
    ctx.CurGameName = QStringLiteral("某某区中学生田径运动会");
    ctx.BibClothDigits = 4;
    ctx.AthNoDigits = 4;
    QString error;
    ASSERT_TRUE(QDir().mkpath(ctx.CachePath));
    ASSERT_TRUE(QDir().mkpath(ctx.OutPath));
    ASSERT_TRUE(writeStockTemplates(ctx.AppPath, sourceTreePath(QStringLiteral("tools/masterdb/data")), &error)) << error.toStdString();
    *database = dir.filePath(QStringLiteral("sample.db"));
    ASSERT_TRUE(buildSampleMeetDatabase(*database, &error)) << error.toStdString();
}

// The small result-entry meet with the chapter list of a new meet and a program folder holding
// the stock documents and the default chapter files; the bridge copies the markup to the book.
class OrderBookMeetTest : public BookExportMeetTest {
protected:
    void SetUp() override
    {
        BookExportMeetTest::SetUp();
        const QStringList names = {NoticeChapterName, WorkerChapterName, DailyChapterName, CeremonyChapterName,
                                   RosterChapterName, ScheduleChapterName, HeatChapterName, CountChapterName,
                                   GradesChapterName, RecordChapterName, RulesChapterName, MiscChapterName};
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            int parameter = 0;
            QString fName;
            if (name == NoticeChapterName || name == MiscChapterName)
                fName = QStringLiteral("\\秩序册用文件\\") + name + QStringLiteral(".DOCX");
            if (name == RosterChapterName) {
                parameter = 42;
                fName = QStringLiteral("姓名＋项目");
            }
            if (name == HeatChapterName) {
                parameter = 44;
                fName = QStringLiteral("姓名＋单位");
            }
            ASSERT_TRUE(meet.da().ExecSql(QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP, Parameter, fName)"
                                                         " VALUES (1, ?, ?, 1, ?, ?, ?)"),
                                          {}, {}, SqlBinds::positional({i + 1, name, i + 1, parameter, fName})))
                << meet.da().lastError().text().toStdString();
        }
        for (const char *stock : {"DAT/o4BZ.DAT", "DAT/o4SZ.DAT", "DAT/o5SZ.DAT", "DAT/o6SZ.DAT",
                                  "秩序册用文件/通知、规程、风尚奖评选.DOCX", "秩序册用文件/杂项.DOCX"})
            writeSmallDocx(ctx.AppPath + QLatin1Char('/') + QString::fromUtf8(stock));
    }


public:
    // The book the copying converter made: its markup.
    QString book(const OrderBookBuild &built)
    {
        QFile f(built.target);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << built.target.toStdString();
        return fromGb18030(f.readAll());
    }
    // The titles of the book's chapters in order, an included one as "title<file>".
    static QStringList chapters(const QString &markup)
    {
        static const QRegularExpression chapter(QStringLiteral("^<t (?:f='([^']*)' )?v='([^']*)'"), QRegularExpression::MultilineOption);
        QStringList out;
        for (auto m = chapter.globalMatch(markup); m.hasNext();) {
            const QRegularExpressionMatch one = m.next();
            const QString file = unescaped(one.captured(1));
            out << unescaped(one.captured(2)) + (file.isEmpty() ? QString() : QLatin1Char('<') + file + QLatin1Char('>'));
        }
        return out;
    }
    static QString unescaped(QString text)
    {
        text.replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
};
