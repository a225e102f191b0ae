/*
 * Holds the meet database's whole schema as data and answers questions about it. Small builders
 * turn literal listings into tables, relations, indexes and views; buildMeetSchema puts them
 * together and then adds an index for each relation whose child columns no key or index serves
 * yet. meetSchema builds this once, on first use, and hands out the same constant object from then
 * on. The lookups search its lists by name without regard to case, and the type and quoting
 * helpers translate between the engine's type words, SQLite's declared types and SQL text.
 */
#include "meetdb/schema.h"

#include <QRegularExpression>

namespace {

// Pairs an upper-case type word with its type. Several words may lead to one type: SHORT, SMALLINT
// and INTEGER2 all give SmallInt.
struct TypeWord {
    const char *word;
    JetType type;
};

// Every name the engine accepts for a type, as upgrade statements and old tables write them.
const TypeWord kTypeWords[] = {
    {"BYTE", JetType::Byte},         {"INTEGER1", JetType::Byte},    {"TINYINT", JetType::TinyInt},
    {"SMALLINT", JetType::SmallInt}, {"SHORT", JetType::SmallInt},   {"INTEGER2", JetType::SmallInt},
    {"INTEGER", JetType::Integer},   {"LONG", JetType::Integer},     {"INT", JetType::Integer},
    {"INTEGER4", JetType::Integer},  {"REAL", JetType::Real},        {"SINGLE", JetType::Real},
    {"FLOAT4", JetType::Real},       {"IEEESINGLE", JetType::Real},  {"FLOAT", JetType::Float},
    {"DOUBLE", JetType::Float},      {"FLOAT8", JetType::Float},     {"IEEEDOUBLE", JetType::Float},
    {"NUMBER", JetType::Float},      {"TEXT", JetType::Text},        {"VARCHAR", JetType::Text},
    {"CHAR", JetType::Text},         {"ALPHANUMERIC", JetType::Text}, {"STRING", JetType::Text},
    {"MEMO", JetType::Memo},         {"LONGTEXT", JetType::Memo},    {"LONGCHAR", JetType::Memo},
    {"NOTE", JetType::Memo},         {"NTEXT", JetType::Memo},       {"TIMESTAMP", JetType::Timestamp},
    {"DATETIME", JetType::Timestamp}, {"DATE", JetType::Timestamp},  {"TIME", JetType::Timestamp},
};

// A width-less TEXT holds up to 255 characters, as in the engine's own DDL.
constexpr int kDefaultTextWidth = 255;

// --- Builders that keep the table listings below close to how the tables are documented ------

SchemaColumn col(const char *name, const char *type, const QString &defaultSql = {})
{
    // The listings go through the same parser as outside type text, so a bare TEXT means 255
    // characters here too. A word it can't read ends the program through qFatal when the schema is
    // first built.
    const std::optional<ColumnType> parsed = parseJetType(QString::fromLatin1(type));
    if (!parsed)
        qFatal("meet schema: unknown column type %s of %s", type, name);
    SchemaColumn c;
    c.name = QString::fromUtf8(name);
    c.type = *parsed;
    c.defaultSql = defaultSql;
    return c;
}

// A text default.
QString text(const char *utf8)
{
    // Decoded as UTF-8 because a default may hold more than ASCII, such as the separators in
    // tb_Group's pScore, and then quoted, so that 0 becomes '0'.
    return sqlText(QString::fromUtf8(utf8));
}

// Defaults are kept as SQL text, not as values: this is the two-quote literal for an empty text,
// while a column listed without a default has an empty defaultSql.
const QString kEmpty = QStringLiteral("''");
const QString kZero = QStringLiteral("0");

// Takes and returns the column by value, so it can wrap a col() call inside a listing, as isQq of
// tb_Result does.
SchemaColumn caseSensitive(SchemaColumn c)
{
    c.caseSensitive = true;
    return c;
}

// Keeps the order given. Keys are compared column by column from the front and relations pair
// their columns by position, so a changed order changes the meaning.
QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QString::fromUtf8(n);
    return out;
}

// An empty key list means the table has no primary key; duplicates are then held off only by a
// unique index, where one is listed. Work columns and a key name are not parameters, so tables
// needing them are finished in a local variable first.
SchemaTable table(const char *name, std::initializer_list<const char *> key, QList<SchemaColumn> columns)
{
    SchemaTable t;
    t.name = QString::fromUtf8(name);
    t.primaryKey = names(key);
    t.columns = std::move(columns);
    return t;
}

// A table without a key, marked as Scratch so that code walking the schema can tell it from the
// tables built by table() alone.
SchemaTable scratch(const char *name, QList<SchemaColumn> columns)
{
    SchemaTable t = table(name, {}, std::move(columns));
    t.kind = TableKind::Scratch;
    return t;
}

// Child column i refers to parent column i. The names may differ, as in tb_comsubevent, where
// subevID refers to evID. Nothing here checks that the tables or columns exist, so a misspelled
// name goes through unnoticed at this point.
SchemaRelation relation(const char *name, const char *child, std::initializer_list<const char *> childColumns,
                        const char *parent, std::initializer_list<const char *> parentColumns)
{
    SchemaRelation r;
    r.name = QString::fromUtf8(name);
    r.childTable = QString::fromUtf8(child);
    r.childColumns = names(childColumns);
    r.parentTable = QString::fromUtf8(parent);
    r.parentColumns = names(parentColumns);
    return r;
}

// Plain indexes are the default; pass true only for a rule the data must keep, since a unique
// index refuses the second equal row.
SchemaIndex makeIndex(const char *name, const char *tableName, std::initializer_list<const char *> columns,
                  bool unique = false)
{
    return SchemaIndex{QString::fromUtf8(name), QString::fromUtf8(tableName), names(columns), unique};
}

// --- Settings, setup and entries ------------------------------------------------------------

