// Settings rows of the meet: table tb_sys with the text columns Type, Name and vval.
// A row is found by Type and Name together, or by one of them where that alone is unique
// (Name "GameName", "dateS", "dateE"; Type "锁定前期", "号码"). Values are plain text; numbers
// and lists are text the reader parses. A reader that owns a row creates it with its default
// when it is missing (getOrCreate); rows owned by others are only read.
#pragma once
#include <QString>

class DataAccess;

// Which row: by Type and Name, by Name alone, by Type alone, or by either of them (the row
// whose Type or whose Name matches).
struct SysRowKey {
    QString Type;
    QString Name;
    bool byType = true;
    bool byName = true;
    bool eitherMatches = false;

    static SysRowKey of(const QString &type, const QString &name) { return {type, name, true, true}; }
    static SysRowKey byNameOnly(const QString &name) { return {QString(), name, false, true}; }
    static SysRowKey byTypeOnly(const QString &type) { return {type, QString(), true, false}; }
    static SysRowKey byTypeOrName(const QString &type, const QString &name) { return {type, name, true, true, true}; }
};

struct SysRow {
    QString Type;
    QString Name;
    QString vval;
};

class SettingsRows {
public:
    explicit SettingsRows(DataAccess &da) : m_da(da) {}

    enum class Outcome {
        Found,    // the row exists
        Created,  // it was missing and was created with the default
        Missing,  // it is missing (and was not created)
        Failed,   // tb_sys could not be read, or the row could not be created
    };
    struct Lookup {
        Outcome outcome = Outcome::Failed;
        SysRow row;       // the row; a missing or failed row holds the key and the default
        bool ok() const { return outcome == Outcome::Found || outcome == Outcome::Created; }
    };

    // The row, without creating it.
    Lookup find(const SysRowKey &key) const;
    // The row; a missing one is created with vval = def (Type and Name from the key).
    Lookup getOrCreate(const SysRowKey &key, const QString &def);

    // vval of the row, or def when the row is missing or tb_sys cannot be read.
    QString read(const SysRowKey &key, const QString &def = QString()) const;
    // vval of the row, created with def when missing.
    QString readOrCreate(const SysRowKey &key, const QString &def);
    // The number in vval (leading digits, as Val reads them), or def.
    double readNumber(const SysRowKey &key, double def) const;

    // Sets vval of the row; a missing row is created (Type and Name from the key). Runs
    // through RunSql: a failure is counted in RunSqlNu and gives false.
    bool write(const SysRowKey &key, const QString &vval);
    // Rewrites all three columns of the row found by key (for rows whose Name carries the
    // value, such as Type "号码"); a missing row is created.
    bool writeRow(const SysRowKey &key, const SysRow &row);
    // Sets vval of the rows found by key and creates none: a missing row is no failure.
    bool update(const SysRowKey &key, const QString &vval);

private:
    bool insertRow(const SysRow &row);

    DataAccess &m_da;
};
