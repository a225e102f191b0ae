/*
 * Keeps one table of sites by account, which requests and tests read and change alike. The
 * constructor hangs handlers on the fake service; the two sign-up scripts find the account in the
 * request's credential and read or edit its site, while the setters and site() work on the same
 * state from the test's side. A site's teams stay in their wire form, so a change splits the text
 * into records, edits one and joins them again. Tables of a web code stand apart: setTable gives
 * each address a handler with its own copy of the bytes.
 */
#include "fakes/fakesignupsite.h"

#include "fakes/fakeclients.h"

#include <QHash>
#include <QUrl>
#include <QUrlQuery>
#include <mutex>
#include <optional>

// Shared with the handlers, which run on the fake's thread, so its fields are touched only with
// the mutex held. The mutex is not recursive: changeTeams runs under the lock of auth and must not
// take it again.
struct FakeSignupSite::State {
    mutable std::mutex mutex;
    QHash<QString, Site> sites;
    QString nextWebCode = QStringLiteral("WB01");
    // Stands still until setNow, so the minutes of code 2 and the registration time of code 6 do
    // not depend on when a test runs.
    QDateTime now = QDateTime(QDate(2025, 4, 1), QTime(9, 0));
    QHash<qint64, QByteArray> scriptTables;

    static FakeService::Reply table(const std::optional<QByteArray> &xml)
    {
        FakeService::Reply reply;
        reply.contentType = "text/xml";
        // An empty table counts as none, so storing empty bytes also leads to a 404.
        if (!xml || xml->isEmpty()) {
            reply.status = 404;
            reply.text = QStringLiteral("not found");
            return reply;
        }
        reply.bytes = *xml;
        return reply;
    }

    static FakeService::Reply answer(int code, const QString &text)
    {
        return fakeAnswer(QString::number(code) + QStringLiteral("<br>") + text);
    }
    static FakeService::Reply noSite() { return answer(84, QStringLiteral("网络报名未创建")); }

