// What the import makes of a returned entry workbook's cells, before anything is written: the
// cells of an entry sheet (the form's header labels always in place, so that the sheet is
// found), then any cells over it from the input, each as its row, column, kind and text. The
// family is a fixed one: 甲组 with its sub-group 甲组A, a few events of both sexes, team events
// among them, and limits on team sizes, quotas and events per athlete (fuzz/signfamily.h).
//
// Checks: a plan holds only cleaned texts within their columns' sizes, births in the stored
// forms, blocks of the family's groups, athletes only in blocks where the entry form takes
// them, entries of events the form's cell of the row enters; a refusal names a row of the sheet
// and a reason. The limits' check runs on every plan, and so does the pairing of the plan's
// athletes with a unit's former athletes and the lines that tell their bibs' fate.
#include "core/codepage.h"
#include "core/texthelpers.h"
#include "entries/signbookimport.h"
#include "entries/signworkbook.h"
#include "fuzzinput.h"
#include "signfamily.h"
#include "support/signbookheader.h"

#include <QRegularExpression>

namespace {

// The form's header labels and titles: the sheet passes the template check with them.
ExcelSheet fuzzFormSheet()
{
    ExcelSheet sheet;
    sheet.name = QStringLiteral("甲组报名表");
    const auto put = [&](int row, int column, const QString &text) {
        ExcelCell cell;
        cell.kind = ExcelCellKind::Text;
        cell.text = text;
        sheet.setCell(row, column, cell);
    };
    putSignBookHeader(put);
    const QStringList titles = {QStringLiteral("100米"), QStringLiteral("4×100米"), QStringLiteral("跳远"), QStringLiteral("十项全能"),
                                QStringLiteral("4×400米"), QStringLiteral("备注")};
    for (int c = 0; c < titles.size(); ++c)
        put(SignBookTitleRow, SignBookCol::FirstEvent + c, titles.at(c));
    return sheet;
}

bool fuzzCleanText(const QString &text)
{
    for (const QChar c : forbiddenChars())
        if (text.contains(c))
            return false;
    return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const SignBookFamily family = fuzzSignFamily();
    static const QStringList texts = {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("甲组A男"), QStringLiteral("混"),
                                      QStringLiteral("乙组男"), QStringLiteral("√"), QStringLiteral("团体"), QStringLiteral("*"),
                                      QStringLiteral("2010-05-03"), QStringLiteral("10-5-3"), QStringLiteral("号码"),
                                      QStringLiteral("出生年月"), QStringLiteral("张三"), QStringLiteral("100米"),
                                      QStringLiteral("十项全能"), QStringLiteral("跳远")};
    FuzzInput in(data, size);
    ExcelWorkbook book;
    book.sheets.append(fuzzFormSheet());
    ExcelSheet &sheet = book.sheets[0];
    while (!in.empty()) {
        const int row = 1 + in.byte() % 40;
        const int column = 1 + in.byte() % 16;
        const int kind = in.byte() % 8;
        ExcelCell cell;
        if (kind < 5) {
            cell.kind = ExcelCellKind::Text;
            cell.text = kind == 0 ? in.text() : texts.at(in.byte() % texts.size());
        } else if (kind == 5) {
            cell.kind = ExcelCellKind::Number;
            cell.number = in.real();
            cell.text = QString::number(cell.number);
        } else if (kind == 6) {
            cell.kind = ExcelCellKind::Date;
            cell.date = QDateTime(QDate(1900 + in.byte() % 200, 1 + in.byte() % 12, 1 + in.byte() % 28), QTime());
            cell.text = cell.date.toString(QStringLiteral("yyyy-MM-dd"));
        } else {
            cell.kind = ExcelCellKind::Formula;
            cell.text = in.text();
        }
        sheet.setCell(row, column, cell);
    }

    const std::optional<SignBookSheet> found = findSignBookSheet(book);
    if (!found)
        return 0;
    SignBookRefusal refusal;
    const std::optional<SignBookPlan> plan = planSignBook(*found, family, &refusal);
    if (!plan) {
        FUZZ_CHECK(refusal.row >= 1 && refusal.row <= found->sheet.rowCount());
        FUZZ_CHECK(refusal.column >= 0 && refusal.column <= found->sheet.columnCount());
        FUZZ_CHECK(!refusal.why.isEmpty());
        return 0;
    }
    FUZZ_CHECK(cp936Length(plan->TZ) <= SignBookHeadBytes && plan->TZ.size() <= SignBookHeadBytes);
    FUZZ_CHECK(cp936Length(plan->Leader) <= SignBookManagerBytes && plan->Leader.size() <= SignBookManagerBytes);
    FUZZ_CHECK(cp936Length(plan->coacher) <= SignBookCoachBytes && plan->coacher.size() <= SignBookCoachBytes);
    FUZZ_CHECK(cp936Length(plan->Doctor) <= SignBookDoctorBytes && plan->Doctor.size() <= SignBookDoctorBytes);
    for (const QString *official : {&plan->TZ, &plan->Leader, &plan->coacher, &plan->Doctor})
        FUZZ_CHECK(fuzzCleanText(*official));
    static const QRegularExpression storedBirth(QStringLiteral(R"(^(\d\d-\d\d(-\d\d)?)?$)"));
    const bool bibTitle = found->sheet.text(5, 4).trimmed() == QStringLiteral("号码");
    for (const SignBookEntrant &e : plan->entrants) {
        FUZZ_CHECK(e.gID == 1 || e.gID == 2);
        FUZZ_CHECK(e.sex == QStringLiteral("男") || e.sex == QStringLiteral("女") || e.sex == QStringLiteral("混"));
        FUZZ_CHECK(e.teamRow ? e.name.isEmpty() : !e.name.isEmpty());
        FUZZ_CHECK(cp936Length(e.name) <= 26 && e.name.size() <= 26 && fuzzCleanText(e.name));
        FUZZ_CHECK(cp936Length(e.aNo) <= 20 && fuzzCleanText(e.aNo));
        FUZZ_CHECK(e.remark.size() <= 10 && fuzzCleanText(e.remark));
        FUZZ_CHECK(bibTitle ? e.birth.size() <= 8 : storedBirth.match(e.birth).hasMatch());
        FUZZ_CHECK(fuzzCleanText(e.birth));
        // Athletes only where the entry form takes them; each tick enters what the form's cell
        // of that row enters.
        const SignGridBlock *block = family.block(e.gID, e.sex);
        FUZZ_CHECK(e.teamRow || (block && block->athleteRows));
        for (const int i : e.events) {
            FUZZ_CHECK(i >= 0 && i < family.source.events.size());
            FUZZ_CHECK(block && (e.teamRow ? block->teamEvents : block->athleteEvents).contains(i));
        }
    }
    const std::optional<SignBookLimitBreach> breach = checkSignBookLimits(*plan, family);
    if (breach)
        FUZZ_CHECK(!breach->rule.isEmpty() && breach->row >= 6);

    // The plan as the unit's table again, over former athletes whose names and numbers the
    // input's texts can meet: every former athlete is told once (kept by one athlete of the
    // plan, leaving, or among namesakes nobody keeps), a bib is kept by an athlete of the plan,
    // and every bib worn that goes is named in the question's lines as going.
    static const QList<SignBookFormer> former = {
        {83, 1, QStringLiteral("张  三"), QStringLiteral("男"), QStringLiteral("号码")},
        {84, 1, QStringLiteral("张三◆"), QStringLiteral("男"), QString()},
        {85, 1, QStringLiteral("张三"), QStringLiteral("女"), QStringLiteral("2010-05-03")},
        {86, 2, QStringLiteral("跳远"), QStringLiteral("男"), QStringLiteral("张三")},
        {1000000, 2, QStringLiteral("十项全能"), QStringLiteral("男"), QStringLiteral("跳远")}};
    const SignBookReturning returning = matchReturningAthletes(former, *plan);
    QHash<qint64, int> told;
    for (auto kept = returning.ids.cbegin(); kept != returning.ids.cend(); ++kept) {
        FUZZ_CHECK(kept.key() >= 0 && kept.key() < plan->entrants.size() && !plan->entrants.at(kept.key()).teamRow);
        ++told[*kept];
    }
    for (auto renamed = returning.renamed.cbegin(); renamed != returning.renamed.cend(); ++renamed)
        FUZZ_CHECK(returning.ids.value(renamed.key()) == renamed->athID);
    QList<SignBookFormer> going = returning.leaving;
    for (const SignBookNamesakes &n : returning.namesakes) {
        FUZZ_CHECK(!n.former.isEmpty() && !n.listed.isEmpty());
        going += n.former;
    }
    for (const SignBookFormer &f : going)
        ++told[f.athID];
    FUZZ_CHECK(told.size() == former.size());
    for (const SignBookFormer &f : former)
        FUZZ_CHECK(told.value(f.athID) == 1);
    const QString lines = signBookBibLines(former, *plan, returning, 6);
    for (const SignBookFormer &f : going)
        FUZZ_CHECK(f.athID >= 1000000 || lines.contains(QStringLiteral("%1 %2 → 删除").arg(f.athID, 6, 10, QLatin1Char('0')).arg(f.name)));
    return 0;
}
