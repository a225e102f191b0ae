// Qt's own texts (the standard dialogs and buttons: print, page set-up, file and message
// dialogs) in Chinese, from the translations the system installs with Qt.
#pragma once

class QCoreApplication;
class QTranslator;

// Loads Qt's Chinese translations into the application (which owns them); nullptr when they
// are not installed, and Qt's dialogs then speak English.
QTranslator *installQtChineseTranslations(QCoreApplication &app);

// The program's locale is Chinese (China) whatever the machine's: the calendar that drops down
// from a date field names its months and days in Chinese, as every other text of the program.
void useChineseLocale();
