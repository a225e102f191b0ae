// The folder search control: a thin bar that grows while ScanFileInPath searches every local
// drive for folders holding files of given names. The search itself is FolderScan.
#pragma once
#include <QStringList>
#include <QWidget>

class ctlScanFile : public QWidget {
    Q_OBJECT
public:
    // roots: the folders to search; the program passes Drives().localRoots().
    explicit ctlScanFile(const QStringList &roots, QWidget *parent = nullptr);

    // FileMask: file names or wildcard patterns joined by "|". Returns "|" followed by each
    // folder found (ending in "/") and a "|"; a lone "|" when nothing is found.
    QString ScanFileInPath(const QString &FileMask);

    void setRoots(const QStringList &roots) { m_roots = roots; }
    QWidget *track() const { return m_picK; }
    QWidget *bar() const { return m_picPB; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showProgress(double share);

    QStringList m_roots;
    QWidget *m_picK;  // the track
    QWidget *m_picPB; // the bar inside it
};
