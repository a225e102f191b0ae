// What the data service window reads and writes of the meet: its last day, the competition
// units with their weather, the unit chosen when the window opens, and the weather stored.
#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

class DataAccess;

// One competition unit as the data service lists it; TP and HM are texts as stored ("" when
// missing).
struct ServiceUnit {
    int gcID = 0;
    QString GameCell;
    QString gday;
    QString gCell;
    QString TP;
    QString HM;
    // The item string of the list: TP "\C" HM.
    QString weather() const { return TP + QStringLiteral("\\C") + HM; }
};

// The meet's last day ("yyyy-mm-dd") from the settings row dateE; "" when it reads as no date.
QString serviceGameEndDate(DataAccess &da);
// The units with gcID > 0 in gcID order; empty when the meet cannot be read.
QList<ServiceUnit> readServiceUnits(DataAccess &da);
// The index of the unit to preselect at now: today's "上午" before 13:00, "下午" from then on,
// else the first (-1 when there is none).
int chooseServiceUnit(const QList<ServiceUnit> &units, const QDateTime &now);
// Splits an item string at "\C" into TP and HM (a missing piece is "").
std::pair<QString, QString> splitUnitWeather(const QString &itemString);
// Stores the unit's temperature and humidity (bound); false when it could not be written.
bool storeUnitWeather(DataAccess &da, int gcID, const QString &TP, const QString &HM);
