// The meet's number pool (tb_HMDef): the digits (row −1), the lowest (0) and highest (1) number,
// and one row 2 per number marked missing. Pool numbering gives the listed athletes the pool's
// numbers from the lowest on (BibNumbering, MakePoolNumbers); the window frmHMDef keeps the
// pool through this store.
#pragma once
#include "entries/bibnumbers.h"

#include <QSqlError>
#include <QString>
#include <optional>

class DataAccess;

// The pool-size test's refusal: the box text when fewer numbers than athletes are usable.
QString bibPoolTooSmallText(int athletes, qint64 usable);
// Numbers of a pool, lowest to highest, less the missing ones inside it.
qint64 bibPoolUsable(qint64 lowest, qint64 highest, qint64 missingInside);

class BibPoolStore {
public:
    explicit BibPoolStore(DataAccess &da) : m_da(da) {}

    // The pool; rows that are missing are created first: digits, 1 and 9999.
    std::optional<BibPool> openPool(int digits);
    // Marks or unmarks one number as missing at once.
    bool setMissing(qint64 number, bool missing);
    // Digits, lowest and highest; every row above 2 goes.
    bool SavePool(int digits, qint64 lowest, qint64 highest);
    // Every pool row as text, in order, to see whether anything changed.
    QString snapshot();

    QSqlError lastError() const { return m_error; }

private:
    bool fail(const QSqlError &error);
    bool setRow(int hmID, qint64 value);

    DataAccess &m_da;
    QSqlError m_error;
};
