// Qt's own dialogs and buttons speak Chinese once the translations are loaded.
#include "platform/qttranslations.h"
#include "platform/ui/datefield.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

TEST(QtTranslations, QtsOwnDialogsAndButtonsSpeakChinese)
{
    QTranslator *translator = installQtChineseTranslations(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qt6-translations-l10n is not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));
    EXPECT_NE(QCoreApplication::translate("QPrintDialog", "&Options >>"), QStringLiteral("&Options >>"));
    // The other tests of this program see Qt's texts as they were.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

TEST(QtTranslations, TheDateFieldsCalendarNamesItsDaysInChinese)
{
    const QLocale before;
    useChineseLocale();
    DateField field;
    ASSERT_NE(field.calendarWidget(), nullptr);
    EXPECT_EQ(field.calendarWidget()->locale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(field.calendarWidget()->locale().standaloneMonthName(3), QStringLiteral("三月"));
    QLocale::setDefault(before);
}
