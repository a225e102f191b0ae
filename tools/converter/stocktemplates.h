// The program folder's card, certificate and chapter templates, all of our own making: the
// hand-timing cards, password cards and the publishing QR sheet of DAT, the stock chapters of
// the order book, the user's starting chapter files, card templates and result certificates.
#pragma once
#include <QList>
#include <QString>
#include <utility>

class ZipParts;

struct StockTemplate {
    QString path;   // relative to the program folder
    int pages = 1;  // pages of the template itself, as an office program lays it out
};

// Every template with its package; dataDir is the master's reference data (for the grade
// standards). False with the reason when the data cannot be read.
bool stockTemplates(const QString &dataDir, QList<std::pair<StockTemplate, ZipParts>> *out, QString *error);

// Writes them all under appDir.
bool writeStockTemplates(const QString &appDir, const QString &dataDir, QString *error);
