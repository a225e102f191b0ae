// The meet's record categories (tb_record), the standing record of every catalogue event in
// each category (tb_recordlist), the way breaking a record is scored (the first field of the
// 号码 settings row) and which categories each group may break (tb_GR). The records window
// and the groups window keep their rules and their SQL here; each change that touches
// several rows is one transaction.
#pragma once
#include "meetdb/standingschange.h"
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// The six levels, lowest first; a category's jbID is an index into it.
const QStringList &recordLevelNames();
// The headings of the name and code columns, as the refusals quote them.
inline const QString RecordNameHeading = QStringLiteral("纪录名称");
inline const QString RecordCodeHeading = QStringLiteral("代码 ");

struct RecordCategory {
    int reID = 0;
    QString name;
    QString code;
    QString addp;   // the bonus as shown ("" when none)
    QString fDate;  // "yyyy-mm-dd" or ""
    int jbID = 0;
};

// How a record break is scored: 0 doubles the place points; 1 adds the best bonus once, 2
// every bonus; 11 and 12 as 1 and 2 with team events adding twice the bonus.
struct RecordScoring {
    bool doublePoints = true;   // chkJLDF
    bool everyBreak = false;    // optJLJF(1), else optJLJF(0)
    bool teamTwice = false;     // chTJLDF

    static RecordScoring fromMode(int m);
    // The stored field read as a mode: anything else than 1, 2, 11 or 12 is 0.
    static int modeOf(const QString &field);
    int mode() const;
};

// A standing record row as the records grid lists it.
struct StandingRecord {
    int evID = 0;
    QString sex;
    QString TF;
    QString event;   // with the catalogue remark in brackets when there is one
    QString RF;
    QString result;
    QString athletic;
    QString datetime;
    QString spot;
    QString cougam;
    QString remark;
};

// Fields of a standing record the grid edits.
enum class RecordField { Result, Holder, YearMonth, Spot, Meet, Remark };

class RecordStore {
public:
    // Longest texts of the fields.
    static constexpr int MaxNameLength = 16;
    static constexpr int MaxCodeLength = 4;
    static constexpr int MaxHolderLength = 26;
    static constexpr int MaxSpotLength = 12;
    static constexpr int MaxMeetLength = 18;
    static constexpr int MaxRemarkLength = 60;
    // The temporary key of a category while two swap places.
    static constexpr int SwapKey = 255;

    explicit RecordStore(DataAccess &da) : m_da(da) {}

    // ---- Categories ----
    // Reads the categories in reID order; a stored level outside 0..5 becomes 1 (written).
    bool load();
    const QList<RecordCategory> &categories() const { return m_categories; }
    const RecordCategory *category(int reID) const;
    int count() const { return int(m_categories.size()); }

    // A typed name or code as stored: forbidden characters and every blank removed; a code
    // in upper case.
    static QString cleanName(const QString &typed);
    static QString cleanCode(const QString &typed);
    // Why a typed name or code (already cleaned) cannot be stored on category reID (0: the
    // new row); "" when it can.
    QString nameRefusal(int reID, const QString &name) const;
    QString codeRefusal(int reID, const QString &code) const;
    // The parts of a typed date ("yyyy-mm-dd", blanks for unfilled places) as numbers make
    // no date and are not all 0.
    static bool isInvalidDate(const QString &typed);
    // The date as stored: "yyyy-mm-dd", or "" when the text is no date.
    static QString storedDate(const QString &typed);
    // The bonus as stored: "_" and blanks removed, read as a number.
    static double storedBonus(const QString &typed);

    // Adds a category named name as the last one: the first gets level 0, a later one the
    // level, bonus and date of the category before it.
    bool addCategory(const QString &name);
    bool setName(int reID, const QString &name);
    bool setCode(int reID, const QString &code);
    bool setBonus(int reID, double bonus);
    bool setDate(int reID, const QString &date);
    bool setLevel(int reID, int jbID);
    // Swaps category reID with reID + 1 (their records and group choices go with them).
    bool swapWithNext(int reID);
    // Deletes a category with its records, group choices and statistics; the later
    // categories move up one place.
    bool deleteCategory(int reID);
    // The first category without a code, 0 when every one has one.
    int firstWithoutCode() const;
    // On closing: the scoring mode into the 号码 row (none: the stored one stays) and the
    // categories renumbered by level, in their present order inside one level.
    bool close(std::optional<int> mode);

    // ---- Scoring mode ----
    std::optional<int> readMode();
    // The mode into the 号码 row, keeping its other fields.
    bool writeMode(int mode);
    // Closing with a mode that doubles the place points of record breakers where the stored one
    // did not, or the other way round, scores every round again: that change for result
    // entry's keeping of the standings (meetdb/standingschange.h), writing the mode alone;
    // nullopt when the mode keeps the points as they are. The store outlives the change.
    std::optional<StandingsChange> modeChange(int mode);

    // ---- Standing records ----
    // Adds the missing rows for the catalogue's events, then lists the category's records
    // in evID order.
    std::optional<QList<StandingRecord>> LoadRecordList(int reID);
    // Writes one field of a standing record; the value is already in its stored form.
    bool setRecordField(int reID, int evID, RecordField field, const QString &value);

    // Stored forms of the typed record fields.
    static QString storedResult(const QString &typed, const QString &RF);
    static QString storedHolder(const QString &typed);
    // "##年##月": true when the month part is above 12.
    static bool isInvalidMonth(const QString &typed);
    static QString storedYearMonth(const QString &typed);
    static QString storedText(const QString &typed, int maxLength);

    // ---- The groups' breakable categories ----
    // The reIDs the group may break.
    std::optional<QList<int>> groupCategories(int gID);
    // Results of the group that carry the category's record mark.
    std::optional<int> markedResults(int gID, int reID);
    // The group may break the category (a second tick adds nothing).
    bool allowCategory(int gID, int reID);
    // The group may no longer break it; with clearMarks its results lose the category's mark.
    bool disallowCategory(int gID, int reID, bool clearMarks);
    // The same, its results' marks cleared, as a change of the standings: while record breakers
    // score double, the holders' rounds of the group are scored again (what: the question's
    // words). The store outlives the change.
    StandingsChange disallowChange(int gID, int reID, const QString &what);

    QSqlError lastError() const { return m_error; }

private:
    bool fail();
    bool finishBatch(class SqlBatch &batch);
    bool setColumn(int reID, const QString &column, const QVariant &value);
    QString duplicateRefusal(int reID, const QString &heading, const QString &text, bool byName) const;

    DataAccess &m_da;
    QList<RecordCategory> m_categories;
    QSqlError m_error;
};
