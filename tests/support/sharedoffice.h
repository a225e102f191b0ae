// One office program for all the test processes of a test binary. Started headless, it costs
// some twenty seconds of CPU before it lays out a page, the same for one document as for ten,
// while handing it a document once it runs costs a fraction of a second. So the first render
// of a test binary starts a keeper (the test binary itself, in the keeper's role): the keeper
// starts LibreOffice with a profile of its own and a document held open (which keeps it
// running between conversions), and every render of any process of that binary hands its
// documents to it through LibreOffice's own command line, which passes them on to the running
// program and waits until it has written the PDF files. The keeper ends the program when told
// (the binary's last test, registered by the build) or when it was not used for a while, so
// that no office program outlives an interrupted run for long.
//
// The keeper's folder, in the system's temporary folder, is named after the test binary's
// path: one keeper per build of a binary, whichever process, ctest's or a developer's, asks.
#pragma once
#include <QProcessEnvironment>
#include <QString>

class QFile;

// A render's hold on the shared office: while it lives, the keeper neither starts nor stops
// the program. profileUrl() is the profile to hand LibreOffice's command line; empty when no
// shared office could be had (problem() says why; the caller then starts one of its own).
class SharedOfficeLease {
public:
    // soffice: LibreOffice's program; environment: the program's (its fonts).
    SharedOfficeLease(const QString &soffice, const QProcessEnvironment &environment);
    ~SharedOfficeLease();
    SharedOfficeLease(const SharedOfficeLease &) = delete;
    SharedOfficeLease &operator=(const SharedOfficeLease &) = delete;

    QString profileUrl() const { return m_profileUrl; }
    QString problem() const { return m_problem; }
    // The end of the shared program's own log (what it said of the documents it converted).
    QString officeLog() const;

private:
    QString m_folder;
    QString m_profileUrl;
    QString m_problem;
    int m_lockFd = -1;
};

// The keeper's role of a test binary's process (main() asks before anything else): the folder
// it keeps, or "" when this process runs tests.
QString requestedOfficeKeeper();
int runOfficeKeeper(const QString &folder);

// The binary's last test asks its keeper to end the program and waits until it has: true when
// this process was started for that.
bool officeStopRequested();
int stopOfficeKeeper();
