/*
 * Turns a test's description of an update into what a client can fetch: the files, a signed
 * manifest and the two lists of the check script. The setters only fill the setup; nothing of it
 * is served until publish() builds everything from it, so a later change needs another publish().
 * The check handler runs on the fake's thread and reads just the two finished lists, under the
 * mutex.
 */
#include "fakes/fakeupdateservice.h"

#include "core/compress.h"
#include "services/updaterules.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <mutex>


namespace {

QByteArray servedBytes(const FakeUpdateService::File &file)
{
    // Bytes given as served win, even for a ".ZIP". Otherwise a name ending in ".ZIP", in
    // capitals, is deflated from the installed bytes, and other files go out as installed.
    if (!file.served.isEmpty() || !file.name.endsWith(QStringLiteral(".ZIP")))
        return file.served.isEmpty() ? file.installed : file.served;
    QBuffer in;
    in.setData(file.installed);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    deflateStream(in, out, 6);
    return out.data();
}

} // namespace

struct FakeUpdateServiceSetup {
    QList<FakeUpdateService::File> program;
    QString notice;
    QList<FakeUpdateService::File> files;
    QString folders = QStringLiteral("wx");
    QStringList manifestFolders{QStringLiteral("wx")};
    int cap = 0;
    QDateTime issued = QDateTime::currentDateTime();
    UpdateKeyPair key;
    // Position in the signed manifest, negative for none; it stays set for later publishes.
    qsizetype flip = -1;
};

struct FakeUpdateService::State {
    std::mutex mutex;
    QString programList;   // the text of each reply, "" for an empty list
    QString fileList;
    FakeUpdateServiceSetup setup;   // used on the test's thread only
};

namespace {

QString fakeUpdateList(const QList<FakeUpdateService::File> &files, const FakeUpdateServiceSetup &setup, bool withNotice)
{
    // One file "A.ZIP" in "wx" with cap 0 and notice "hi" gives "wx↑A.ZIP↑<time>↓→wx→0→→hi"; the
    // double arrow leaves an empty field before the notice. Without files the text starts at the
    // first "→".
    QString text;
    for (const FakeUpdateService::File &file : files)
        text += file.folder + QStringLiteral("↑") + file.name + QStringLiteral("↑") + updateTimeText(file.time) + QStringLiteral("↓");
    text += QStringLiteral("→") + setup.folders + QStringLiteral("→") + QString::number(setup.cap);
    if (withNotice)
        text += QStringLiteral("→→") + setup.notice;
    return text;
}

} // namespace

FakeUpdateService::FakeUpdateService(FakeService &fake, const UpdateKeyPair &key)
    : m_fake(fake), m_state(std::make_shared<State>())
{
    m_state->setup.key = key;
    const std::shared_ptr<State> state = m_state;
    fake.script(UpdateCheckUrl, [state](const FakeService::Request &request) {
        std::lock_guard<std::mutex> lock(state->mutex);
        FakeService::Reply reply;
        // Any code other than 1 gets the file list. Before the first publish() both lists are
        // empty.
        const QString list = request.code == 1 ? state->programList : state->fileList;
        reply.text = QString::number(request.code) + QStringLiteral("<br>") + list;
        return reply;
    });
}

void FakeUpdateService::setProgramFiles(const QList<File> &files, const QString &notice)
{
    auto &setup = m_state->setup;
    setup.program = files;
    setup.notice = notice;
}

void FakeUpdateService::setFiles(const QList<File> &files) { m_state->setup.files = files; }
void FakeUpdateService::setFolders(const QString &folders) { m_state->setup.folders = folders; }
void FakeUpdateService::setManifestFolders(const QStringList &folders) { m_state->setup.manifestFolders = folders; }
void FakeUpdateService::setSpeedCap(int cap) { m_state->setup.cap = cap; }
void FakeUpdateService::setManifestIssued(const QDateTime &issued) { m_state->setup.issued = issued; }
void FakeUpdateService::setSigningKey(const UpdateKeyPair &key) { m_state->setup.key = key; }
void FakeUpdateService::flipManifestByte(qsizetype at) { m_state->setup.flip = at; }

void FakeUpdateService::publish()
{
    const FakeUpdateServiceSetup &setup = m_state->setup;
    UpdateManifest manifest;
    manifest.issued = setup.issued;
    manifest.folders = setup.manifestFolders;
    for (const QList<File> *list : {&setup.program, &setup.files}) {
        for (const File &file : *list) {
            const QByteArray served = servedBytes(file);
            QString path = file.name;
            // Only the address gets slashes: "a|b.ZIP" is served under "a/b.ZIP", while lists and
            // manifest keep the "|".
            path.replace(QLatin1Char('|'), QLatin1Char('/'));
            m_fake.addFile(UpdateFilesUrl + file.folder + QLatin1Char('/') + path, served, file.switches);
            // Such a file is still served and listed, just not vouched for by the manifest.
            if (!file.inManifest)
                continue;
            UpdateManifestFile entry;
            entry.folder = file.folder;
            entry.name = file.name;
            // Zero counts as a given size; only a negative one means the real size.
            entry.downloadBytes = file.manifestDownloadBytes >= 0 ? file.manifestDownloadBytes : served.size();
            // Size and hash describe the installed bytes, so for a deflated file they hold after
            // unpacking, not for the download.
            entry.installedBytes = file.installed.size();
            entry.sha256 = QCryptographicHash::hash(file.installed, QCryptographicHash::Sha256);
            entry.time = file.time;
            manifest.files.append(entry);
        }
    }
    QByteArray text = signManifestBody(manifestBody(manifest), setup.key.privatePem);
    // Done after signing, since a change made before would simply be signed too. A position past
    // the end changes nothing.
    if (setup.flip >= 0 && setup.flip < text.size())
        text[setup.flip] = char(text[setup.flip] ^ 0x01);
    m_fake.addFile(UpdateManifestUrl, text);
    // Taken last, so files and manifest are in place before a check can name them, and both lists
    // change together.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // A notice alone still makes a list; only with neither files nor notice is the text empty. The
    // file list below has its folders and cap even without files.
    m_state->programList = setup.program.isEmpty() && setup.notice.isEmpty()
                             ? QString()
                             : fakeUpdateList(setup.program, setup, !setup.notice.isEmpty());
    m_state->fileList = fakeUpdateList(setup.files, setup, false);
}

QList<FakeService::Request> FakeUpdateService::checks() const
{
    return m_fake.log(UpdateCheckUrl);
}
