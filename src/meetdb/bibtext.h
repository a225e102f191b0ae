// How the boxes name an athlete's bib: as the meet prints it on the start lists, the order book
// and the bib cloths, so that the operator reads in a box the number the athlete wears.
#pragma once
#include <QString>
#include <optional>

class DataAccess;

// The bib-cloth digits of the meet (the Name of its "uHMWS" row: 0 when it prints no bibs, else
// 3 to 6); 0 when the row is missing. nullopt (and why) when the meet cannot be read.
std::optional<int> readBibClothDigits(DataAccess &da, QString *error = nullptr);

// A bib for a box: at the bib-cloth digits as every list prints it ("000086"), the plain number
// where the meet prints no bibs; "" for an athlete not numbered yet (ids from 1000000) and for a
// team (a negative id).
QString boxBib(qint64 athID, int bibClothDigits);
// An athlete as a box names him: "<name>（<bib>）", or the name alone when he has no bib.
QString boxAthlete(const QString &name, qint64 athID, int bibClothDigits);
