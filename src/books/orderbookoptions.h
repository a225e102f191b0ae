// What the order-book window shows and changes beside the chapter list: the red summary line
// staff paste to the service desk, and the digits printed on the bib cloths.
#pragma once
#include <QString>
#include <optional>

class DataAccess;
struct AppContext;

// "帐号:<account> 代码:<web code> [含全能，][N个队，]M名运动员，单位最大队员数K": the teams and
// athletes counted are real athletes (athID above 0), K the most of them in one team row.
// nullopt when the meet cannot be read (why in *error).
std::optional<QString> orderBookSummary(const AppContext &ctx, DataAccess &da, QString *error = nullptr);

// The bib-cloth digits (0: the meet uses no numbers) into the program's BibClothDigits and the
// Name of the "uHMWS" row, as the numbering window keeps them; false (the row as it was, the
// program's value too) when the row cannot be written, with why in *error.
bool storeBookBibDigits(AppContext &ctx, DataAccess &da, int digits, QString *error = nullptr);
