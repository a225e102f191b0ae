// The bib numbering row (tb_sys Type 号码) keeps three fields in its Name, "m|x|k": m belongs
// to the records window, x is always stored as "0", and k says how special-recruit athletes
// are placed (SpecialRecruitMode). The regulations and records windows each change their own
// field and must keep the others as they found them, so both go through this one reader.
#pragma once
#include <QString>

// How special-recruit athletes are ranked, the k field.
enum class SpecialRecruitMode {
    OneRoundNoMedalTable = 0, // one round only; scored when not below the N-th ordinary athlete
    OneRoundMedalTable = 1,   // the same, and their places count in the teams' medal table
    AsOrdinary = 2,           // treated like ordinary athletes
};

struct BibRowName {
    QString m;
    QString x;
    QString k;

    // A Name with fewer than three fields is read with the missing ones empty.
    static BibRowName parse(const QString &name);
    QString name() const;

    // k read as a mode; anything else than "0" or "1" counts as ordinary.
    SpecialRecruitMode mode() const;
    // x becomes "0" and k the mode; m is kept.
    BibRowName withMode(SpecialRecruitMode mode) const;
};