void addSetupTables(QList<SchemaTable> &t)
{
    // Settings rows; no key is relied on, rows are found by Type and Name.
    t << table("tb_sys", {}, {
        col("Type", "TEXT(50)"),
        col("Name", "TEXT(255)"),
        col("vval", "MEMO"),
    });

    t << table("tb_AgeG", {"agID"}, {
        col("agID", "BYTE"),
        col("agName", "TEXT(20)"),
    });

    // gID is the parent of tb_GR, tb_DJscore, tb_Team and tb_Event, so a group's number can't be
    // changed or removed without regard to those rows. The pScore default lists eight numbers, 9
    // for the first and then 7 down to 1.
    t << table("tb_Group", {"gID"}, {
        col("gID", "BYTE"),
        col("gName", "TEXT(20)"),
        col("GgID", "BYTE"),
        col("agID", "BYTE"),
        col("LRS0", "BYTE"),
        col("eLRS0", "BYTE"),
        col("aLES0", "BYTE"),
        col("LRS1", "BYTE"),
        col("eLRS1", "BYTE"),
        col("aLES1", "BYTE"),
        col("LRS", "BYTE", kZero),
        col("qndxN", "BYTE"),
        col("FDC", "TEXT(16)"),
        col("pScore", "MEMO", text("9、7、6、5、4、3、2、1")),
        col("sHM", "TEXT(6)"),
        col("eHM", "TEXT(6)"),
        col("optHMs", "TEXT(6)", text("0")),
        col("Athinfo", "TEXT(36)", kEmpty),
        col("PreStr", "TEXT(8)", kEmpty),
        col("ZFUpTime", "TEXT(12)", kEmpty),
    });

    // vw_XM selects tb_evID.*, so a column added or removed here changes that view's columns too.
    // A new column named gID, eventID, agID or jfBS would clash with one the view already selects.
    t << table("tb_evID", {"evID"}, {
        col("evID", "SMALLINT"),
        col("sex", "TEXT(4)"),
        col("event", "TEXT(18)"),
        col("TF", "TEXT(4)"),
        col("RF", "TEXT(12)"),
        col("MpG", "SMALLINT"),
        col("NpG", "SMALLINT"),
        col("rounds", "TEXT(50)"),
        col("rdGID", "SMALLINT"),
        col("sel", "BYTE"),
        col("BZ", "BYTE"),
        col("CSE", "BYTE"),
        col("mltperson", "BYTE", kZero),
        col("RpT", "INTEGER", kZero),
        col("bm", "BYTE", kZero),
        col("zdCS", "BYTE", kZero),
        col("remark", "TEXT(30)"),
        col("Lines", "TEXT(30)", kEmpty),
        col("Type", "TEXT(20)"),
        col("Code", "TEXT(20)"),
    });

    // Joins an event number to its entry in tb_evID. tb_Event and tb_Sign both refer to eventID
    // here, so a row must exist before a group can hold the event or an athlete can enter it.
    t << table("tb_JBevent", {"eventID"}, {
        col("eventID", "SMALLINT"),
        col("agID", "BYTE"),
        col("evID", "SMALLINT"),
        col("sel", "BYTE"),
    });

    // The key holds both numbers, so several groups can hold the same event, each with its own
    // settings. tb_ER refers to the pair, never to eventID alone.
    t << table("tb_Event", {"gID", "eventID"}, {
        col("gID", "BYTE"),
        col("eventID", "SMALLINT"),
        col("sel", "BYTE"),
        col("jfBS", "REAL"),
        col("epScore", "MEMO"),
        col("jpXS", "FLOAT"),
        col("re", "BYTE", QStringLiteral("1")), // the default of the upgrade that adds it
        col("eaLRS", "TEXT(16)", kEmpty),
        col("csRS", "SMALLINT"),
        col("RQ", "TEXT(20)"),
    });

    // Only subevID has a relation to tb_evID; evID has none in meetRelations, so the database
    // doesn't tie these rows to the combined event.
    t << table("tb_comsubevent", {"evID", "subevID"}, {
        col("evID", "SMALLINT"),
        col("subevID", "SMALLINT"),
        col("pos", "BYTE"),
        col("roundname", "TEXT(10)"),
        col("zdBZ", "BYTE", kZero),
        col("DfXs", "FLOAT", QStringLiteral("1")),
        col("SSevID", "INTEGER"),
        col("ERname", "TEXT(32)"),
    });

    // Within one evID neither sCJ nor cDF can repeat: the key covers the first and the unique
    // index uq_tb_comCF_cDF the second.
    t << table("tb_comCF", {"evID", "sCJ"}, {
        col("evID", "SMALLINT"),
        col("sCJ", "TEXT(10)"),
        col("cDF", "FLOAT"),
        col("lCJ", "INTEGER"),
    });

    // Mode is part of the key and is "" for field and combined events, so a row added with only
    // its evID gets "" rather than a Null the key would refuse.
    t << table("tb_evDJ", {"evID", "Mode"}, {
        col("evID", "SMALLINT"),
        col("Mode", "TEXT(4)", kEmpty),
        col("WJ", "TEXT(12)"),
        col("DJ", "TEXT(12)"),
        col("J1", "TEXT(12)"),
        col("J2", "TEXT(12)"),
        col("J3", "TEXT(12)"),
        col("SJ", "TEXT(12)"),
    });

    // The key starts with gID, so it also serves the relation to tb_Group and no separate index is
    // added for it.
    t << table("tb_DJscore", {"gID", "djID"}, {
        col("gID", "BYTE"),
        col("djID", "BYTE"),
        col("DJcode", "TEXT(3)"),
        col("djRemark", "TEXT(20)"),
        col("DJadds", "FLOAT"),
        col("sel", "BYTE"),
    });

    t << table("tb_record", {"reID"}, {
        col("reID", "BYTE"),
        col("agID", "BYTE"),
        col("name", "TEXT(16)"),
        col("code", "TEXT(4)"),
        col("addp", "FLOAT"),
        col("jbID", "BYTE"),
        col("jsRef", "BYTE"),
        col("sel", "BYTE"),
        col("fDate", "TEXT(10)"),
    });

    // The key serves lookups by reID only. The relation on evID, the second key column, therefore
    // gets its own index, ix_tb_recordlist_evID.
    t << table("tb_recordlist", {"reID", "evID"}, {
        col("reID", "BYTE"),
        col("evID", "SMALLINT"),
        col("result", "TEXT(12)"),
        col("tmp_JL", "TEXT(12)"),
        col("athletic", "TEXT(26)"),
        col("datetime", "TEXT(12)"),
        col("spot", "TEXT(12)"),
        col("cougam", "TEXT(18)"),
        col("remark", "TEXT(60)"),
        col("JLRefresh", "TEXT(100)"),
    });

    // Links groups and records. With no key and no unique index the same pair can be stored twice;
    // each of its two relations gets an index of its own.
    t << table("tb_GR", {}, {
        col("gID", "BYTE"),
        col("reID", "BYTE"),
    });

    t << table("tb_rdG", {"rdGID"}, {
        col("rdGID", "SMALLINT"),
        col("rdGname", "TEXT(50)"),
        col("remark", "TEXT(255)"),
    });

    // Read by position: the fourth column is not read; then heats (gN), admitted by place (MC)
    // and admitted by performance (CJ) for the round levels 1 to 4.
    t << table("tb_rdRF", {}, {
        col("rdGID", "SMALLINT"),
        col("minN", "SMALLINT"),
        col("MaxN", "SMALLINT"),
        col("remark", "TEXT(50)"),
        col("gN1", "SMALLINT"), col("MC1", "SMALLINT"), col("CJ1", "SMALLINT"),
        col("gN2", "SMALLINT"), col("MC2", "SMALLINT"), col("CJ2", "SMALLINT"),
        col("gN3", "SMALLINT"), col("MC3", "SMALLINT"), col("CJ3", "SMALLINT"),
        col("gN4", "SMALLINT"), col("MC4", "SMALLINT"), col("CJ4", "SMALLINT"),
    });

    t << table("tb_HMDef", {"hmID", "nHM"}, {
        col("hmID", "SMALLINT"),
        col("nHM", "INTEGER"),
    });

    SchemaTable team = table("tb_Team", {"tID"}, {
        col("tID", "INTEGER"),
        col("gID", "BYTE"),
        col("tName", "TEXT(16)", kEmpty),
        col("tAName", "TEXT(36)", kEmpty),
        col("TZ", "TEXT(50)"),
        col("Leader", "TEXT(50)"),
        col("coacher", "TEXT(255)"),
        col("Doctor", "TEXT(12)"),
        col("Tel", "TEXT(12)"),
        col("ostMD5", "TEXT(35)"),
        col("sUser", "TEXT(20)"),
        col("sPassword", "TEXT(20)"),
        col("oPassword", "TEXT(20)", kEmpty),
        col("WebSign", "MEMO"),
        col("bcPWS", "TEXT(8)", kEmpty),
        col("CodeArea", "TEXT(20)"),
        col("sHM", "TEXT(6)"),
        col("eHM", "TEXT(6)"),
        col("wxHMs", "MEMO"),
        col("Math", "SMALLINT"),
        col("Wath", "SMALLINT"),
        col("deScore", "FLOAT", kZero),
        col("mdeScore", "FLOAT", kZero),
        col("wdeScore", "FLOAT", kZero),
        col("psScore", "REAL"),
        col("reScore", "INTEGER"),
        col("djScore", "INTEGER"),
        col("dncScore", "SMALLINT"),
        col("allScore", "REAL"),
        col("pos", "INTEGER"),
        col("Poss", "TEXT(180)"),
        col("PossJL", "TEXT(100)"),
        col("sel", "BYTE"),
    });
    // The drawn unit numbers of the documents, and the order book's counts.
    team.workColumns = {col("ctID", "SMALLINT"), col("mTZ", "SMALLINT"), col("wTZ", "SMALLINT"),
                        col("Mleader", "SMALLINT"), col("Wleader", "SMALLINT"),
                        col("Mcoacher", "SMALLINT"), col("Wcoacher", "SMALLINT")};
    // Appending stores a copy, so the work columns have to be set before this line; later changes
    // to the local variable would not reach the schema.
    t << team;

    // pID counts within a team: the same pID may appear under another tID. The key's first column
    // also serves the relation to tb_Team.
    t << table("tb_TeamLD", {"tID", "pID"}, {
        col("tID", "INTEGER"),
        col("pID", "BYTE"),
        col("pName", "TEXT(32)", kEmpty),
        col("pJob", "TEXT(20)", kEmpty),
        col("Tel", "TEXT(25)", kEmpty),
        col("s", "TEXT(20)", kEmpty),
        col("pt", "TEXT(5)", kEmpty),
        col("p", "MEMO", kEmpty),
    });

    t << table("tb_ExCoach", {}, {
        col("tID", "INTEGER"),
        col("Coach", "TEXT(10)"),
        col("Pos", "BYTE"),
    });

    // athID is the parent of tb_Sign, tb_Result and tb_BC, which is why renumbering athletes has
    // to reckon with three child tables. The relation to tb_Team is not served by the key, so tID
    // is indexed separately.
    SchemaTable ath = table("tb_Ath", {"athID"}, {
        col("athID", "INTEGER"),
        col("tID", "INTEGER"),
        col("name", "TEXT(26)"),
        col("sex", "TEXT(2)"),
        col("birth", "TEXT(10)"),
        col("aNo", "TEXT(20)"),
        col("Remark", "TEXT(32)"),
        col("s", "TEXT(20)"),
        col("pt", "TEXT(5)"),
        col("p", "MEMO"),
        col("ATeacher", "TEXT(36)", kEmpty),
        col("eTeam", "TEXT(6)", kEmpty),
        col("events", "TEXT(120)"),
        col("sel", "BYTE"),
    });
    // Where the new bib number waits while every athID is moved out of the way.
    ath.workColumns = {col("TathID", "INTEGER")};
    t << ath;

    // An athlete can enter an event once per group. Both relations are already served, athID by
    // the key and eventID by ix_tb_Sign_eventID_gID, so the index loop adds nothing for this
    // table.
    t << table("tb_Sign", {"athID", "gID", "eventID"}, {
        col("athID", "INTEGER"),
        col("gID", "BYTE"),
        col("eventID", "SMALLINT"),
        col("eTeam", "TEXT(6)", kEmpty),
        col("SR", "TEXT(10)"), // added by the 2010 upgrade; no reader of its own
    });

    t << table("tb_ComGroup", {"cgID"}, {
        col("cgID", "BYTE"),
        col("cgName", "TEXT(10)"),
    });

    // ctID counts within cgID, so rows elsewhere must carry both numbers to name one combined
    // team. The unique index on cgID and ctName lets a name return in another cgID but not in the
    // same one.
    SchemaTable comTeam = table("tb_ComGTeam", {"cgID", "ctID"}, {
        col("cgID", "BYTE"),
        col("ctID", "INTEGER"),
        col("ctName", "TEXT(10)"),
        col("psScore", "REAL"),
        col("reScore", "INTEGER"),
        col("djScore", "INTEGER"),
        col("deScore", "REAL"),
        col("mdeScore", "REAL"),
        col("wdeScore", "REAL"),
        col("dncScore", "SMALLINT"),
        col("Poss", "TEXT(180)"),
        col("allScore", "REAL"),
        col("pos", "INTEGER"),
        col("PossJL", "TEXT(100)"),
    });
    // The one key in these listings that carries a name; the other tables leave primaryKeyName as
    // it is.
    comTeam.primaryKeyName = QStringLiteral("PKcgIDctID");
    t << comTeam;

    // Has no primary key. The unique index ComGTeamsConstraint over all three columns keeps a team
    // from being listed twice in one combined team, and its first two columns serve the relation
    // to tb_ComGTeam.
    t << table("tb_ComGTeams", {}, {
        col("cgID", "BYTE"),
        col("ctID", "INTEGER"),
        col("tID", "INTEGER"),
    });
}

