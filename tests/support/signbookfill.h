// An entry workbook filled in as a unit fills its blank one: the header of the unit and its
// officials, the column titles, and each block's team row and numbered athlete rows in the
// places the blank workbook has them, with the unit's names, births, numbers, ticks and
// remarks. Header only (libxlsxwriter), so that the benchmarks can fill workbooks too.
#pragma once
#include "core/failwith.h"
#include "entries/signbookimport.h"
#include "entries/signbooks.h"
#include "entries/signworkbook.h"
#include "support/signbookheader.h"

#include <QDate>
#include <algorithm>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <xlsxwriter.h>

// A cell written in place of what a row would hold in a column.
struct SignBookFillCell {
    enum Kind { Text, Number, Date, Formula } kind = Text;
    QString text;   // Text; Formula: the formula
    double number = 0; // Number; Formula: the value it claims
    QDate date;     // Date
};

struct SignBookFillRow {
    QString name;
    QString birth;       // written as text
    QString aNo;
    bool test = false;
    bool special = false;
    QStringList events;  // titles of the event columns ticked
    QString remark;
    QHash<int, SignBookFillCell> cells; // by column: written instead
};

struct SignBookFill {
    QString unit;
    QString TZ, Leader, coacher, Doctor;
    QString birthTitle = QStringLiteral("出生年月日");
    QHash<QString, QList<SignBookFillRow>> athletes; // by block label, in row order
    QHash<QString, QStringList> teamEvents;          // by block label: the team row's ticks
    QHash<QString, QString> labelOf;                 // a block's label written as another text
};

// A unit's workbook with one athlete in the block of label, ticked in one event.
inline SignBookFill signBookFillOfOne(const QString &unit, const QString &label, const QString &name, const QString &event)
{
    SignBookFill fill;
    fill.unit = unit;
    SignBookFillRow athlete;
    athlete.name = name;
    athlete.events = {event};
    fill.athletes.insert(label, {athlete});
    return fill;
}

