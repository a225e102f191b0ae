/*
 * Hands out queued heats to a polling client and keeps the pages it uploads. The constructor
 * installs two handlers on the fake; each holds the state by shared_ptr, so the state stays alive
 * while the handlers are installed. They run on the server's threads while the test calls the
 * setters and readers, so both sides take the state's mutex.
 */
#include "fakes/fakecloudresults.h"

#include "fakes/fakeclients.h"

#include <QStringList>
#include <mutex>

struct FakeCloudResults::State {
    mutable std::mutex mutex;
    QStringList entered;
    int markerNo = 0;
    bool resetNext = false;
    std::optional<int> uploadAnswer;
    bool wrongEcho = false;
    QList<Page> pages;

    // Empty before the first answer, so a code 2 request with an empty body matches then.
    QString currentMarker() const { return markerNo == 0 ? QString() : QStringLiteral("m%1").arg(markerNo); }

    FakeService::Reply results(const FakeService::Request &request)
    {
        const QString body = postedText(request);
        std::lock_guard<std::mutex> lock(mutex);
        // With markerNo 3 only "m3" continues the chain; "m2" is sent back to the start. The
        // queued heats stay, so the next accepted request still gets them.
        if (request.code == 2 && (resetNext || body != currentMarker())) {
            resetNext = false;
            return fakeAnswer(QStringLiteral("2<br>END"));
        }
        if (request.code != 1 && request.code != 2)
            return fakeAnswer(QStringLiteral("0<br>未知请求"));
        // The number stands still here, so the client's marker remains valid.
        if (entered.isEmpty())
            return fakeAnswer(QStringLiteral("1<br>") + currentMarker() + QStringLiteral("→END"));
        // Heats A and B as the first answer give "1<br>m1→A→B→END". Clearing the queue hands out
        // each entry once.
        ++markerNo;
        const QString text = currentMarker() + QStringLiteral("→") + entered.join(QStringLiteral("→")) + QStringLiteral("→END");
        entered.clear();
        return fakeAnswer(QStringLiteral("1<br>") + text);
    }

    FakeService::Reply upload(const FakeService::Request &request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const QStringList credential = request.credential.split(QStringLiteral("↑"));
        // The first three credential fields are dropped and the rest joined again, so an arrow
        // inside the upa survives.
        pages.append({int(request.code), credential.mid(3).join(QStringLiteral("↑")), request.body});
        int code = uploadAnswer ? *uploadAnswer : int(request.code);
        // This wins over a code set with answerUploadsWith.
        if (wrongEcho)
            code = request.code == 30000 ? 10000 : int(request.code) + 1;
        return fakeAnswer(QString::number(code) + QStringLiteral("<br>OK"));
    }
};

FakeCloudResults::FakeCloudResults(FakeService &fake) : m_state(std::make_shared<State>())
{
    const std::shared_ptr<State> state = m_state;
    fake.script(QStringLiteral("s/bpDnResult.asp"), [state](const FakeService::Request &r) { return state->results(r); });
    fake.script(QStringLiteral("s/ZF_UpFile.asp"), [state](const FakeService::Request &r) { return state->upload(r); });
}

void FakeCloudResults::enter(const QString &heat)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->entered.append(heat);
}

void FakeCloudResults::reset()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->resetNext = true;
}

QString FakeCloudResults::marker() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->currentMarker();
}

void FakeCloudResults::answerUploadsWith(std::optional<int> code)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->uploadAnswer = code;
}

void FakeCloudResults::echoWrongly()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->wrongEcho = true;
}

QList<FakeCloudResults::Page> FakeCloudResults::pages() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->pages;
}