// --- Scheduling, results, documents and staff ------------------------------------------------

void addCompetitionTables(QList<SchemaTable> &t)
{
    // tb_ER carries gcID without a relation to this table. The clash views read a gcID of 0 or
    // Null as a round not yet scheduled.
    t << table("tb_GC", {"gcID"}, {
        col("gcID", "BYTE"),
        col("GameCell", "TEXT(30)"),
        col("gday", "TEXT(10)"),
        col("gCell", "TEXT(2)"),
        col("rQ", "TEXT(20)"),
        col("gcTime", "TEXT(5)"),
        col("gcTimeF", "TEXT(5)", kEmpty),
        col("TP", "TEXT(10)"),
        col("HM", "TEXT(10)"),
    });

    // These three key columns are what gerID packs, with two digits for roundID and four for
    // eventID. A roundID of 100 would spill over: event 5, round 100 packs to 600, which reads
    // back as event 6, round 0.
    SchemaTable rounds = table("tb_ER", {"gID", "eventID", "roundID"}, {
        col("gID", "BYTE"),
        col("eventID", "SMALLINT"),
        col("roundID", "BYTE"),
        col("roundName", "TEXT(20)"),
        col("gN", "SMALLINT"),
        col("athN", "SMALLINT"),
        col("MC", "SMALLINT"),
        col("CJ", "SMALLINT"),
        col("isFZ", "TEXT(1)"),
        col("gcID", "BYTE"),
        col("timeID", "SMALLINT"),
        col("bsTime", "TEXT(5)"),
        col("MpG", "SMALLINT"),
        col("HJF", "MEMO", kEmpty),
        col("sgbTimes", "MEMO", kEmpty), // the default of the upgrade that adds it
        col("bcTimes", "TEXT(16)", kEmpty),
    });
    // The advancement text of the documents' round lists.
    rounds.workColumns = {col("LQ", "TEXT(16)")};
    t << rounds;

    // Adds sgID to the key of tb_ER, so the heats of a round are numbered within it and the key's
    // first three columns serve the relation to the round.
    t << table("tb_SG", {"gID", "eventID", "roundID", "sgID"}, {
        col("gID", "BYTE"),
        col("eventID", "SMALLINT"),
        col("roundID", "BYTE"),
        col("sgID", "BYTE"),
        col("state", "TEXT(2)"),
        col("WH", "MEMO", kEmpty),
        col("PS", "INTEGER"),
        col("bTime", "TEXT(5)", kEmpty),
        col("isCJ", "BYTE", kZero),
        col("cTime", "TEXT(20)", kEmpty),
        col("JZ", "BYTE", kZero),
        col("XG", "TINYINT", kZero),
        col("isJL", "TEXT(1)"),
    });

    // sgID is not part of the key: an athlete has one row per round, and changing heats means
    // changing sgID in that row, not adding another. athID stands last in the key, so its relation
    // gets the index ix_tb_Result_athID.
    t << table("tb_Result", {"gID", "eventID", "roundID", "athID"}, {
        col("gID", "BYTE"),
        col("eventID", "SMALLINT"),
        col("roundID", "BYTE"),
        col("athID", "INTEGER"),
        col("sgID", "BYTE"),
        col("LO", "SMALLINT"),
        col("result", "TEXT(12)"),
        col("pos", "INTEGER", kZero),
        col("mpos", "INTEGER", QStringLiteral("400000")),
        col("pp", "INTEGER"),
        // "Q" (by place) and "q" (by performance) are different marks.
        caseSensitive(col("isQq", "TEXT(1)")),
        col("score", "FLOAT", kZero),
        col("point", "FLOAT", kZero),
        col("isDJ", "TEXT(3)"),
        col("isJL", "TEXT(10)"),
        col("remark", "TEXT(50)"),
        col("Aff", "MEMO"),
        col("rState", "BYTE", kZero),
        col("bcTime", "TIMESTAMP"),
        col("DJsc", "FLOAT", kZero), // the default of the upgrade that adds it
        col("JLsc", "FLOAT", kZero), // likewise
    });

    t << table("tb_recordTJ", {}, {
        col("reID", "BYTE"),
        col("athID", "INTEGER"),
        col("gID", "BYTE"),
        col("eventID", "SMALLINT"),
        col("roundID", "BYTE"),
        col("sgID", "BYTE"),
        col("result", "TEXT(12)"),
        col("tmp_JL", "TEXT(12)"),
        col("gctID", "INTEGER"),
        col("pos", "INTEGER"),
    });

    // gID and roundID are TINYINT here but BYTE in tb_ER, to which they refer; sameKeyType counts
    // the two as equal. TathID is an ordinary column here, unlike in tb_Ath, where it is a work
    // column.
    t << table("tb_BC", {}, {
        col("gID", "TINYINT"),
        col("eventID", "SMALLINT"),
        col("roundID", "TINYINT"),
        col("tID", "INTEGER"),
        col("athID", "INTEGER"),
        col("bc", "TINYINT"),
        col("TathID", "INTEGER"),
    });

    t << table("tb_book", {"bID", "ID"}, {
        col("bID", "BYTE"),
        col("ID", "SMALLINT"),
        col("chName", "TEXT(50)"),
        col("chSel", "BYTE"),
        col("chP", "SMALLINT"),
        col("Parameter", "BYTE"),
        col("fName", "MEMO", kEmpty),
    });

    t << table("tb_Award", {"awID"}, {
        col("awID", "INTEGER"),
        col("Name", "TEXT(10)"),
        col("val", "TEXT(255)", kEmpty),
    });

    t << table("tb_wr", {"ID"}, {
        col("ID", "BYTE", kZero),
        col("NameDate", "TEXT(18)", kEmpty),
    });

    t << table("tb_wrd", {"ID", "p"}, {
        col("ID", "BYTE", kZero),
        col("p", "INTEGER", kZero),
        col("sTime", "TEXT(16)", kEmpty),
        col("sDet", "TEXT(50)", kEmpty),
        col("sPot", "TEXT(22)", kEmpty),
    });

    t << table("tb_class", {"cID"}, {
        col("cID", "BYTE", kZero),
        col("cName", "TEXT(10)", kEmpty),
    });

    t << table("tb_job", {"cID", "R"}, {
        col("cID", "BYTE", kZero),
        col("R", "BYTE", kZero),
        col("dep", "TEXT(10)", kEmpty),
        col("job", "TEXT(20)", kEmpty),
    });

    t << table("tb_JL", {"jlID"}, {
        col("jlID", "BYTE", kZero),
        col("jlname", "TEXT(10)", kEmpty),
        col("sign", "TEXT(2)", kEmpty),
    });

    // Last step of the chain tb_class, tb_job, tb_per, whose keys grow by one column each: cID,
    // then R, then P. Zero defaults are real values, not Null, so a row added without jlID refers
    // to the tb_JL row numbered 0.
    t << table("tb_per", {"cID", "R", "P"}, {
        col("cID", "BYTE", kZero),
        col("R", "BYTE", kZero),
        col("P", "INTEGER", kZero),
        col("name", "TEXT(10)", kEmpty),
        col("sex", "BYTE", kZero),
        col("jlID", "BYTE", kZero),
        col("depbus", "TEXT(40)", kEmpty),
        col("Tel", "TEXT(25)", kEmpty),
        col("sel", "BYTE", kZero),
    });

    // Grouping undo of the heat window.
    t << scratch("tb_FZ", {
        col("FB", "INTEGER"),
        col("R", "INTEGER"),
        col("C", "INTEGER"),
        col("tName", "TEXT(16)"),
        col("athID", "TEXT(16)"),
        col("name", "TEXT(26)"),
    });

    // Entry clashes of the timetable.
    t << scratch("tb_JX", {
        col("gcID", "BYTE"),
        col("gerID", "INTEGER"),
        col("JgerID", "INTEGER"),
        col("m", "SMALLINT"),
        col("athID", "INTEGER"),
    });

    // Officials chapter of the order book.
    t << scratch("tb_worker", {
        col("P", "INTEGER"),
        col("depjob", "TEXT(30)"),
        col("1", "TEXT(16)"),
        col("2", "TEXT(40)"),
        col("3", "TEXT(16)"),
        col("4", "TEXT(16)"),
        col("5", "TEXT(16)"),
        col("cID", "INTEGER"),
    });
}

