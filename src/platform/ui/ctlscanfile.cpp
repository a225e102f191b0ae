#include "platform/ui/ctlscanfile.h"

#include "platform/drives.h"

#include <QCoreApplication>
#include <QPalette>
#include <QResizeEvent>

namespace {

constexpr int kHeight = 255 / 15; // 255 twips at 15 twips to the pixel

} // namespace

ctlScanFile::ctlScanFile(const QStringList &roots, QWidget *parent)
    : QWidget(parent), m_roots(roots), m_picK(new QWidget(this)), m_picPB(new QWidget(m_picK))
{
    setFixedHeight(kHeight);
    m_picPB->setAutoFillBackground(true);
    QPalette palette = m_picPB->palette();
    palette.setColor(QPalette::Window, QColor(0xC0, 0xFF, 0xFF)); // light cyan
    m_picPB->setPalette(palette);
    m_picK->setGeometry(0, 0, width(), kHeight);
    m_picPB->setGeometry(0, 0, 0, kHeight);
}

void ctlScanFile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_picK->setGeometry(0, 0, event->size().width(), kHeight);
}

void ctlScanFile::showProgress(double share)
{
    // The track fills the control, also before the control was first shown.
    m_picK->setGeometry(0, 0, width(), kHeight);
    m_picPB->setGeometry(0, 0, int(share * width()), kHeight);
}

QString ctlScanFile::ScanFileInPath(const QString &FileMask)
{
    FolderScan scan(m_roots);
    scan.setProgress([this](double share) { showProgress(share); });
    // The search of a whole disk takes minutes; the window stays responsive meanwhile.
    scan.setPump([] { QCoreApplication::processEvents(); });
    return FolderScan::folderListText(scan.scan(FileMask));
}
