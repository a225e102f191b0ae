// The pieces of the service protocol that need no network: addresses, the key, the envelope,
// the per-machine settings.
#include "core/appcontext.h"
#include "support/utf8.h"
#include "online/servicekey.h"
#include "online/servicesettings.h"
#include "platform/settingsstore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char *scheme;
    const char *url;
    const char *address;
};

} // namespace

TEST(ServiceAddress, EveryHostWordUnderTheOneDomain)
{
    const AddressCase cases[] = {
        {"https", "s/User_Auth.asp", "https://s.svc.test/User_Auth.asp"},
        {"http", "s/uFiles/u1/DBFiles/p1", "http://s.svc.test/uFiles/u1/DBFiles/p1"},
        {"https", "Lv/Lv_Soft.asp", "https://Lv.svc.test/Lv_Soft.asp"},
        {"https", "bc/bc_Auth.asp", "https://bc.svc.test/bc_Auth.asp"},
        {"https", "bm/ABCD", "https://bm.svc.test/ABCD"},
        {"http", "app/ABCD", "http://app.svc.test/ABCD"},
        {"https", "r", "https://r.svc.test"},
        {"https", "www/LV", "https://www.svc.test/LV"},
    };
    for (const AddressCase &c : cases)
        EXPECT_EQ(ServiceAddress(u(c.scheme), u("svc.test"), u(c.url)), u(c.address)) << c.url;

    AppContext ctx;
    ctx.ServiceDomain = u("svc.test");
    // The context form takes its scheme from the context; none is set here, so the expected https
    // is the default.
    EXPECT_EQ(ServiceAddress(ctx, u("s/App_Auth.asp")), u("https://s.svc.test/App_Auth.asp"));
    ctx.ServiceDomain.clear();
    EXPECT_TRUE(ServiceAddress(ctx, u("s/App_Auth.asp")).isEmpty()) << "no domain set: no address to send to";
}

TEST(ServiceAddress, DomainAndSchemeComeFromTheSettingsFile)
{
    QTemporaryDir dir;
    struct SettingCase {
        const char *domain;
        const char *scheme;
        const char *wantDomain;
        const char *wantScheme;
    };
    // Each value is judged on its own: a refused domain becomes empty, which stops all requests,
    // while a refused scheme falls back to https. "a..test" is refused for its empty label, and
    // "HTTPS" must come out in lower case.
    const SettingCase cases[] = {
        {"svc.test", "http", "svc.test", "http"},
        {"", "", "", "https"},                                  // nothing set: no domain, https
        {"evil.test/x?y=", "ftp", "", "https"},                 // not a host name, not a web scheme
        {"a..test", "HTTPS", "", "https"},
    };
    // Numbers the settings files, so each case starts from a file without the values of the one
    // before.
    int n = 0;
    for (const SettingCase &c : cases) {
        SettingsStore store(dir.filePath(QStringLiteral("s%1.ini").arg(n++)));
        ASSERT_TRUE(store.SetRegValue(u("Online"), u("ServiceDomain"), u(c.domain)));
        ASSERT_TRUE(store.SetRegValue(u("Online"), u("ServiceScheme"), u(c.scheme)));
        AppContext ctx;
        loadServiceSettings(ctx, store);
        EXPECT_EQ(ctx.ServiceDomain, u(c.wantDomain)) << c.domain;
        EXPECT_EQ(ctx.ServiceScheme, u(c.wantScheme)) << c.scheme;
    }
}