// Each relation points at the complete primary key of its parent, because SQLite accepts only a
// primary key or unique columns as the target of a foreign key. Change a parent's key and the
// relations to it must change as well.
QList<SchemaRelation> meetRelations()
{
    return {
        // Created by the program with the child table or column.
        relation("FKgId", "tb_GR", {"gID"}, "tb_Group", {"gID"}),
        relation("FKreId", "tb_GR", {"reID"}, "tb_record", {"reID"}),
        relation("FKgId_DJscore", "tb_DJscore", {"gID"}, "tb_Group", {"gID"}),
        relation("FKbc_er", "tb_BC", {"gID", "eventID", "roundID"}, "tb_ER", {"gID", "eventID", "roundID"}),
        relation("FKbc_ath", "tb_BC", {"athID"}, "tb_Ath", {"athID"}),
        relation("FKbc_team", "tb_BC", {"tID"}, "tb_Team", {"tID"}),
        relation("FKExCoachtID", "tb_ExCoach", {"tID"}, "tb_Team", {"tID"}),
        relation("FKevID_comCF", "tb_comCF", {"evID"}, "tb_evID", {"evID"}),
        relation("FKsubevID_comsubevent", "tb_comsubevent", {"subevID"}, "tb_evID", {"evID"}),
        relation("FKComGTeamcgID", "tb_ComGTeam", {"cgID"}, "tb_ComGroup", {"cgID"}),
        relation("FKComGTeamcgIDctID", "tb_ComGTeams", {"cgID", "ctID"}, "tb_ComGTeam", {"cgID", "ctID"}),
        relation("FKComGTeamtID", "tb_ComGTeams", {"tID"}, "tb_Team", {"tID"}),
        relation("FKTeamLD_Team", "tb_TeamLD", {"tID"}, "tb_Team", {"tID"}),
        relation("FKrecordTJ_reID", "tb_recordTJ", {"reID"}, "tb_record", {"reID"}),
        relation("FKwr_wrd", "tb_wrd", {"ID"}, "tb_wr", {"ID"}),
        relation("FKclass_job", "tb_job", {"cID"}, "tb_class", {"cID"}),
        relation("FKjob_per", "tb_per", {"cID", "R"}, "tb_job", {"cID", "R"}),
        relation("FKJL_per", "tb_per", {"jlID"}, "tb_JL", {"jlID"}),
        // Part of every master database; renumbering and deleting rely on them. tb_Sign.gID has
        // none: whoever renumbers or deletes a group handles its entries first.
        relation("FKTeam_Group", "tb_Team", {"gID"}, "tb_Group", {"gID"}),
        relation("FKEvent_Group", "tb_Event", {"gID"}, "tb_Group", {"gID"}),
        relation("FKEvent_JBevent", "tb_Event", {"eventID"}, "tb_JBevent", {"eventID"}),
        relation("FKJBevent_evID", "tb_JBevent", {"evID"}, "tb_evID", {"evID"}),
        relation("FKSign_JBevent", "tb_Sign", {"eventID"}, "tb_JBevent", {"eventID"}),
        relation("FKER_Event", "tb_ER", {"gID", "eventID"}, "tb_Event", {"gID", "eventID"}),
        relation("FKSG_ER", "tb_SG", {"gID", "eventID", "roundID"}, "tb_ER", {"gID", "eventID", "roundID"}),
        relation("FKResult_ER", "tb_Result", {"gID", "eventID", "roundID"}, "tb_ER", {"gID", "eventID", "roundID"}),
        relation("FKAth_Team", "tb_Ath", {"tID"}, "tb_Team", {"tID"}),
        relation("FKSign_Ath", "tb_Sign", {"athID"}, "tb_Ath", {"athID"}),
        relation("FKResult_Ath", "tb_Result", {"athID"}, "tb_Ath", {"athID"}),
        relation("FKrecordlist_record", "tb_recordlist", {"reID"}, "tb_record", {"reID"}),
        relation("FKrecordlist_evID", "tb_recordlist", {"evID"}, "tb_evID", {"evID"}),
        relation("FKevDJ_evID", "tb_evDJ", {"evID"}, "tb_evID", {"evID"}),
    };
}

