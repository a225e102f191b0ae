// The meet's basic tables copied to the publishing service, which publishes results for phones
// and serves the cloud referees' terminals. One start request (which may hand back the heat
// states already published), then ten uploads, one table each, in a fixed order; a failed
// upload waits and is sent again, the operator is asked after four failures of one table in a
// row, and the upload ends after ten failures in all. At the end the QR poster of the
// publishing address is written.
//
// The texts are plain builders over the meet (rows of quoted and plain fields, each row ended by
// ")↓"); BasicUpload runs the requests over the window's client and tells the window what to
// show through its hooks.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class DataAccess;
class DocBridge;
class ZEVxmlHttp;
struct AppContext;

// The status position a result row without a result is published with: the trimmed remark NM,
// DQ, DNF, DNS, DNC, CL or "" gives the code 3 to 9, anything else 10; code × 100000 + sgID ×
// 1000 + LO. These codes are the publishing service's own: the meet's rows keep result entry's.
int UploadStatusPos(const QString &remark, int sgID, int LO);

// One table of the upload: its name and remote columns, the query that reads its rows, which of
// the query's fields are quoted (texts, memos and dates) and how long the service may take.
struct BasicUploadStep {
    QString table;
    QString columns;       // the remote names, joined by ","
    QString sql;           // "" for the first step: its one row comes from the settings
    QList<bool> quoted;    // per field of sql
    int timeoutMs = 180000;
};
inline constexpr int kBasicUploadSteps = 10;
const QList<BasicUploadStep> &basicUploadSteps();

// The upa of a step: table↓columns↓step, and for tb_Award ↓ the design date (awardDate).
QString basicUploadUpa(int step, const QString &awardDate = QString());
// The date the tb_Award step sends: the AwardDate row when it is a date, else "2008-8-8".
QString basicUploadAwardDate(DataAccess &da);

// Row text: the fields joined by ",", a quoted field in single quotes with every "'" taken out,
// a null as nothing (a quoted null as ''), every row ended by ")↓".
QString upStringRow(const QVariantList &fields, const QList<bool> &quoted);
// A result row (the tb_result step's fields) without a result gets its status position in pos
// and mpos; the meet's row is left as it is.
void MarkBlankResults(QVariantList &resultRow);
// The rows of a step as the service takes them; nullopt (and why) when the meet cannot be read.
std::optional<QString> RsToUpString(const AppContext &ctx, DataAccess &da, int step, QString *error = nullptr);

// A heat state the service has published: which heat, and its state and the time it was set.
struct PublishedHeat {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    int sgID = 0;
    int isCJ = 0;
    QString cTime;
    bool operator==(const PublishedHeat &) const = default;
};
// The records "gID↑eventID↑roundID↑sgID↑isCJ↑cTime↓…" of the start request's answer (the piece
// after the last "↓" ignored). nullopt when any record is not whole numbers where they belong
// or its time is too long for the column: then no record is taken.
std::optional<QList<PublishedHeat>> parsePublishedHeats(const QString &reply);
// Gives each heat its published state and time, in one batch. False (and why) when it failed.
bool applyPublishedHeats(DataAccess &da, const QList<PublishedHeat> &heats, QString *error = nullptr);

// A relay leg-order password: six digits from 123457 to 998856, from the system's generator.
QString randomRelayPassword();
// Every team without a relay password gets one (next gives them; empty: randomRelayPassword),
// in one batch; a team that has one keeps it. False (and why) when it failed.
bool fillRelayPasswords(DataAccess &da, const std::function<QString()> &next = {}, QString *error = nullptr);

// The certificate designs the service offers in its answer to an upload: "AwardDate↑<local
// date>↑<service date>↓awID↑Name↑Val↓…" with more than six pieces.
struct AwardOffer {
    QString localDate;
    QString serviceDate;
    QList<QStringList> rows;   // the pieces of three fields with a whole-number awID
};
std::optional<AwardOffer> parseAwardOffer(const QString &reply);
// The question asked (twice) before the designs are replaced.
QString awardOfferQuestion(const AwardOffer &offer);
// Replaces tb_Award with the offer's rows in one batch. Without rows nothing changes. False (and
// why) when it failed; the designs are then as they were.
bool replaceAwardDesigns(DataAccess &da, const AwardOffer &offer, QString *error = nullptr);

