// The update service as the updater meets it, on the fake: "Lv/Lv_Soft.asp" answers code 1 (the
// program) and code 2 (the files) with its lists ("folder↑name↑time↓…→folders→speed cap", with
// the notice's two fields when a program is announced), the files are served under
// "Lv/ZAZIVErov/<folder>/<name>" and the manifest beside them, signed with the test's key.
#pragma once
#include "fakes/fakeservice.h"
#include "services/updatemanifest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class FakeUpdateService {
public:
    struct File {
        QString folder;
        QString name;            // as listed ("Sound|tick.wav", "x.dll.NU")
        QByteArray installed;    // the content once installed
        QDateTime time;
        // What is served, when it differs from the installed content (a ".ZIP" is compressed
        // from it when this is empty).
        QByteArray served;
        FakeFileSwitches switches;
        bool inManifest = true;
        qint64 manifestDownloadBytes = -1;   // -1: the served size
    };

    FakeUpdateService(FakeService &fake, const UpdateKeyPair &key);

    // The program check's list (code 1) and the file check's (code 2); a program list with
    // notice announces a new version (5 fields).
    void setProgramFiles(const QList<File> &files, const QString &notice = {});
    void setFiles(const QList<File> &files);
    // The list's folders field (unsigned), and the folders the signed manifest keeps (both "wx"
    // unless set).
    void setFolders(const QString &folders);
    void setManifestFolders(const QStringList &folders);
    void setSpeedCap(int cap);
    // The manifest's issue time (default: now), the key that signs it, a flipped byte in its
    // text, or a text served instead of it.
    void setManifestIssued(const QDateTime &issued);
    void setSigningKey(const UpdateKeyPair &key);
    void flipManifestByte(qsizetype at);
    // Serves the lists and files as set now: call after the setters.
    void publish();
    // The bodies the updater posted, in order.
    QList<FakeService::Request> checks() const;

private:
    struct State;
    FakeService &m_fake;
    std::shared_ptr<State> m_state;
};