// Only indexes that can't be derived from the relations are listed. They are in the schema before
// the relation indexes are worked out, so one listed here can make a derived one unnecessary.
QList<SchemaIndex> meetIndexes()
{
    return {
        // Unique rules.
        makeIndex("uq_tb_Group_gName", "tb_Group", {"gName"}, true),
        makeIndex("uq_tb_comCF_cDF", "tb_comCF", {"evID", "cDF"}, true),
        makeIndex("uq_tb_ComGroup_cgName", "tb_ComGroup", {"cgName"}, true),
        makeIndex("uq_tb_ComGTeam_ctName", "tb_ComGTeam", {"cgID", "ctName"}, true),
        makeIndex("ComGTeamsConstraint", "tb_ComGTeams", {"cgID", "ctID", "tID"}, true),
        // Lookups and joins; the columns of every relation get theirs below.
        makeIndex("ix_tb_sys_Type_Name", "tb_sys", {"Type", "Name"}),
        makeIndex("ix_tb_rdRF_rdGID_minN", "tb_rdRF", {"rdGID", "minN"}),
        makeIndex("ix_tb_Sign_eventID_gID", "tb_Sign", {"eventID", "gID"}),
        makeIndex("ix_tb_ER_gcID", "tb_ER", {"gcID"}),
    };
}

