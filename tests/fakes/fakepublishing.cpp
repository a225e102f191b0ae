/*
 * Answers a meet's start request, its table uploads and its cloud login query, with outcomes the
 * test sets beforehand and records it reads afterwards. Three handlers on the fake share one state
 * by shared_ptr and run on the server's threads, so handlers, setters and readers lock its mutex.
 * The guide bypasses that state and goes into the fake's own files.
 */
#include "fakes/fakepublishing.h"

#include "fakes/fakeclients.h"
#include "services/basicupload.h"

#include <mutex>

struct FakePublishingSite::State {
    mutable std::mutex mutex;
    int startCode = 1;
    QString startText = QStringLiteral("NoSSG");
    // Step number to the failures still to be answered.
    QMap<int, int> failures;
    QMap<int, QString> answers;
    QString cloud = QStringLiteral("NoAuth");
    QList<Upload> uploads;
    QStringList starts;
    int failed = 0;

    static FakeService::Reply answer(int code, const QString &text)
    {
        return fakeAnswer(QString::number(code) + QStringLiteral("<br>") + text);
    }

    FakeService::Reply start(const FakeService::Request &request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (request.code != 1)
            return answer(99, QStringLiteral("未知的请求"));
        // Kept only for code 1; a refused request leaves no trace in starts().
        starts << postedText(request);
        return answer(startCode, startText);
    }

    FakeService::Reply table(const FakeService::Request &request)
    {
        // user↑password↑web code↑table↓columns↓step[↓date]
        const QString upa = request.credential.section(QStringLiteral("↑"), 3);
        // For the upa "T↓a↓7↓2025-5-1" value(2) is "7", so the step is 7. A missing or non-numeric
        // field gives step 0.
        const int step = upa.split(QStringLiteral("↓")).value(2).toInt();
        std::lock_guard<std::mutex> lock(mutex);
        // With two failures set, a step answers code 90 twice and is accepted the third time. A
        // failed upload is counted in failed but not added to uploads.
        if (failures.value(step) > 0) {
            --failures[step];
            ++failed;
            return answer(90, QStringLiteral("写入失败"));
        }
        uploads << Upload{step, upa, postedText(request)};
        // The step's own text changes only what follows the code, which stays 1.
        return answer(1, answers.value(step, QStringLiteral("OK")));
    }

    FakeService::Reply cloudLogins(const FakeService::Request &request)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (request.code != 3)
            return answer(99, QStringLiteral("未知的请求"));
        return answer(3, cloud);
    }
};

FakePublishingSite::FakePublishingSite(FakeService &fake) : m_fake(fake), m_state(std::make_shared<State>())
{
    const std::shared_ptr<State> state = m_state;
    fake.script(QStringLiteral("s/App_Auth.asp"), [state](const FakeService::Request &r) { return state->start(r); });
    fake.script(QStringLiteral("s/App_UpDBTable.asp"), [state](const FakeService::Request &r) { return state->table(r); });
    fake.script(QStringLiteral("s/Cloud_Auth.asp"), [state](const FakeService::Request &r) { return state->cloudLogins(r); });
}

void FakePublishingSite::setStartAnswer(int code, const QString &text)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->startCode = code;
    m_state->startText = text;
}

void FakePublishingSite::failStep(int step, int times)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // Replaces the failures still open for the step; it does not add to them.
    m_state->failures[step] = times;
}

void FakePublishingSite::setStepAnswer(int step, const QString &text)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->answers[step] = text;
}

void FakePublishingSite::setCloudLogins(const QString &reply)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->cloud = reply;
}

void FakePublishingSite::setGuide(const QByteArray &content, FakeService::FileSwitches switches)
{
    // The fake guards its files with its own lock, so none is taken here. The FakeService is held
    // by reference and must outlive this object.
    m_fake.addFile(PublishingGuideUrl, content, switches);
}

QList<FakePublishingSite::Upload> FakePublishingSite::uploads() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->uploads;
}

QStringList FakePublishingSite::starts() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->starts;
}

int FakePublishingSite::failuresAnswered() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->failed;
}
