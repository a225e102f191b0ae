/*
 * Checks the filter text and the two pickers, which return only once their modal dialog has
 * closed. Each check therefore queues an answer first and then calls the picker; the answer runs
 * inside the open dialog, closes it and leaves the title and filters behind for the checks that
 * follow.
 */
#include "platform/ui/filepickers.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the next file dialog: selects path (or cancels when it is empty) and records the
// dialog's title and filters.
struct DialogAnswer {
    QString title;
    QStringList filters;

    void next(const QString &path)
    {
        // The zero timer fires only when an event loop runs, here the dialog's own, so next() has
        // to come before the picker call. The lambda holds this, so the DialogAnswer must outlive
        // the dialog.
        QTimer::singleShot(0, [this, path] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            // QFileDialog::accept() is protected; the cast reaches the public slot of QDialog, and
            // the virtual call still runs the file dialog's version.
            static_cast<QDialog *>(dialog)->accept();
        });
    }
};

} // namespace

TEST(FilePickers, FilterFindsNamesInEitherCase)
{
    EXPECT_EQ(pickFileFilter(QStringLiteral("Word/WPS 文档"), QStringLiteral("*.DOCX")),
              QStringLiteral("Word/WPS 文档(*.DOCX *.docx)"));
    EXPECT_EQ(pickFileFilter(QStringLiteral("图片文件"), QStringLiteral("*.jpg")), QStringLiteral("图片文件(*.jpg *.JPG)"));
}

TEST(FilePickers, PickFileAndPickFolderHandBackThePathOrNothing)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/照片.jpg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    DialogAnswer answer;
    answer.next(file);
    EXPECT_EQ(PickFile(QStringLiteral("图片文件"), QStringLiteral("*.jpg"), dir.path()), file);
    EXPECT_EQ(answer.title, QStringLiteral("请选择图片文件"));
    EXPECT_EQ(answer.filters, QStringList({QStringLiteral("图片文件(*.jpg *.JPG)")}));

    answer.next(QString());
    EXPECT_EQ(PickFile(QStringLiteral("图片文件"), QStringLiteral("*.jpg"), dir.path()), QString());

    answer.next(dir.path());
    EXPECT_EQ(PickFolder(QStringLiteral("选择同步目标")), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(answer.title, QStringLiteral("选择同步目标"));
}