// True when an index or key starting with these columns (in this order) already exists.
bool covered(const MeetSchema &schema, const QString &tableName, const QStringList &columns)
{
    // Only leading columns count: the key gID, eventID, roundID covers gID with eventID, but not
    // eventID alone. A table name that isn't found gives null here and leaves the answer to the
    // indexes.
    if (const SchemaTable *t = schema.table(tableName); t && columnsStartWith(t->primaryKey, columns))
        return true;
    // buildMeetSchema appends to this list while it asks, so an index made for an earlier relation
    // counts too and two relations over the same columns share one.
    for (const SchemaIndex &ix : schema.indexes)
        if (sameSqlName(ix.table, tableName) && columnsStartWith(ix.columns, columns))
            return true;
    return false;
}

// The clash views of the timetable share their columns and tables; only the join of the entry
// with its rounds and the kind of round differ. The joins are written one after the other rather
// than nested in brackets to the right ("A JOIN (B JOIN C ON ..) ON .."), which means the same
// but makes SQLite 3.40 refuse every ALTER TABLE ... DROP COLUMN while the view exists.
QString clashViewSelect(const QString &signToRound, const QString &roundCondition)
{
    // gerID is packed as in RoundKey. A Null gcID or bsTime fails the comparison and drops the
    // round, just as 0 or an empty text does. Both parts go in through one arg call, which doesn't
    // search inserted text again, so the % operators in a join can't be taken for place markers.
    return QStringLiteral(
               "SELECT tb_Ath.athID, tb_ER.gcID, tb_ER.bsTime, "
               "tb_ER.gID*1000000+tb_ER.eventID*100+tb_ER.roundID AS gerID, tb_Ath.name AS aName, "
               "tb_Team.tName FROM tb_Team INNER JOIN tb_Ath ON tb_Team.tID = tb_Ath.tID "
               "INNER JOIN tb_Sign ON tb_Ath.athID = tb_Sign.athID INNER JOIN tb_ER ON %1 "
               "WHERE tb_ER.gcID>0 AND tb_ER.bsTime<>'' AND %2")
        .arg(signToRound, roundCondition);
}

