// A meet that publishes online, pointed at the fake service: its account and web code, the
// clients a window makes reaching only the fake, and the texts a test scripts and reads back.
#pragma once
#include "core/appcontext.h"
#include "fakes/fakeservice.h"
#include "online/zevxmlhttp.h"

#include <functional>

// Sets the context's account and web code, adds the account to the fake and returns the maker
// of clients (one attempt each) that a window context takes.
inline std::function<ZEVxmlHttp *(QObject *)> fakeServiceClients(FakeService &fake, AppContext &ctx)
{
    fake.pointAt(ctx);
    ctx.OnlineUser = QStringLiteral("会员01");
    ctx.OnlinePwd = QStringLiteral("pw9");
    ctx.GameCode = QStringLiteral("ABCD");
    fake.addAccount(ctx.OnlineUser, ctx.OnlinePwd);
    return [&fake, &ctx](QObject *owner) {
        HttpClientSettings settings;
        settings.hostMap = fake.hostMap();
        settings.attempts = 1;
        return new ZEVxmlHttp(ctx, owner, settings);
    };
}

// A scripted answer with the text inside the service's envelope ("2<br>…").
inline FakeService::Reply fakeAnswer(const QString &text)
{
    FakeService::Reply reply;
    reply.text = text;
    return reply;
}

// The text a client posted (UTF-16LE).
inline QString postedText(const FakeService::Request &request)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(request.body.constData()), request.body.size() / 2);
}
