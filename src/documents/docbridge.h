// The bridge to the document converter: it readies the target before a writer starts, runs
// the converter (our own program in the program folder, an outside process) on a finished
// markup file, renames its output to the target, opens or prints it, and words every failure.
//
// Messages go through BridgeMessages: in the program the hidden utility window's deferred
// message (frmABC), in tests a recorder. Opening, printing and the clean-up after a conversion
// come in through BridgeHooks.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

struct AppContext;

// String-table entries of the bridge.
enum BridgeMessage {
    MsgTargetReplaced = 9001, // the target exists and will be replaced: target
    MsgTargetHeld = 9002,     // the target cannot be replaced: target
    MsgConvertFailed = 9003,  // the conversion failed: target, cause, detail
    MsgConvertSlow = 9004,    // the conversion took long: kind, minutes text, seconds
};

// The text of a string-table entry of the bridge ("|" a line break, "$n$" parameter n); "" for
// entries that are not the bridge's.
QString bridgeMessageText(int entry);
// Kinds whose conversion reports its time when it took longer than 12 seconds.
bool reportsConversionTime(const QString &kind);
// The time text of message 9004: whole minutes followed by " 分 " ("" under a minute), seconds.
std::pair<QString, QString> conversionTimeText(qint64 seconds);

// How the bridge shows its messages.
class BridgeMessages {
public:
    virtual ~BridgeMessages() = default;
    // Shows entry with its "|"-separated parameters; with wait, returns after it was shown.
    virtual void show(int entry, const QString &params, bool wait) = 0;
};

struct BridgeHooks {
    // Opens a produced file with its associated program (OpenDocument); false when it could not.
    std::function<bool(const QString &path)> open;
    // Prints a produced file through an installed office program; false when none could.
    std::function<bool(const QString &path)> print;
    // Opens a web help page.
    std::function<bool(const QUrl &page)> openHelpPage;
    // After every run of the converter: the utility window's clean-up (tag "A(1)").
    std::function<void()> afterConversion;
    // Busy pointer on and off around the conversion.
    std::function<void(bool busy)> busy;
    // The clock (tests give their own).
    std::function<QDateTime()> now;
};

// What one run of the converter did.
struct ConverterRun {
    bool started = false;
    int exitCode = 0;  // the converter's exit code; -1 when it crashed
    QString reason;    // what it wrote on its error channel
};

// The name of the converter program in the program folder.
inline const QString ConverterFileName = QStringLiteral("meetdocconv");

// The converter of the program folder.
QString converterProgramPath(const AppContext &ctx);
// The start's check: "" when the converter is there and runs (without arguments it answers with
// its usage and exit code 2), else why not.
QString checkConverterProgram(const QString &program);

// Address of a help page of the program's web site (host word www under ServiceDomain).
QUrl webHelpPage(const AppContext &ctx, const QString &topic);

// Prints through an installed office program (soffice -p); false when none is installed.
bool printWithOfficeProgram(const QString &path);

// True when an office program holds the file: its lock file lies beside it.
bool heldByOfficeProgram(const QString &path);

class DocBridge {
public:
    DocBridge(AppContext &ctx, BridgeMessages &messages, BridgeHooks hooks = {});

    // The converter that runs: AppPath/meetdocconv unless set (tests).
    QString converterPath() const;
    void setConverterPath(const QString &path) { m_converter = path; }

    // 0 when the target may be written, -1 (message 9002 shown) when it is held or cannot be
    // deleted. With notify, an existing target is first announced (9001).
    int PrepDocFile(const QString &target, int notify);
    // Converts a closed markup file into the target (empty: kind + ".DOCX" in TempPath) with the
    // template (empty: AppPath/DAT/J000.DAT); action 1 opens the result, 2 prints it. -1 on
    // success, 0 on failure (message shown). The markup file is deleted in every case.
    int ConvertXmlDoc(const QString &kind, const QString &markup, QString target, QString templ, int action);
    // Runs the converter with its three arguments and waits until it ends.
    ConverterRun RunWait(const QStringList &args) const;
    // The box for a result that could not be opened or printed.
    void OpenFailMsg(const QString &path);

    // Set by the writers of long exports when they begin; read after a conversion.
    QDateTime ExportStart;

private:
    void failed(const QString &target, const QString &cause, const QString &detail);
    QDateTime now() const;

    AppContext &m_ctx;
    BridgeMessages &m_messages;
    BridgeHooks m_hooks;
    QString m_converter;
};
