// Which events of the catalogue each group holds (tb_Event), per sex, and what a held event
// changes against its group: the per-team limit, an own admission rule, the scoring
// multiplier, the medal coefficient and whether it counts toward an athlete's events. The
// events-of-the-groups window writes every cell through this class at once.
//
// A main group and its sub-groups never hold the same event; two sub-groups of one main group
// may. A row whose event is unselected keeps its settings (sel = 0) and gives them back when
// the event is selected again.
#pragma once
#include "meetdb/rules/admissionrule.h"
#include "meetdb/standingschange.h"

#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// The sex blocks of the events grid.
enum class SexBlock { Men = 0, Women = 1, Mixed = 2 };

// One row of the events grid: the variants of one event name that the catalogue holds.
struct GroupEventRow {
    int eID = 0;        // evID mod 100, + 300 for a combined event
    QString kind;       // 径赛, 田赛 or 全能
    QString form;       // 单项, 团体 or 全能
    QString name;       // the event, with its remark in "（…）"
    bool has[3] = {};   // a men's, women's, mixed variant exists

    bool team() const { return form == u"团体"; }
    bool combined() const { return form == u"全能"; }
};

// A group's stored row of one event.
struct GroupEventSettings {
    int eventID = 0;
    bool sel = false;
    QString eaLRS;
    QString epScore;
    double jfBS = 1;
    double jpXS = 1;
    bool rE = false;
};

class GroupEvents {
public:
    explicit GroupEvents(DataAccess &da);

    // ---- Keys ----
    static SexBlock blockOf(int eventID);
    // The grid row key of an eventID.
    static int rowKeyOf(int eventID);
    static int eventIdOf(int eID, SexBlock block);
    static QString sexWord(SexBlock block);

    // The held catalogue events as grid rows: track, field, then combined; team events after
    // the individual ones.
    std::optional<QList<GroupEventRow>> rows();
    // The catalogue keyed by agID × 1000 + evID again, and the group rows of catalogue
    // events that are gone removed.
    bool rekeyAndPurge();
    // Groups with an empty agID get 1.
    bool fillAgeGroups();

    // ---- A group's rows ----
    std::optional<QList<GroupEventSettings>> settings(int gID);
    std::optional<GroupEventSettings> settingsOf(int gID, int eventID);
    // Whether the group has any row at all, held or not.
    std::optional<bool> hasRows(int gID);
    // "男子 100米" for an eventID.
    QString caption(int eventID);
    // "甲组 男子 100米": the group's name and the event's caption.
    QString groupAndEvent(int gID, int eventID);

    // ---- Selecting ----
    // The name of the group of the family that holds the event and keeps gID from holding it;
    // "" when none does.
    std::optional<QString> familyHolder(int gID, int eventID);
    static QString familyRefusal(const QString &caption, const QString &holder);
    // Holds the event: a missing row is added with jpXS and rE, an old row keeps its settings;
    // a combined event adds its sub-events unheld where the group has no row for them.
    bool select(int gID, int eventID, double jpXS, bool rE);
    // The entries of the group for the event.
    std::optional<int> entryCount(int gID, int eventID);
    static QString unselectQuestion(int entries, bool team);
    // Stops holding the event and deletes its entries, in one transaction; the row keeps its
    // settings, and its rounds go when the heat or the rounds window opens next. Refused while
    // a round of it (for a combined event, also a sub-event round) holds a typed row or a
    // finished heat, the rows named (the typed-rows guard); else, when the group has entries
    // for it, asked (unselectQuestion, No the default). False when refused or declined
    // (lastError() not valid) or when it failed.
    bool unselect(int gID, int eventID, bool team);

    // ---- Settings ----
    bool setLimit(int gID, int eventID, const QString &eaLRS);
    bool setRule(int gID, int eventID, const QString &epScore);
    // The rule an event's own-rule panel opens with: the stored text when it can be read
    // (four parts or more, exactly N1 points), else the group's rule text.
    static AdmissionRule panelRule(const QString &stored, const QString &groupText);
    // The box when the panel's rule is the group's own: the event then stores no rule.
    static QString sameRuleMessage();
    // The typed multiplier; empty stores 1.
    bool setMultiplier(int gID, int eventID, const QString &typed);
    // The two as a change of the standings (meetdb/standingschange.h): an own rule's points and
    // the multiplier score the group's rounds again, asking first where finished ones change.
    // The object outlives the change.
    StandingsChange ruleChange(int gID, int eventID, const QString &epScore);
    StandingsChange multiplierChange(int gID, int eventID, const QString &typed);
    // Rounded to a whole number (empty: 1), on every sex variant the group has a row for.
    bool setMedalCoefficient(int gID, int eventID, const QString &typed);
    // On every sex variant the group has a row for.
    bool setConcurrent(int gID, int eventID, bool on);
    static QString concurrentQuestion();

    // ---- Choosing a group never set up ----
    static QString copyQuestion(const QString &group, const QString &previous);
    // Copies the held events of fromGID into toGID, leaving out the ones the family rule keeps
    // from it; one transaction. The captions of the events left out, nullopt on failure.
    std::optional<QStringList> copyFrom(int fromGID, int toGID);
    static QString copySkippedMessage(const QStringList &skipped);
    // The answer No: one unheld row (the first held event of fromGID) so that the question is
    // not asked again.
    bool markSetUp(int fromGID, int toGID);

    // ---- Closing ----
    // The team limits that cannot be read: "group\tsex\tevent" each.
    std::optional<QStringList> malformedTeamLimits();
    static QString malformedMessage(const QStringList &lines);

    QSqlError lastError() const { return m_error; }

private:
    bool fail();
    bool failWith(const QSqlError &error);
    bool writeVariants(int gID, int eventID, const QString &column, const QVariant &value);

    DataAccess &m_da;
    QSqlError m_error;
};
