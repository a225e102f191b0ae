// The starting certificate designs a new meet carries (tb_Award, the texts of the athlete's
// certificate "lb0" and of the unit's "lb1"), and the mending of the copies earlier programs
// left in meets: their sentence held the two characters "\r\n" where its lines break, and their
// frames were as tall as the type, so every text lost its lower part on the page. Likewise the
// starting athlete card's texts, whose title was a sample school's and ran into the photo.
#pragma once
#include <QList>
#include <QString>

class DataAccess;

// One text of a starting design: its row name and its value as an earlier program shipped it
// (line breaks as CR LF) and as it is now.
struct ShippedAwardText {
    QString name;
    QString shipped;
    QString current;
};
// In the order of the rows of a new meet: the unit's texts, then the athlete's.
const QList<ShippedAwardText> &shippedAwardTexts();

// Replaces, in every text row of tb_Award, a value that is exactly one an earlier program shipped
// (with real line breaks, or with the two characters "\r\n" in their place) by the current one.
// A text the operator changed in any way is left as it is. Safe to repeat; a failed statement is
// counted in RunSqlNu.
void mendShippedAwardTexts(DataAccess &da);

// The texts of the starting athlete card (tb_sys rows of Type "Card", Name "lb"), as earlier
// programs shipped them and as they are now: its title names the meet ("<运动会名>") in place of
// the sample "×××学校第×届田径运动会", and "运动员证" stands over the table, clear of the photo's
// frame.
const QList<ShippedAwardText> &shippedCardLabels();
// Replaces a card text row that is exactly as an earlier program shipped it by the current one;
// one the operator changed in any way stays. Safe to repeat; a failed statement is counted in
// RunSqlNu.
void mendShippedCardLabels(DataAccess &da);