// Writes the filled workbook of layout to path; false (and why) when libxlsxwriter failed.
inline bool writeFilledSignBook(const QString &path, const SignBookLayout &layout, const SignBookFill &fill,
                                QString *error = nullptr)
{
    QTemporaryDir scratch;
    const QByteArray tmp = QFile::encodeName(scratch.path());
    lxw_workbook_options options = {};
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) {
        if (error)
            *error = QStringLiteral("cannot create ") + path;
        return false;
    }
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_worksheet *info = workbook_add_worksheet(book, "操作说明");
    worksheet_write_string(info, 0, 0, "报名须知", nullptr);
    lxw_worksheet *ws = workbook_add_worksheet(book, (layout.groupName + QStringLiteral("报名表")).left(31).toUtf8().constData());
    const auto put = [&](int row, int column, const QString &text) {
        if (!text.isEmpty())
            worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(column - 1), text.toUtf8().constData(), nullptr);
    };
    const auto write = [&](int row, int column, const SignBookFillCell &cell) {
        const lxw_row_t r = lxw_row_t(row - 1);
        const lxw_col_t c = lxw_col_t(column - 1);
        switch (cell.kind) {
        case SignBookFillCell::Text:
            put(row, column, cell.text);
            break;
        case SignBookFillCell::Number:
            worksheet_write_number(ws, r, c, cell.number, nullptr);
            break;
        case SignBookFillCell::Date: {
            lxw_datetime when = {cell.date.year(), cell.date.month(), cell.date.day(), 0, 0, 0};
            worksheet_write_datetime(ws, r, c, &when, dateFormat);
            break;
        }
        case SignBookFillCell::Formula:
            worksheet_write_formula_num(ws, r, c, cell.text.toUtf8().constData(), nullptr, cell.number);
            break;
        }
    };
    const int remark = layout.remarkColumn();
    putSignBookHeader(put, fill.birthTitle);
    put(1, 2, fill.unit);
    put(2, 2, fill.TZ);
    put(2, SignBookCol::Doctor, fill.Doctor);
    put(3, 2, fill.Leader);
    put(4, 2, fill.coacher);
    for (int i = 0; i < layout.eventTitles.size(); ++i)
        put(SignBookTitleRow, SignBookCol::FirstEvent + i, layout.eventTitles.at(i));
    put(SignBookTitleRow, remark, QStringLiteral("备注"));
    const QString tick = QStringLiteral("√");
    const auto tickTitles = [&](int row, const QStringList &titles) {
        for (const QString &t : titles) {
            const int i = int(layout.eventTitles.indexOf(t));
            if (i >= 0)
                put(row, SignBookCol::FirstEvent + i, tick);
        }
    };

    int row = SignBookFirstBlockRow;
    for (const SignBookBlock &b : layout.blocks) {
        const QString label = fill.labelOf.value(b.label, b.label);
        if (b.hasTeamRow()) {
            put(row, SignBookCol::Label, label);
            put(row, SignBookCol::Name, QStringLiteral("团体"));
            tickTitles(row, fill.teamEvents.value(b.label));
            ++row;
        }
        if (b.athleteRows == 0)
            continue;
        const QList<SignBookFillRow> athletes = fill.athletes.value(b.label);
        const int rows = std::max(b.athleteRows, int(athletes.size()));
        for (int i = 0; i < rows; ++i, ++row) {
            put(row, SignBookCol::Label, label);
            worksheet_write_number(ws, lxw_row_t(row - 1), SignBookCol::Number - 1, i + 1, nullptr);
            if (i >= athletes.size())
                continue;
            const SignBookFillRow &a = athletes.at(i);
            put(row, SignBookCol::Name, a.name);
            put(row, SignBookCol::Birth, a.birth);
            put(row, SignBookCol::RegNo, a.aNo);
            if (a.test)
                put(row, SignBookCol::Test, tick);
            if (a.special)
                put(row, SignBookCol::Special, tick);
            tickTitles(row, a.events);
            put(row, remark, a.remark);
            for (auto it = a.cells.cbegin(); it != a.cells.cend(); ++it)
                write(row, it.key(), it.value());
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

// ---- Keeping a filled workbook within the meet's limits ----

// What a unit's workbook leaves out of its athletes and entries to keep within the meet's
// limits: the large meet's entries are drawn without regard to them, and the import refuses a
// file that breaks one.
struct LeftOut {
    QSet<QString> athletes; // "label|n": the block's n-th athlete row (from 0)
    QSet<QString> entries;  // "label|n|event"
};

// Reads the workbook at file as the import does and takes out of its plan, breach by breach in
// sheet order, what the import's limit check refuses: an athlete beyond the team's size, an
// event beyond a quota or the athlete's events.
inline bool limitsLeftOut(const QString &file, const SignBookFamily &family, LeftOut &out, QString *error)
{
    const auto sheet = readSignBookSheet(file, error);
    if (!sheet)
        return failWith(error, file + QStringLiteral(": no entry sheet"));
    SignBookRefusal refusal;
    auto plan = planSignBook(*sheet, family, &refusal);
    if (!plan)
        return failWith(error, QStringLiteral("%1: row %2, column %3: %4").arg(file).arg(refusal.row).arg(refusal.column).arg(refusal.why));
    // Each athlete row as the fill wrote it: its block and its place there.
    QHash<int, QString> rowKey;
    QHash<QString, int> inBlock;
    for (const SignBookEntrant &e : std::as_const(plan->entrants))
        if (!e.teamRow)
            rowKey.insert(e.row, e.blockLabel + QLatin1Char('|') + QString::number(inBlock[e.blockLabel]++));
    while (const auto breach = checkSignBookLimits(*plan, family)) {
        const auto e = std::find_if(plan->entrants.begin(), plan->entrants.end(),
                                    [&](const SignBookEntrant &x) { return x.row == breach->row && !x.teamRow; });
        if (e == plan->entrants.end())
            return failWith(error, QStringLiteral("%1: a breach in row %2 outside the plan").arg(file).arg(breach->row));
        const QString who = rowKey.value(e->row);
        if (breach->event.isEmpty()) {
            out.athletes.insert(who);
            plan->entrants.erase(e);
            continue;
        }
        const auto ev = std::find_if(e->events.begin(), e->events.end(),
                                     [&](int i) { return family.source.events.at(i).event == breach->event; });
        if (ev == e->events.end())
            return failWith(error, QStringLiteral("%1: row %2 does not enter %3").arg(file).arg(breach->row).arg(breach->event));
        e->events.erase(ev);
        out.entries.insert(who + QLatin1Char('|') + breach->event);
    }
    return true;
}
