// The settings row BmLimit: the meet-wide switches of the entry form, a comma list of fields
// 0..6. Several windows write it, each only the fields it owns, keeping every other one:
//  0 birth column shown, 1 registration/student number column shown, 2 test entrants may be
//  entered (their column shown), 3 special-recruit athletes may be entered (their column
//  shown), 4 remark column shown — the entry form's option dialog owns 0..4, the regulations
//  own 2, 3 and 6; 5 set by the online sign-up creation; 6 the place a special-recruit athlete
//  must reach to score.
// A switch is on only when its field is exactly "1". A value of fewer than five fields (the
// row is created with five) is read with the missing ones taken from "1,1,1,0,0".
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

class DataAccess;
struct SysRowKey;

class BmLimit {
public:
    // The value a new meet gets.
    static const QString Default;
    enum Field { Birth = 0, RegNo = 1, TestEntrants = 2, SpecialRecruits = 3, Remark = 4, SignUpCreated = 5, SpecialPlace = 6 };
    // The switches the entry form's option dialog edits.
    static constexpr int SwitchCount = 5;

    BmLimit() : BmLimit(Default) {}
    // The value as stored; fields 0..4 that are missing take the default's.
    explicit BmLimit(const QString &value);

    QString field(int index) const { return m_fields.value(index); }
    bool isOn(int index) const { return field(index) == QLatin1String("1"); }
    // Sets a field, adding empty fields before it where the value is shorter.
    void setField(int index, const QString &value);
    void setOn(int index, bool on) { setField(index, on ? QStringLiteral("1") : QStringLiteral("0")); }
    // Lengthens the value to count fields (empty ones) without changing any.
    void padTo(int count);
    int fieldCount() const { return int(m_fields.size()); }
    // The fields joined by ",", as stored.
    QString value() const { return m_fields.join(QLatin1Char(',')); }

    // The row of the open meet: its value, or the default when it is missing or unreadable.
    static BmLimit read(DataAccess &da);
    // Writes the whole value (the row is created when missing); false when it failed (the
    // reason in da.lastError()).
    static bool write(DataAccess &da, const BmLimit &limit);

private:
    QStringList m_fields;
};

// The settings row BMLoad/LoadDate: when the units' entries were last brought into the meet,
// from the online sign-up or from returned workbooks ("yyyy-MM-dd hh:mm:ss"). The menu's
// sign-up deadline check reads it.
SysRowKey signUpImportKey();
// Stores the time of an import that brought entries in; false when it failed (the reason in
// da.lastError()).
bool storeSignUpImportTime(DataAccess &da, const QDateTime &when);
