// Quick class creation's logic (the dialog frmTeamFast): in a school meet every grade is a
// main group and its units are classes. From a class count and a name prefix per grade and one
// naming style, the classes 1 … c of every grade are created (or renamed) in every group of
// the grade's family, and the classes beyond c go with their athletes.
#pragma once
#include <QList>
#include <QSqlError>
#include <QString>
#include <optional>

class DataAccess;

// The name of class j in a style (0 to 3; any other counts as 0), P the grade's prefix:
//   0 "1 班" … "10班"; 1 "一  班" … "一〇班"; 2 P + "1 班" …; 3 P + "（1）", with "(" and ")"
// when P takes more than 4 code-page-936 bytes. Styles 0 and 1 ignore the prefix.
QString ClassName(int style, int j, const QString &prefix);

// A grade of the dialog's grid.
struct ClassGrade {
    int gID = 0;
    QString gName;
    QString prefix; // tb_Group.PreStr
    int count = 0;  // classes to create
};

class ClassTeams {
public:
    static constexpr int MaxClasses = 999;
    static constexpr int MaxPrefixLength = 6; // characters the editor takes

    explicit ClassTeams(DataAccess &da);

    // Reads the main groups above group 0 with their prefixes and class counts (the units of
    // the main group itself) and the style (settings row CreTeam/Style, created "0" when
    // missing). False when the meet could not be read (lastError()).
    bool load();
    const QList<ClassGrade> &grades() const { return m_grades; }
    int style() const { return m_style; }
    // Makes the style current and stores it.
    bool setStyle(int style);
    // "<class 1>、<class 2>..." for a grade in the current style.
    QString preview(int index) const;

    // A typed prefix: cleaned of the forbidden characters and of every blank.
    static QString cleanPrefix(const QString &typed);
    // Stores a grade's prefix at once (bound, whatever it holds).
    bool setPrefix(int index, const QString &prefix);
    // A typed class count: a whole number from 0 to 999 (blanks ignored); nullopt otherwise.
    static std::optional<int> parseCount(const QString &typed);
    void setCount(int index, int count);
    // The box of a refused count.
    static void tellBadCount(const QString &typed);

    // Creates the classes of every grade in one batch. When classes (with their athletes)
    // would go, asks first titled "提示", then "再次确认"; refused, naming the rows, while their
    // athletes stand in drawn heats or hold results (TypedRule::RefuseDrawn). False when the
    // user declined, it was refused or the batch failed (shown).
    bool create();

    QSqlError lastError() const { return m_error; }

private:
    bool fail(const QSqlError &error);
    // "<grade>：<old> → <new> 个班" for every grade whose family holds classes beyond its
    // count; nullopt when unreadable.
    std::optional<QStringList> loweredGrades();
    // The athletes of the classes beyond the counts, in every group of their grade.
    std::optional<QList<qint64>> athletesBeyond();
    bool writeClasses();

    DataAccess &m_da;
    QList<ClassGrade> m_grades;
    int m_style = 0;
    QSqlError m_error;
};