// vw_JDX and vw_JQN take their columns from the same select, which the union needs, and part the
// rounds at roundID 10, so UNION ALL can't bring a round in twice. In vw_JQN an entry for event
// 1460 meets round 60 of events 1100 to 1199 in its group, since 1 + 3 = 4.
QList<SchemaView> meetViews()
{
    return {
        // The events each group holds, with the catalogue columns.
        {QStringLiteral("vw_XM"),
         QStringLiteral("SELECT tb_Event.gID, tb_JBevent.eventID, tb_JBevent.agID, tb_evID.*, tb_Event.jfBS "
                        "FROM (tb_evID INNER JOIN tb_JBevent ON tb_evID.evID = tb_JBevent.evID) "
                        "INNER JOIN tb_Event ON tb_JBevent.eventID = tb_Event.eventID")},
        // Scheduled ordinary rounds of every entered athlete.
        {QStringLiteral("vw_JDX"),
         clashViewSelect(QStringLiteral("(tb_Sign.eventID = tb_ER.eventID) AND (tb_Sign.gID = tb_ER.gID)"),
                         QStringLiteral("tb_ER.roundID<10"))},
        // Scheduled sub-event rounds of the combined events an athlete entered: the round carries
        // the combined event's number, and the combined event's sex digit (4, 5, 6) is the
        // sub-event's (1, 2, 3) plus 3.
        {QStringLiteral("vw_JQN"),
         clashViewSelect(QStringLiteral("(tb_Sign.eventID % 100 = tb_ER.roundID) "
                                        "AND ((tb_Sign.eventID / 100) % 10 = (tb_ER.eventID / 100) % 10 + 3) "
                                        "AND (tb_Sign.gID = tb_ER.gID)"),
                         QStringLiteral("tb_ER.roundID>=10"))},
        {QStringLiteral("vw_JAE"), QStringLiteral("SELECT * FROM vw_JDX UNION ALL SELECT * FROM vw_JQN")},
    };
}

// Runs once, from meetSchema. Tables and listed indexes must be in place before the loop at the
// end, because covered looks at both; without them it would add indexes that duplicate keys.
MeetSchema buildMeetSchema()
{
    MeetSchema schema;
    addSetupTables(schema.tables);
    addCompetitionTables(schema.tables);
    schema.relations = meetRelations();
    schema.indexes = meetIndexes();
    schema.views = meetViews();
    // Every relation's child columns get an index unless a key or index already starts with them.
    for (const SchemaRelation &r : std::as_const(schema.relations)) {
        // For example FKAth_Team gives ix_tb_Ath_tID, while FKSG_ER gives nothing because the key
        // of tb_SG starts with its columns. The loop walks the relations and appends to the
        // indexes, so the list being walked doesn't change.
        if (!covered(schema, r.childTable, r.childColumns))
            schema.indexes << relationIndex(r);
    }
    return schema;
}

// Works for any item type with a name member: columns, tables and views. Returns the first match
// or null. The pointer leads into the list itself and holds only while that list is neither
// changed nor destroyed.
template <typename T>
const T *findByName(const QList<T> &list, const QString &name)
{
    for (const T &item : list)
        if (sameSqlName(item.name, name))
            return &item;
    return nullptr;
}

} // namespace

// Reads one type word with an optional width in brackets. " text ( 20 ) " gives Text with width 20
// and "TEXT" gives 255; an unknown word, a second word or two numbers in the brackets give no
// value, so callers must test the result.
std::optional<ColumnType> parseJetType(const QString &text)
{
    // Static, so the pattern is compiled once. It is anchored at both ends: trailing text such as
    // NOT NULL makes the match fail and is not silently dropped.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([A-Za-z][A-Za-z0-9]*)\s*(?:\(\s*(\d+)\s*\))?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The words in kTypeWords are upper case and compared exactly, so the input is raised first.
    const QString word = m.captured(1).toUpper();
    // The brackets need at least one digit, so a length of 0 can only mean that no width was
    // written.
    const bool hasWidth = m.capturedLength(2) > 0;
    for (const TypeWord &w : kTypeWords) {
        if (word != QLatin1String(w.word))
            continue;
        // Width stays 0 for every type but Text.
        ColumnType type{w.type, 0};
        if (w.type == JetType::Text) {
            type.width = hasWidth ? m.captured(2).toInt() : kDefaultTextWidth;
            // TEXT(0) and TEXT(256) are refused. So is a number too large for int, because toInt
            // then returns 0.
            if (type.width < 1 || type.width > kDefaultTextWidth)
                return std::nullopt;
        } else if (hasWidth) {
            // A width on another type, as in BYTE(1), makes the text invalid; it is not ignored.
            return std::nullopt;
        }
        return type;
    }
    return std::nullopt;
}