TEST(ServiceKeyTest, ParseODataTakesExactlyOneBreak)
{
    struct ParseCase {
        const char *reply;
        int code;
        const char *text;   // nullptr: the invalid-reply text
    };
    // A valid reply needs both tags, exactly one <br> and a number other than 0 before it. Text
    // outside the tags is ignored, the text after the break may be empty, and a fractional code is
    // rounded, 6.6 to 7. Code 0 is kept for invalid replies, so a service sending 0 is treated as
    // one.
    const ParseCase cases[] = {
        {"<oData>7<br>OK</oData>", 7, "OK"},
        {"head<oData>12<br>两行\r\n文本</oData>tail", 12, "两行\r\n文本"},
        {"<oData>6.6<br>x</oData>", 7, "x"},
        {"<oData>3<br></oData>", 3, ""},
        {"<oData>7<br>a<br>b</oData>", 0, nullptr},
        {"<oData></oData>", 0, nullptr},
        {"<oData>0<br>x</oData>", 0, nullptr},
        {"<oData>x<br>y</oData>", 0, nullptr},
        {"7<br>OK", 0, nullptr},
        {"<oData>7<br>OK", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const ParseCase &c : cases) {
        const ServiceKey::ServiceReply reply = ServiceKey::ParseOData(u(c.reply));
        EXPECT_EQ(reply.code, c.code) << c.reply;
        // An invalid reply is handed on whole behind the fixed notice, so the user can still see
        // what arrived.
        const QString text = c.text ? u(c.text) : u("收到无效信息\r\n\r\n") + u(c.reply);
        EXPECT_EQ(reply.text, text) << c.reply;
    }
}

TEST(ServiceKeyTest, HexXorRoundTripsChineseText)
{
    // The last text starts with a character outside the basic plane. QString holds it as two
    // UTF-16 units, so it becomes eight hex digits and must survive being handled unit by unit.
    const QString texts[] = {u("张三↑密码123↑ABCD"), u("田径运动会↑↑"), u(""), u("𠀋 surrogate")};
    for (qint64 key : {1LL, 0x1FFFFLL, 0x7FFF1234LL, 65535LL}) {
        for (const QString &text : texts) {
            const QString hex = ServiceKey::HexXorEnc(text, key);
            EXPECT_EQ(hex.size(), text.size() * 4);
            EXPECT_EQ(hex, hex.toUpper());
            EXPECT_EQ(ServiceKey::HexXorDec(hex, key), text);
        }
    }
    // Only the low 16 bits of the key take part: 0x10001 acts as 1, and "A" is 0x0041, so 0x0041
    // xor 0x0001 gives 0040. A key whose low bits are 0 leaves the text as it is, as the next line
    // shows.
    EXPECT_EQ(ServiceKey::HexXorEnc(u("A"), 0x10001), u("0040"));
    EXPECT_EQ(ServiceKey::HexXorEnc(u("张"), 0), u("5F20"));
    // Decoding needs hex digits in groups of four; "12G4" has a wrong digit and "123" a wrong
    // length, and both give a null string.
    EXPECT_TRUE(ServiceKey::HexXorDec(u("12G4"), 1).isNull());
    EXPECT_TRUE(ServiceKey::HexXorDec(u("123"), 1).isNull());
}

TEST(ServiceKeyTest, TickWithLowBitsZeroIsDrawnAgain)
{
    // The low 16 bits of the first two ticks are zero and would leave the credential unchanged, so
    // each is dropped after one wait. The third is usable. A fourth draw would take from an empty
    // list, so the list also bounds the number of draws.
    QList<qint64> ticks = {0x30000, 0x70000, 0x70009};
    int waits = 0;
    const ServiceKey::RequestKey key = ServiceKey::makeRequestKey(
        [&ticks] { return ticks.takeFirst(); }, [&waits] { ++waits; }, 23, u("u↑p↑CODE"));
    EXPECT_EQ(key.t, 0x70009);
    EXPECT_EQ(waits, 2);
    // ContentPar is the base less the low 16 bits of the tick: 0x70009 leaves 9.
    EXPECT_EQ(key.contentPar, QString::number(ServiceKey::ContentParBase - 9));

    // Decodes from the strings as they travel in a request, the way the receiving side has to.
    const auto decoded = ServiceKey::decodeRequestKey(QString::number(key.t), QString::number(key.c), key.pu,
                                                      key.contentPar);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->code, 23);
    EXPECT_EQ(decoded->credential, u("u↑p↑CODE"));
    // A ContentPar that does not match r gives nothing back.
    EXPECT_FALSE(ServiceKey::decodeRequestKey(QString::number(key.t), QString::number(key.c), key.pu,
                                              QString::number(ServiceKey::ContentParBase - 8)));
}