// The publishing address of the meet (host word app, the web code as path); "" without a domain.
QString publishingAddress(const AppContext &ctx);
// Where the window keeps its files, the guide and the poster: AppPath/微信发布.
QString publishingFolder(const AppContext &ctx);
inline const QString PublishingGuideName = QStringLiteral("1—信息及时发布使用说明.docx");
inline const QString PublishingPosterName = QStringLiteral("2—微信二维码(张贴用)及网址.docx");
// The guide's address on the update host, and what its download may take.
inline const QString PublishingGuideUrl = QStringLiteral("lv/ZAZIVErov/wx/微信发布/") + PublishingGuideName;
inline constexpr int kPublishingGuideTimeoutMs = 60000;
inline constexpr qint64 kPublishingGuideMaxBytes = 20LL << 20;
inline constexpr int kPublishingGuideTotalMs = 180000;

// The QR poster of the publishing address (W005 template) written to the publishing folder and
// opened; false when the target could not be readied or writing or converting failed.
bool MakeWxQRDocs(AppContext &ctx, DocBridge &bridge, const QString &meetName, QString *error = nullptr);

// Whether the published heat states are kept by default: the meet's first day has passed.
bool keepPublishedByDefault(DataAccess &da, const QDate &today);

// The failures of an upload: each failure counts in all and in a row for its step.
class UploadRetries {
public:
    enum Next { Retry, Ask, GiveUp };
    // A failure of step: GiveUp after more than nine in all, Ask at the fourth in a row of one
    // step, else Retry.
    Next failed(int step);
    // Yes to the question: the step counts again from its last failure as the first.
    void carryOn() { m_inRow = 1; }
    void succeeded() { m_inRow = 0; }
    int total() const { return m_total; }
    int inRow() const { return m_inRow; }

private:
    int m_total = 0;
    int m_step = -1;
    int m_inRow = 0;
};

// What the upload tells the window and asks of it.
struct BasicUploadHooks {
    std::function<void(int value, const QString &caption)> progress;
    // The window's controls off (and the hourglass) while the upload runs, on when it stops.
    std::function<void(bool busy)> busy;
    // Waits before a retry while other work runs; false when the window went meanwhile.
    std::function<bool(int ms)> pause;
    // The upload ends for good: the window closes.
    std::function<void()> close;
    // The meet name the main window shows (the poster's heading).
    QString meetName;
    DocBridge *bridge = nullptr;
};

// The upload over the window's client.
class BasicUpload {
public:
    enum Outcome {
        NoSite,        // no web code
        NotPrepared,   // the meet's tables could not be readied, or the start request failed
        Stopped,       // the operator stopped, too many failures, or the window went
        Uploaded,      // every step went up (the poster may still have failed: posterWritten)
    };
    static constexpr int kRetryPauseMs = 9000;

    BasicUpload(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, BasicUploadHooks hooks);

    // The whole upload ("基础数据上传"); keepPublished: chkSG.
    Outcome run(bool keepPublished);
    // The ten steps alone (after the start request).
    Outcome UpDBTables();
    bool posterWritten() const { return m_posterWritten; }
    const UploadRetries &retries() const { return m_retries; }

private:
    void progress(int value, const QString &caption);
    void busy(bool on);
    void ShowUpError(const QString &titlePrefix, int code, const QString &msg);
    bool startRequest(bool keepPublished);
    void offerAwardDesigns(const QString &reply);

    AppContext &m_ctx;
    DataAccess &m_da;
    ZEVxmlHttp &m_http;
    BasicUploadHooks m_hooks;
    UploadRetries m_retries;
    bool m_posterWritten = false;
};