    FakeService::Reply auth(const FakeService::Request &request)
    {
        const QStringList credential = request.credential.split(QStringLiteral("↑"));
        const QString account = credential.value(0);
        const QString body = postedText(request);
        std::lock_guard<std::mutex> lock(mutex);
        if (request.code == 1) {
            // Asked before sites[account] below, which inserts a missing account and would make
            // each one look known.
            const bool existed = sites.contains(account);
            Site &site = sites[account];
            // A site keeps its code when it is created again. nextWebCode does not advance by
            // itself: two new accounts whose requests carry no code share it unless setNextWebCode
            // comes between.
            if (site.webCode.isEmpty())
                site.webCode = credential.value(2).isEmpty() ? nextWebCode : credential.value(2);
            const QStringList fields = body.split(QStringLiteral("↑"));
            // Read before meetName is overwritten: a site made for "A" and now created for "B"
            // answers "A", a new one "B".
            const QString before = existed ? site.meetName : fields.value(0);
            site.meetName = fields.value(0);
            site.deadline = fields.value(2);
            site.created = fields;
            site.uploads.clear();
            return answer(1, site.webCode + QStringLiteral("→") + site.registered + QStringLiteral("→") + before);
        }
        if (request.code == 2) {
            // The check comes first because sites[account] would create the site that is being
            // denied.
            if (!sites.contains(account))
                return noSite();
            const QDate date = QDate::fromString(body, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                return answer(85, QStringLiteral("日期不正确"));
            sites[account].deadline = body;
            // The deadline's day counts in full, so the end is the next midnight. At 2025-04-01
            // 09:00 a deadline of 2025-04-01 leaves 15 hours, 900 minutes; 2025-03-31 gives -540,
            // answered as 0 but stored all the same.
            const qint64 minutes = now.secsTo(QDateTime(date.addDays(1), QTime(0, 0))) / 60;
            return answer(2, QString::number(std::max<qint64>(minutes, 0)));
        }
        if (request.code == 3) {
            if (!sites.contains(account))
                return answer(83, QStringLiteral("未创建过网络报名系统"));
            return answer(3, sites[account].teams + QStringLiteral("→") + sites[account].deadline);
        }
        if (request.code == 5) {
            if (!sites.contains(account))
                return answer(83, QStringLiteral("未创建过网络报名系统"));
            const QStringList asked = body.split(QStringLiteral("↑"));
            // Empty parts stay in: "a↓b↓" splits into "a", "b" and "", and the join restores the
            // closing "↓". The size check below passes over the empty part. Names must match
            // exactly here, blanks included.
            QStringList records = sites[account].teams.split(QStringLiteral("↓"));
            for (QString &record : records) {
                QStringList fields = record.split(QStringLiteral("↑"));
                if (fields.size() > 2 && fields.at(0) == asked.value(0) && fields.at(1) == asked.value(1)) {
                    fields[2] = asked.value(2);
                    record = fields.join(QStringLiteral("↑"));
                    sites[account].teams = records.join(QStringLiteral("↓"));
                    return answer(5, QStringLiteral("5"));
                }
            }
            return answer(84, QStringLiteral("参赛队不存在"));
        }
        if (request.code == 6 || request.code == 4) {
            if (!sites.contains(account))
                return answer(83, QStringLiteral("未创建过网络报名系统"));
            return changeTeams(sites[account], int(request.code), body.split(QStringLiteral("↑")));
        }
        return answer(99, QStringLiteral("未知的请求"));
    }

    // Code 6 adds a record unless the site holds the team; code 4 removes it (84 when the
    // site does not hold it). Names are compared without blanks, as the site keeps them.
    FakeService::Reply changeTeams(Site &site, int code, const QStringList &asked)
    {
        const auto bare = [](QString text) { return text.remove(QLatin1Char(' ')); };
        // Without the empty part after the last "↓", records.size() is the number of teams, and
        // each write below adds the closing "↓" itself.
        QStringList records = site.teams.split(QStringLiteral("↓"), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QStringList fields = records[i].split(QStringLiteral("↑"));
            // Only the team name loses its blanks: "Red Team" and "RedTeam" are one team within a
            // group, while the group must match as it stands.
            if (fields.value(0) != asked.value(0) || bare(fields.value(1)) != bare(asked.value(1)))
                continue;
            if (code == 6)
                return answer(86, QStringLiteral("参赛队已存在"));
            records.removeAt(i);
            site.teams = records.isEmpty() ? QString() : records.join(QStringLiteral("↓")) + QStringLiteral("↓");
            return answer(4, QStringLiteral("4"));
        }
        if (code == 4)
            return answer(84, QStringLiteral("参赛队不存在"));
        // The last field, the id, is 100 plus the teams held before: 100 on an empty site, 102
        // when two are there.
        const QStringList added = {asked.value(0), asked.value(1), asked.value(2), QString(),
                                   now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QStringLiteral("0"), QString(),
                                   QString(), QString(), QString::number(100 + records.size())};
        // Appended to the text as it stands, so teams handed to setSite must end in "↓", or the
        // new group would run into the last record.
        site.teams += added.join(QStringLiteral("↑")) + QStringLiteral("↓");
        return answer(6, QStringLiteral("6"));
    }

    FakeService::Reply upFile(const FakeService::Request &request)
    {
        const QStringList credential = request.credential.split(QStringLiteral("↑"));
        std::lock_guard<std::mutex> lock(mutex);
        // Comes before the code check, so an unknown code without a site is answered 84, not 99.
        if (!sites.contains(credential.value(0)))
            return noSite();
        if (request.code != 1 && request.code != 2)
            return answer(99, QStringLiteral("未知的请求"));
        sites[credential.value(0)].uploads.append({int(request.code), credential.value(3), postedText(request)});
        return answer(int(request.code), QStringLiteral("OK"));
    }
};

FakeSignupSite::FakeSignupSite(FakeService &fake) : m_fake(fake), m_state(std::make_shared<State>())
{
    // The handlers hold the shared pointer instead of this, so the state lives as long as the fake
    // keeps them, even once this object is gone.
    const std::shared_ptr<State> state = m_state;
    fake.getScript(QStringLiteral("s/LoadXml.asp"), [state](const FakeService::Request &r) {
        // A missing or unreadable tID becomes 0 and is looked up like any other id.
        const qint64 id = QUrlQuery(QUrl(r.target)).queryItemValue(QStringLiteral("tID")).toLongLong();
        std::lock_guard<std::mutex> lock(state->mutex);
        return State::table(state->scriptTables.contains(id) ? std::optional<QByteArray>(state->scriptTables.value(id))
                                                             : std::nullopt);
    });
    fake.script(QStringLiteral("s/SignPro_Auth.asp"), [state](const FakeService::Request &r) { return state->auth(r); });
    fake.script(QStringLiteral("s/SignPro_UpFile.asp"), [state](const FakeService::Request &r) { return state->upFile(r); });
}

void FakeSignupSite::setSite(const QString &account, const Site &site)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->sites.insert(account, site);
}

std::optional<FakeSignupSite::Site> FakeSignupSite::site(const QString &account) const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->sites.contains(account))
        return std::nullopt;
    // A copy, so later requests do not change what the test holds.
    return m_state->sites.value(account);
}

void FakeSignupSite::setNextWebCode(const QString &code)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->nextWebCode = code;
}

void FakeSignupSite::setNow(const QDateTime &now)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->now = now;
}

void FakeSignupSite::setTable(const QString &webCode, const QString &key, const QByteArray &xml, bool broken)
{
    // Each call starts its own count, shared by the copies of its handler. It needs no lock, as
    // handlers run one request at a time.
    auto gets = std::make_shared<int>(0);
    m_fake.getScript(QStringLiteral("s/bmFiles/") + webCode + QStringLiteral("/Tables/") + key + QStringLiteral(".xml"),
                     [xml, broken, gets](const FakeService::Request &) {
                         const bool half = broken && (*gets)++ == 0;
                         return State::table(half ? xml.left(xml.size() / 2) : xml);
                     });
}

void FakeSignupSite::setScriptTable(qint64 teamId, const QByteArray &xml)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->scriptTables.insert(teamId, xml);
}
