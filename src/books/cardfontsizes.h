// The font sizes the card design offers by their Chinese names (初号 42 pt … 小六 7 pt), largest
// first, and which entry a size in points shows as.
#pragma once
#include <QList>
#include <QString>

struct CardFontSize {
    QString name;
    double points = 0;
};

const QList<CardFontSize> &cardFontSizes();
// The first entry, from the top, whose points equal the size or lie nearer to it than the next
// entry's; the last entry when none does.
int cardFontSizeIndex(double points);
