// The officials as the officials editor keeps them: four classes (tb_class), in each class an
// ordered list of posts (tb_job, position R), and for each post an ordered list of persons
// (tb_per, position P) with sex, referee level (tb_JL), unit and post, and telephone. The
// order book's officials chapter prints them (workerchapters.h).
//
// The persons of a post hang on it through the meet's cascading relation: they follow their
// post when it moves and go with it when it is deleted.
#pragma once
#include "books/orderedlist.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// A class of officials or a referee level: its number and name.
struct OfficialsItem {
    int id = 0;
    QString name;

    bool operator==(const OfficialsItem &) const = default;
};

// Fields of a post and of a person, as the editors read and store them.
namespace OfficialField {
inline const QString dep = QStringLiteral("dep");
inline const QString job = QStringLiteral("job");
inline const QString name = QStringLiteral("name");
inline const QString sex = QStringLiteral("sex");
inline const QString jlID = QStringLiteral("jlID");
inline const QString depbus = QStringLiteral("depbus");
inline const QString Tel = QStringLiteral("Tel");
} // namespace OfficialField

class Officials {
public:
    explicit Officials(DataAccess &da) : m_da(da) {}

    // The classes in cID order; nullopt when they cannot be read (error() says why).
    std::optional<QList<OfficialsItem>> classes();
    // The named referee levels in jlID order (level 0, the level of a person typed without
    // one, has no name and is not listed).
    std::optional<QList<OfficialsItem>> levels();

    // The posts of a class, and the persons of a post (the post's position R).
    OrderedList jobs(int cID) const;
    OrderedList persons(int cID, int R) const;

    QString error() const { return m_error; }

private:
    std::optional<QList<OfficialsItem>> items(const QString &sql);

    DataAccess &m_da;
    QString m_error;
};

// A typed text of the officials editor as it is stored: trimmed, without line breaks, tabs
// and the characters that never enter a text; an apostrophe stays (every text is bound).
QString cleanOfficialText(const QString &typed);
// A typed name: cleaned, without any blank (an ideographic one too); a name of two
// characters is stored with two blanks between them ("张  三"), so that it lines up with the
// names of three in the printed lists.
QString cleanOfficialName(const QString &typed);
