// A program folder whose master is the close-out meet (closeoutmeet.h) with its settings rows,
// and the settings that name the master, for the tests that open sessions on it.
#pragma once
#include "closeoutmeet.h"
#include "core/appcontext.h"
#include "core/sealed.h"
#include "meetdb/meetdb.h"
#include "meetdb/newmeet.h"
#include "platform/settingsstore.h"
#include "support/meetdbtestfiles.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QTemporaryDir>

// Puts a finished meet on disk that tests can open sessions on at once. The constructor takes the
// paths from the temporary folder's context, seals the master's path into the settings, creates
// the meet file there, fills it with rows and then appends the trailer. Sessions are built from
// the same context and settings, while the reading methods give tests the rows, bytes and leftover
// files to compare.
class CloseOutMaster {
public:
    static inline const QString MeetName = QStringLiteral("第五届区中小学生田径运动会");

    CloseOutMaster()
    {
        using namespace meetdbtest;
        ctx = app.context();
        settings = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
        EXPECT_TRUE(settings->SaveAppSetting(QStringLiteral("RegConn"),
                                             SealStr(QStringLiteral("<zevinfo>") + ctx.MasterDbFile)));
        createMeetFile(ctx.MasterDbFile, QStringLiteral("Pass1234"), MeetName);
        withDatabase(ctx.MasterDbFile, [](const QSqlDatabase &db) {
            QStringList statements = closeOutMeetStatements();
            statements << "INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateS', '2025-05-12'), "
                          "('日期', 'dateE', '2025-05-14'), ('', 'DateBM', '2025-05-01'), ('地点', 'Place', '体育场'), "
                          "('TMaID', 'TMaID', '-55'), ('锁定前期', '', 'secret'), ('Finish', 'BackUp', '1')";
            for (const QString &sql : statements)
                exec(db, sql);
        });
        // Comes after withDatabase has written the rows, with the same password and meet name that
        // createMeetFile was given.
        EXPECT_TRUE(AppendDbTrailer(aES(), ctx.MasterDbFile, QStringLiteral("Pass1234"), QStringLiteral("key"),
                                    MeetName, QString()));
    }

    // A session on the program folder writing into values (the program's own by default).
    std::unique_ptr<MeetDb> session(MeetValues &values) { return std::make_unique<MeetDb>(ctx, *settings, values); }
    MeetSessionFactory factory()
    {
        // The lambda captures this object by pointer, so the factory must not be called once the
        // object is gone.
        return [this](MeetValues &values) { return session(values); };
    }
    QStringList rows(const QString &file, const QString &sql) const { return meetdbtest::masterRows(file, sql); }
    QStringList masterRows(const QString &sql) const { return meetdbtest::masterRows(ctx.MasterDbFile, sql); }
    QByteArray masterBytes() const { return meetdbtest::readAll(ctx.MasterDbFile); }
    // Hidden files count too, and sorting by name keeps the list comparable.
    QStringList tempFiles() const { return QDir(ctx.TempPath).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    bool markerLeft() const { return QFileInfo::exists(ctx.OpenFlagFile); }

    TempAppFolder app;
    QTemporaryDir settingsDir;
    // Declared after settingsDir, so it is destroyed before that directory is removed.
    std::unique_ptr<SettingsStore> settings;
    AppContext ctx;
};
