// The two award chapters of the results book, printed from what the sportsmanship window
// (frmFSJ, fairplayawards.h) keeps: the units and athletes given the sportsmanship award
// (体育道德风尚奖) and the best coaches (优秀教练员).
//
// Both are plain chapter writers like the order book's: they take the book's open writer, the
// meet and the book's paper code ("A4" gives columns of 2.75 cm, any other paper 2.48 cm), read
// everything they print before they write, and on a failed read write nothing and say why.
#pragma once
#include <QString>

class DataAccess;
class MarkupWriter;

// "体育道德风尚奖": the sub-heading "代表队" with each group's awarded units six to a row, then the
// sub-heading "运动员" with each group's awarded athletes, five to a row after their unit's name
// in bold. Both sub-headings stand even when nothing was awarded.
bool WriteFairPlayChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error = nullptr);

// "优秀教练员": each group's chosen coaches, five to a row after their unit's name in bold, in the
// order of the unit's coach list. Nothing at all when no coach was chosen.
bool WriteCoachChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error = nullptr);
