// The labels of an entry sheet's header and the titles of its row 5 up to "特长", where the
// blank workbook has them: what the template check looks for. For the tests, benchmarks and
// fuzz targets that make entry sheets of their own, in whatever form they write cells.
#pragma once
#include "entries/signworkbook.h"

#include <QString>
#include <QStringList>

// Calls put(row, column, text) for every label and title; birthTitle heads the birth column.
template <typename Put>
void putSignBookHeader(Put &&put, const QString &birthTitle = QStringLiteral("出生年月日"))
{
    put(1, 1, QStringLiteral("单位"));
    put(1, 8, QStringLiteral("备注"));
    put(2, 1, QStringLiteral("团长"));
    put(2, 8, QStringLiteral("队医"));
    put(3, 1, QStringLiteral("领队"));
    put(3, 8, QStringLiteral("电话"));
    put(4, 1, QStringLiteral("教练"));
    const QStringList titles = {QStringLiteral("组别"), QStringLiteral("序号"), QStringLiteral("姓名"), birthTitle,
                                QStringLiteral("注册号/学号"), QStringLiteral("测验"), QStringLiteral("特长")};
    for (int c = 0; c < titles.size(); ++c)
        put(SignBookTitleRow, c + 1, titles.at(c));
}