// Gives one fixed word per type, whatever synonym it was read from: SHORT comes back as SMALLINT.
// parseJetType reads each of these words back to the same type.
QString jetTypeText(const ColumnType &type)
{
    // There is no default branch, so a compiler that warns about unhandled enum values can point
    // here when a type is added.
    switch (type.type) {
    case JetType::Byte: return QStringLiteral("BYTE");
    case JetType::TinyInt: return QStringLiteral("TINYINT");
    case JetType::SmallInt: return QStringLiteral("SMALLINT");
    case JetType::Integer: return QStringLiteral("INTEGER");
    case JetType::Real: return QStringLiteral("REAL");
    case JetType::Float: return QStringLiteral("FLOAT");
    case JetType::Text: return QStringLiteral("TEXT(%1)").arg(type.width);
    case JetType::Memo: return QStringLiteral("MEMO");
    case JetType::Timestamp: return QStringLiteral("TIMESTAMP");
    }
    // Reached only with a value outside the cases above.
    return {};
}

// Under the name MEMO, a text such as 0012 would be stored as the number 12. LONGTEXT is also one
// of kTypeWords, so a declared type read back from the database still parses as Memo.
QString sqliteDeclaredType(const ColumnType &type)
{
    // SQLite picks a column's storage from words inside the declared type: "INT" gives whole
    // numbers, "TEXT" text, "REAL"/"FLOA" floating point, anything else numbers where a value
    // looks like one. BYTE and TIMESTAMP are fine with the last rule (whole numbers stay whole,
    // date texts stay texts); MEMO is not, hence LONGTEXT.
    if (type.type == JetType::Memo)
        return QStringLiteral("LONGTEXT");
    return jetTypeText(type);
}

bool isTextType(JetType type)
{
    return type == JetType::Text || type == JetType::Memo;
}

// Byte counts as whole although its declared word lacks INT and so doesn't give the column
// SQLite's integer affinity.
bool isWholeNumberType(JetType type)
{
    return type == JetType::Byte || type == JetType::TinyInt || type == JetType::SmallInt
        || type == JetType::Integer;
}

// Compares types for use on the two sides of a relation, where BYTE and TINYINT may meet.
bool sameKeyType(const ColumnType &a, const ColumnType &b)
{
    // The parameter is a copy, so the callers' types keep their own spelling.
    auto norm = [](ColumnType t) {
        if (t.type == JetType::TinyInt)
            t.type = JetType::Byte;
        return t;
    };
    return norm(a) == norm(b);
}

// Searches the regular columns only; a work column such as ctID of tb_Team gives null here and is
// found through workColumn.
const SchemaColumn *SchemaTable::column(const QString &columnName) const
{
    return findByName(columns, columnName);
}

const SchemaColumn *SchemaTable::workColumn(const QString &columnName) const
{
    return findByName(workColumns, columnName);
}

// Follows the order of the listing and leaves out the work columns.
QStringList SchemaTable::columnNames() const
{
    QStringList out;
    for (const SchemaColumn &c : columns)
        out << c.name;
    return out;
}

// Null when the schema has no such table, so test the result before use.
const SchemaTable *MeetSchema::table(const QString &name) const
{
    return findByName(tables, name);
}

const SchemaView *MeetSchema::view(const QString &name) const
{
    return findByName(views, name);
}

// The relations in which this table is the child, that is, the parents its rows depend on. Empty
// when there are none.
QList<SchemaRelation> MeetSchema::relationsFrom(const QString &childTable) const
{
    QList<SchemaRelation> out;
    for (const SchemaRelation &r : relations)
        if (sameSqlName(r.childTable, childTable))
            out << r;
    return out;
}

// The opposite direction: the relations whose children hold this table's key, which matter when
// its rows are renumbered or deleted.
QList<SchemaRelation> MeetSchema::relationsTo(const QString &parentTable) const
{
    QList<SchemaRelation> out;
    for (const SchemaRelation &r : relations)
        if (sameSqlName(r.parentTable, parentTable))
            out << r;
    return out;
}

// Includes the indexes buildMeetSchema derived from relations, but not the primary key, which is
// kept in the table itself.
QList<SchemaIndex> MeetSchema::indexesOf(const QString &tableName) const
{
    QList<SchemaIndex> out;
    for (const SchemaIndex &ix : indexes)
        if (sameSqlName(ix.table, tableName))
            out << ix;
    return out;
}

const MeetSchema &meetSchema()
{
    // A local static is initialised once, even when several threads make the first call together.
    // As the object is constant afterwards, pointers from table, view and column stay valid while
    // the program runs.
    static const MeetSchema schema = buildMeetSchema();
    return schema;
}

// True when key begins with all of columns in the same order: gID, eventID, roundID starts with
// gID, eventID but not with eventID, gID.
bool columnsStartWith(const QStringList &key, const QStringList &columns)
{
    // An empty column list would otherwise match every key, and the size test keeps key.at(i)
    // within bounds in the loop below.
    if (columns.isEmpty() || key.size() < columns.size())
        return false;
    for (int i = 0; i < columns.size(); ++i)
        if (!sameSqlName(key.at(i), columns.at(i)))
            return false;
    return true;
}

// Builds the index without testing whether it is needed; buildMeetSchema asks covered first. The
// name follows from table and columns alone, so the same relation gives the same index name each
// time.
SchemaIndex relationIndex(const SchemaRelation &relation)
{
    SchemaIndex ix;
    ix.table = relation.childTable;
    ix.columns = relation.childColumns;
    ix.name = QStringLiteral("ix_%1_%2").arg(relation.childTable, relation.childColumns.join(QLatin1Char('_')));
    return ix;
}

QString sqlText(const QString &text)
{
    QString quoted = text;
    // Quotes are doubled before the outer pair is added; the other way round the enclosing quotes
    // would be doubled too. O'Neil becomes 'O''Neil'.
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Quoting lets any name stand as an identifier. The columns 1 to 5 of tb_worker need it, since a
// bare 1 in SQL is a number.
QString sqlName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// All name comparisons in the schema go through here, so tb_ath finds tb_Ath.
bool sameSqlName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
