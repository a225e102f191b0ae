/*
 * Splits a Name into its three texts at the bars and joins them again, so that one field can
 * change while m is written back as it was read.
 */
#include "setup/bibrow.h"

#include <QStringList>

BibRowName BibRowName::parse(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('|'));
    BibRowName row;
    row.m = parts.value(0);
    row.x = parts.value(1);
    row.k = parts.value(2);
    return row;
}

QString BibRowName::name() const
{
    return m + QLatin1Char('|') + x + QLatin1Char('|') + k;
}

SpecialRecruitMode BibRowName::mode() const
{
    // Blanks around the digit do not count here, but name() writes k back with them.
    const QString kept = k.trimmed();
    if (kept == QLatin1String("0"))
        return SpecialRecruitMode::OneRoundNoMedalTable;
    if (kept == QLatin1String("1"))
        return SpecialRecruitMode::OneRoundMedalTable;
    return SpecialRecruitMode::AsOrdinary;
}

BibRowName BibRowName::withMode(SpecialRecruitMode mode) const
{
    BibRowName row = *this;
    row.x = QStringLiteral("0");
    row.k = QString::number(int(mode));
    return row;
}
