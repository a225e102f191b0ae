/*
 * Loads Qt's own Chinese texts into the application and sets the default locale.
 */
#include "platform/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator *installQtChineseTranslations(QCoreApplication &app)
{
    // "qt_zh_CN" gathers the catalogues of every Qt module that has one.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // Otherwise the unused translator would stay with its parent until the application ends.
        delete translator;
        return nullptr;
    }
    return translator;
}

void useChineseLocale()
{
    // Reaches only QLocale objects default-constructed afterwards, so call it before building
    // windows.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}
