// A small meet for the creation of the online sign-up: two main groups (甲组 with its sub-group
// 甲组A, and 乙组), a relay of four in 甲组, teams in both families (一中 with a full name and an
// import marker, 二中 without a password), a finished heat, the options row (uniform passwords,
// 单位全名 optional) and the deadline; and the fake service's sign-up site it talks to.
#pragma once
#include "core/appcontext.h"
#include "fakes/fakeclients.h"
#include "fakes/fakesignupsite.h"
#include "meetdb/meetdb.h"
#include "platform/settingsstore.h"
#include "platform/workwindows.h"
#include "services/ui/serviceswindows.h"
#include "support/fixturemeet.h"
#include "support/tempappfolder.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

inline const QDateTime kSignupNow(QDate(2025, 4, 1), QTime(9, 0));
inline const QDate kSignupDeadline(2025, 5, 1);

inline void fillSignupMeet(FixtureMeet &meet)
{
    meet.execScript(QStringLiteral(R"(
INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN, Athinfo) VALUES
  (1, '甲组', 1, 1, 6, 2, 3, 6, 2, 3, 10, NULL, ',-1,0,0,0,0,-1,0,0,0'),
  (2, '甲组A', 1, 1, 4, 2, 2, 4, 2, 2, 6, 0, ''),
  (3, '乙组', 3, 1, 5, 2, 2, 5, 2, 2, 8, NULL, ',0,0,0,0,0,0,0,0,0');
INSERT INTO tb_evID (evID, sex, event, TF, mltperson) VALUES
  (101, '男子', '100米', '径赛', 0), (201, '女子', '100米', '径赛', 0), (131, '男子', '4×100米', '径赛', 1);
INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1101, 1, 101, 1), (1201, 1, 201, 1), (1131, 1, 131, 1);
INSERT INTO tb_Event (gID, eventID, sel, re, eaLRS) VALUES
  (1, 1101, 1, 0, '2'), (1, 1131, 1, 0, '1-4'), (2, 1201, 1, 0, ''), (3, 1101, 1, 0, ''), (3, 1201, 1, 0, '');
INSERT INTO tb_Team (tID, gID, tName, tAName, sPassword, ostMD5, WebSign) VALUES
  (1001, 1, '一中', '第一中学', '123456', 'abc', ''), (2001, 2, '一中', '第一中学', '123456', 'abc', ''),
  (3001, 3, '二中', '', '', '', '');
INSERT INTO tb_ER (gID, eventID, roundID, gN) VALUES (1, 1101, 0, 1);
INSERT INTO tb_SG (gID, eventID, roundID, sgID, state, isCJ, cTime) VALUES (1, 1101, 0, 1, 'CJ', 1, '2025-03-01 10:00');
INSERT INTO tb_sys (Type, Name, vval) VALUES
  ('WebBM', 'Opt', '0|0|0|0|0|0|必' || char(13, 10) || '可' || char(13, 10) || '可|' || char(9) || char(13, 10) || '1' || char(9) || char(13, 10) || '2' || char(9) || char(13, 10) || char(9) || char(13, 10) || char(9) || char(13, 10) || '3' || char(9)),
  ('WebBM', 'gCode', ''), ('WebBM', 'cTime', ''), ('报名', 'DateBM', '2025-5-1'), ('CreTeam', 'MidPri', '0');
)"));
}

// A window context on the fake service's sign-up site, with the sign-up's clock on both sides.
inline void useSignupSite(ServicesWindowContext &context, AppContext &ctx, FakeService &fake, FakeSignupSite &site)
{
    context.ctx = &ctx;
    context.createHttpClient = fakeServiceClients(fake, ctx);
    context.now = [] { return kSignupNow; };
    site.setNow(kSignupNow);
}

// The running site of web code AB12 with its deadline and team list, as the account's.
inline void setRunningSignupSite(FakeSignupSite &site, const AppContext &ctx, const QString &teams)
{
    FakeSignupSite::Site s;
    s.webCode = QStringLiteral("AB12");
    s.deadline = QStringLiteral("2025-05-01");
    s.teams = teams;
    site.setSite(ctx.OnlineUser, s);
}

// The heats' states, one "state|isCJ|cTime" per heat.
inline QStringList signupHeatStates(FixtureMeet &meet)
{
    return meet.rows(QStringLiteral("SELECT state, isCJ, cTime FROM tb_SG ORDER BY gID, eventID, roundID, sgID"));
}

// Opens the window of a menu code through the services' registry on the meet, with the given
// clients, and hands it to check: first without a meet open (nothing opens), then with it.
inline void openThroughRegistry(FixtureMeet &meet, int menuCode, const std::function<ZEVxmlHttp *(QObject *)> &clients,
                                const std::function<void(QWidget *)> &check)
{
    TempAppFolder app;
    AppContext appContext = app.context();
    SettingsStore settings(app.file(QStringLiteral("settings.ini")));
    MeetDb session(appContext, settings, appContext);
    session.data().setDatabase(meet.db());
    ServicesWindowContext services;
    services.ctx = &appContext;
    services.createHttpClient = clients;
    WorkWindows windows;
    registerServicesWindows(windows, services);
    EXPECT_TRUE(windows.menuItemAvailable(menuCode));
    EXPECT_EQ(windows.create(WorkWindows::menuTarget(menuCode)), nullptr) << "no meet is open";

    appContext.TheMeetDb = std::shared_ptr<MeetDb>(&session, [](MeetDb *) {});
    std::unique_ptr<QWidget> opened(windows.create(WorkWindows::menuTarget(menuCode)));
    check(opened.get());
    opened.reset();
    appContext.TheMeetDb.reset();
}
