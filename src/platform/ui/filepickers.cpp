/*
 * Wraps Qt's file and folder dialogs, building the name filter and normalising the folder's
 * ending.
 */
#include "platform/ui/filepickers.h"

#include <QFileDialog>
#include <QStringList>

QString pickFileFilter(const QString &kind, const QString &pattern)
{
    QStringList patterns;
    // Forms that coincide are listed once: "*.docx" gives "*.docx *.DOCX", while "*.Docx" gives
    // all three.
    for (const QString &p : {pattern, pattern.toLower(), pattern.toUpper()})
        if (!patterns.contains(p))
            patterns.append(p);
    return kind + QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString PickFile(const QString &kind, const QString &pattern, const QString &initialFolder, QWidget *owner)
{
    return QFileDialog::getOpenFileName(owner, QStringLiteral("请选择") + kind, initialFolder,
                                        pickFileFilter(kind, pattern));
}

QString PickFolder(const QString &title, QWidget *owner)
{
    QString folder = QFileDialog::getExistingDirectory(owner, title);
    // A cancelled dialog must stay empty, not become "/"; the root folder already ends in a slash.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
