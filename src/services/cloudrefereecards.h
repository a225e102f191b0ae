// The cloud referees' logins as cards to hand out: one card per judging group with its login,
// password, group and validity, and a QR code of the cloud-referee site; six cards to a page
// (J006 template). The account's logins come from the service (Cloud_Auth code 3).
#pragma once
#include <QList>
#include <QString>

class DocBridge;
class MarkupWriter;
class ZEVxmlHttp;
struct AppContext;

struct CloudRefereeLogin {
    QString name;
    QString password;
    QString group;
    QString validUntil;   // "" when the login has no end
    bool operator==(const CloudRefereeLogin &) const = default;
};

// The records of the service's answer ("↓" between records, the piece after the last one
// ignored; fields by "↑": name, password, unused, group, validity).
QList<CloudRefereeLogin> parseCloudRefereeLogins(const QString &reply);
// The cloud-referee site's root address (host word r, no path); "" without a domain.
QString cloudRefereeAddress(const AppContext &ctx);
// The cards: one per login, then empty cards to fill the last page to six.
void writeCloudRefereeCards(MarkupWriter &out, const QString &meetName, const QString &webCode, const QString &address,
                            const QList<CloudRefereeLogin> &logins);
// Where the cards go: the export folder, "云裁判-<meet name>.DOCX".
QString cloudRefereeCardsTarget(const AppContext &ctx);

// "云裁判帐号密码表 导出": asks the service for the logins and writes the cards, with the boxes
// the operator sees. bridge converts the document.
enum class CloudCardsOutcome { Written, NoLogins, Failed, Released };
CloudCardsOutcome MakeCloudRefereeCards(AppContext &ctx, DocBridge &bridge, ZEVxmlHttp &http);
