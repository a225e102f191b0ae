// A small meet for the basic-data upload: one group with a 100 m in two heats (a result in heat
// 1, a DNS without result in heat 2 at lane 5) and a relay as a combined total's round "9", a
// unit with a relay password and one without, athletes with quotes in their names, the meet's
// dates and place, and a certificate design date.
#pragma once
#include "core/appcontext.h"
#include "fakes/fakeclients.h"
#include "fakes/fakepublishing.h"
#include "services/ui/serviceswindows.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDateTime>
#include <QString>
#include <gtest/gtest.h>

inline void fillPublishMeet(FixtureMeet &meet)
{
    meet.addGroup(1, QStringLiteral("甲组"));
    const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int r = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4×100米"));
    meet.addGroupEvent(1, e);
    meet.addGroupEvent(1, r);
    meet.addTeam(1, 1, QStringLiteral("一中"), QStringLiteral("第一'中学"));
    meet.addTeam(1, 2, QStringLiteral("二中"));
    meet.addAthlete(1, 1001, QStringLiteral("O'Neil"));
    meet.addAthlete(2, 1002, QStringLiteral("李四"));
    meet.execScript(QStringLiteral(R"(
INSERT INTO tb_GC (gcID, GameCell, gday) VALUES (1, '5月2日上午', '2025-5-2');
UPDATE tb_evID SET RpT = 4, BZ = 1 WHERE evID = 131;
INSERT INTO tb_ER (gID, eventID, roundID, roundName, athN, gN, MC, CJ, gcID, timeID, bsTime, isFZ, sgbTimes) VALUES
  (1, 1101, 0, '预赛', 2, 2, 3, 0, 1, 1, '09:00', 'N', ''),
  (1, 1131, 9, '9', 4, 1, NULL, NULL, 1, 2, '10:00', 'N', NULL);
INSERT INTO tb_SG (gID, eventID, roundID, sgID, WH, bTime, isCJ, cTime) VALUES
  (1, 1101, 0, 1, '+1.2', '09:00', 1, '2025-05-02 09:05'),
  (1, 1101, 0, 2, '', '09:10', 0, '');
INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, isQq, score, point, isDJ, isJL, remark, Aff) VALUES
  (1, 1101, 0, 1, 1, 3, '10.50', 1, 1, 'Q', 9, 0.5, NULL, NULL, '', NULL),
  (1, 1101, 0, 2, 2, 5, '', 702005, 702005, NULL, 0, 0, NULL, NULL, 'DNS', 'it''s');
UPDATE tb_Team SET TZ = '张''三', Leader = '王五', bcPWS = '654321' WHERE tID = 1001;
UPDATE tb_Ath SET birth = '2008-01-02', aNo = '3101', events = '100米', s = NULL WHERE athID = 1;
INSERT INTO tb_Award (awID, Name, val) VALUES (1, 'AwardDate', '2025-04-30 10:00:00');
INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateS', '2025-5-2'), ('日期', 'dateE', '2025-5-3'),
  ('地点', 'Place', '市''体育场');
)"));
}

// The windows' tests: the meet above in a program folder of its own, the fake publishing
// service, a converter that copies, and the boxes answered.
class PublishingWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        fillPublishMeet(meet);
        ctx.CurGameName = QStringLiteral("春季运动会");
        ctx.AthNoDigits = 3;
        context.ctx = &ctx;
        context.createHttpClient = fakeServiceClients(fake, ctx);
        context.now = [this] { return now; };
        context.bridge = &converter.bridge;
    }

    TempAppFolder folder;
    AppContext ctx = folder.context();
    FixtureMeet meet;
    FakeService fake;
    FakePublishingSite site{fake};
    CopyingBridge converter{ctx, folder.file(QStringLiteral("fakeconv"))};
    ServicesWindowContext context;
    // Before the meet's first day (2025-5-2).
    QDateTime now{QDate(2025, 5, 1), QTime(18, 0)};
    MsgBoxHook boxes;
};
