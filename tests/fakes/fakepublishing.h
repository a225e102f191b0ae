// The publishing service and the cloud-referee logins as the service keeps them, for the tests
// of the basic-data upload and the special-functions window. Installed on a FakeService:
//  - "s/App_Auth.asp" code 1: the keep flag and first day are kept; answers the start code
//    (1 unless set) with the heat states published ("NoSSG" unless set).
//  - "s/App_UpDBTable.asp" code 1: each upload kept with its upa; a step set to fail answers
//    code 90 that many times first; the answer is "1<br>OK", or for the step whose answer is set
//    (the certificate designs' offer) that text with code 1.
//  - "s/Cloud_Auth.asp" code 3: the logins set ("NoAuth" unless set).
//  - the publishing guide on the update host, when its content is set.
#pragma once
#include "fakes/fakeservice.h"

#include <QList>
#include <QMap>
#include <QString>
#include <memory>

struct AppContext;

class FakePublishingSite {
public:
    struct Upload {
        int step = -1;   // the last field of the table's upa part
        QString upa;
        QString text;
    };

    explicit FakePublishingSite(FakeService &fake);

    void setStartAnswer(int code, const QString &text);
    // The step fails this many times more (code 90 "写入失败").
    void failStep(int step, int times);
    // The answer of one step when it succeeds (code 1).
    void setStepAnswer(int step, const QString &text);
    void setCloudLogins(const QString &reply);
    // The guide's file; switches as the fake serves files.
    void setGuide(const QByteArray &content, FakeService::FileSwitches switches = {});

    QList<Upload> uploads() const;
    // Every start request's body ("1↑2025-5-1").
    QStringList starts() const;
    int failuresAnswered() const;

private:
    struct State;
    FakeService &m_fake;
    std::shared_ptr<State> m_state;
};
