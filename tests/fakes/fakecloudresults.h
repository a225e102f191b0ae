// The service's side of cloud referees and of the published team totals, for the tests of the
// results polling and the team-total page. It answers through the fake's handlers:
//  - "s/bpDnResult.asp" code 1 (no marker yet) and code 2 (the marker last handed out): code 1
//    with a new marker and the heats entered since ("m<n>→heat→…→END"), or the same marker and
//    "END" alone when nothing was entered; code 2 with the marker of an earlier answer, or after
//    reset(), is answered "2<br>END" (the chain starts again).
//  - "s/ZF_UpFile.asp": each page is kept with its code and upa; the answer echoes the request's
//    code, or the code set with answerUploadsWith (a wrong echo, a refusal).
#pragma once
#include "fakes/fakeservice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class FakeCloudResults {
public:
    struct Page {
        int code = 0;
        QString upa;
        QByteArray bytes;
    };

    // Installs both handlers on the fake (replacing any answers of the two scripts).
    explicit FakeCloudResults(FakeService &fake);

    // A heat entered by a referee, as the service sends it ("gID↑eventID↑roundID↑sgID↑wind↓
    // LO↑place↑result↑remark↑Aff↓…"), handed out with the next answer.
    void enter(const QString &heat);
    // The next code 2 request is answered with a reset.
    void reset();
    // The marker last handed out ("" before the first).
    QString marker() const;

    // The code every upload is answered with; nullopt: the request's own (the default).
    void answerUploadsWith(std::optional<int> code);
    // Every upload is answered with another code of the same range than the one it carried.
    void echoWrongly();
    QList<Page> pages() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
