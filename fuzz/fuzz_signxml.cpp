// A team's entry file from the sign-up site, as the bytes the site sends: read within small caps,
// then planned for a fixed family (fuzz/signfamily.h) and checked against its limits.
//
// Checks: a refusal says why; a plan holds only cleaned texts within their columns, athletes
// of the family's groups with names, entries of the family's events with a team letter each,
// team-entry athletes without names, staff rows numbered in order; the officials fit their
// columns.
#include "core/codepage.h"
#include "core/texthelpers.h"
#include "fuzzinput.h"
#include "services/signxmlimport.h"
#include "signfamily.h"

namespace {

bool signXmlCleanText(const QString &text)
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
    SignXmlCaps caps;
    caps.fileBytes = 3000;
    caps.photoChars = 64;
    caps.elements = 200;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString why;
    const std::optional<SignXmlFile> file = readSignXml(bytes, caps, &why);
    if (!file) {
        FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    if (file->staff) {
        for (int i = 0; i < file->staff->size(); ++i) {
            const SignBookStaff &p = file->staff->at(i);
            FUZZ_CHECK(p.pID == i);
            FUZZ_CHECK(p.pName.size() <= 32 && p.pJob.size() <= 20 && p.Tel.size() <= 25 && p.s.size() <= 20 && p.pt.size() <= 5);
            FUZZ_CHECK(p.p.size() <= caps.photoChars);
            FUZZ_CHECK(signXmlCleanText(p.pName) && signXmlCleanText(p.Tel) && signXmlCleanText(p.s));
        }
    }
    SignXmlRefusal refusal;
    const std::optional<SignBookPlan> plan = planSignXml(*file, family, &refusal);
    if (!plan) {
        FUZZ_CHECK(refusal.groupMissing || !refusal.why.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!plan->writesDoctor);
    FUZZ_CHECK(cp936Length(plan->TZ) <= SignBookHeadBytes && plan->TZ.size() <= SignBookHeadBytes);
    FUZZ_CHECK(cp936Length(plan->Leader) <= SignBookManagerBytes && plan->Leader.size() <= SignBookManagerBytes);
    FUZZ_CHECK(cp936Length(plan->coacher) <= SignBookCoachBytes && plan->coacher.size() <= SignBookCoachBytes);
    for (const QString *official : {&plan->TZ, &plan->Leader, &plan->coacher})
        FUZZ_CHECK(signXmlCleanText(*official));
    for (const SignBookEntrant &e : plan->entrants) {
        FUZZ_CHECK(e.gID == 1 || e.gID == 2);
        FUZZ_CHECK(e.teamLetters.size() == e.events.size());
        for (const int i : e.events)
            FUZZ_CHECK(i >= 0 && i < family.source.events.size());
        if (e.teamRow) {
            FUZZ_CHECK(e.name.isEmpty() && !e.events.isEmpty());
            for (const int i : e.events)
                FUZZ_CHECK(family.source.events.at(i).team && family.source.events.at(i).gID == e.gID);
            continue;
        }
        FUZZ_CHECK(e.sex == QStringLiteral("男") || e.sex == QStringLiteral("女"));
        FUZZ_CHECK(!e.name.isEmpty() && cp936Length(e.name) <= 26 && e.name.size() <= 26 && signXmlCleanText(e.name));
        FUZZ_CHECK(e.aNo.size() <= 20 && e.idNumber.size() <= 20 && e.photoType.size() <= 5 && e.birth.size() <= 10
                   && e.teacher.size() <= 36 && e.photo.size() <= caps.photoChars);
        for (const QString *text : {&e.aNo, &e.idNumber, &e.photoType, &e.birth, &e.teacher})
            FUZZ_CHECK(signXmlCleanText(*text));
        // Each event once for an athlete.
        for (int k = 0; k < e.events.size(); ++k)
            FUZZ_CHECK(e.events.indexOf(e.events.at(k)) == k);
    }
    const std::optional<SignBookLimitBreach> breach = checkSignBookLimits(*plan, family);
    if (breach)
        FUZZ_CHECK(!breach->rule.isEmpty());
    return 0;
}
