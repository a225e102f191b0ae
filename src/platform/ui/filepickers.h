// The program's file and folder pickers.
#pragma once
#include <QString>

class QWidget;

// Asks for an existing file. Title "请选择" + kind; one filter, kind + "(" + pattern + ")",
// matched without regard to case. The chosen path, or "" when cancelled.
QString PickFile(const QString &kind, const QString &pattern, const QString &initialFolder, QWidget *owner = nullptr);

// Asks for a folder. The chosen path ends in "/"; "" when cancelled.
QString PickFolder(const QString &title, QWidget *owner = nullptr);

// The filter text of PickFile: the pattern as given and its lower- and upper-case forms, since
// names on this system are told apart by case ("*.DOCX" finds "成绩.docx").
QString pickFileFilter(const QString &kind, const QString &pattern);
