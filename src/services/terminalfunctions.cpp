/*
 * Replaces SQL functions on one SQLite connection with versions that do their searching in
 * near-linear time where they can and stop when a TerminalBudget is spent.
 * registerTerminalFunctions gives SQLite a table of callbacks, each with its own
 * TerminalFunctionData that carries the shared budget and the settings of that variant. A callback
 * looks at the budget first, then reads its arguments, does its work and sets one result;
 * returning without setting one yields SQL NULL. The long loops of trim and the pattern matcher
 * count their turns through a TerminalPacer, while replace, instr and InStr rely on a failure
 * table that keeps them from rereading text.
 */
#include "services/terminalfunctions.h"

#include "core/jetfunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// How often the longer loops below look at the budget.
constexpr unsigned kTerminalLookEvery = 1024;

// One of these belongs to each registered name and argument count and is shared by all its calls,
// so a call that needs other settings must change a copy, as terminalLike does.
struct TerminalFunctionData {
    // Not owned: terminalDeleteData frees this struct but leaves the budget alone.
    TerminalBudget *budget;
    // like and glob: their wildcards ('%' '_' and '*' '?' '['), and whether case is ignored.
    std::uint32_t matchAll = 0;
    std::uint32_t matchOne = 0;
    std::uint32_t matchSet = 0;
    bool noCase = false;
    // Read as a bit mask, so 3 runs both the left and the right loop of terminalTrim.
    int trimSides = 0; // 1 left, 2 right, 3 both
};

TerminalFunctionData *terminalData(sqlite3_context *ctx)
{
    return static_cast<TerminalFunctionData *>(sqlite3_user_data(ctx));
}

// True (and the call fails as an interrupted one) when the statement's time is spent.
bool terminalGaveUp(sqlite3_context *ctx, TerminalBudget *budget)
{
    if (!budget->spent())
        return false;
    // The message goes first because setting it also sets the code to SQLITE_ERROR; the next call
    // then replaces that code with SQLITE_INTERRUPT.
    sqlite3_result_error(ctx, "interrupted", -1);
    sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    return true;
}

// Counts the work of a loop and looks at the budget now and then.
class TerminalPacer {
public:
    explicit TerminalPacer(TerminalBudget *budget) : m_budget(budget) {}
    bool spent()
    {
        // Once given up it stays so: nested pattern comparisons sharing this pacer all unwind
        // without another look at the clock.
        if (m_gaveUp)
            return true;
        // Calls 1 to 1023 only count; call 1024 is the first to read the clock. Short inputs
        // therefore never look here and depend on the callback's own check at its start.
        if (++m_count % kTerminalLookEvery == 0)
            m_gaveUp = m_budget->spent();
        return m_gaveUp;
    }
    bool gaveUp() const { return m_gaveUp; }

private:
    TerminalBudget *m_budget;
    unsigned m_count = 0;
    bool m_gaveUp = false;
};

// The end of a UTF-8 character as SQLite skips one: a lead byte takes every continuation byte
// after it, any other byte stands alone.
const unsigned char *terminalSkipUtf8(const unsigned char *z)
{
    // The terminating zero is no continuation byte, so a truncated character at the end of the
    // text cannot carry the loop past it.
    if (*z++ >= 0xc0)
        while ((*z & 0xc0) == 0x80)
            ++z;
    return z;
}

// A character read as SQLite reads one in patterns: malformed sequences, surrogates and the
// two non-characters at the end of a plane read as U+FFFD.
std::uint32_t terminalReadUtf8(const unsigned char **pz)
{
    static const unsigned char kLead[64] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
    };
    // Reading the terminator returns 0 and still moves the pointer beyond it, so a caller that
    // gets 0 must not read from that pointer again.
    std::uint32_t c = *((*pz)++);
    if (c >= 0xc0) {
        // The table is indexed by the lead byte less 0xC0 and gives its payload bits. For the
        // bytes C3 A9: entry 3 is 3, then (3 << 6) + 0x29 = 233, which is U+00E9.
        c = kLead[c - 0xc0];
        while ((**pz & 0xc0) == 0x80)
            c = (c << 6) + (0x3f & *((*pz)++));
        // An overlong form is caught by the first test: C0 80 would otherwise decode to 0, which
        // the matcher takes for the end of the string.
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
            c = 0xFFFD;
    }
    return c;
}

std::uint32_t terminalAsciiLower(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

std::uint32_t terminalAsciiUpper(std::uint32_t c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

// The failure table of a byte pattern, for finding it in time that grows with the lengths.
std::vector<int> terminalFailures(const unsigned char *pattern, int n)
{
    // fail[i] is the length of the longest proper prefix of the pattern that also ends at i:
    // "abab" gives 0, 0, 1, 2. After a mismatch a search falls back to that length instead of
    // stepping back in the text. The size is at least 1 even for n = 0.
    std::vector<int> fail(size_t(std::max(n, 1)), 0);
    for (int i = 1, k = 0; i < n; ++i) {
        while (k > 0 && pattern[i] != pattern[k])
            k = fail[size_t(k - 1)];
        if (pattern[i] == pattern[k])
            ++k;
        fail[size_t(i)] = k;
    }
    return fail;
}

// ---- trim, ltrim, rtrim ----------------------------------------------------------------------

// Each character of the set (split as SQLite splits it) by its length and bytes, with the
// position of its first appearance: where several are found at one place SQLite takes the one
// named first.
class TerminalTrimSet {
public:
    explicit TerminalTrimSet(const unsigned char *set)
    {
        int index = 0;
        // The set ends at its first zero byte; an empty set leaves the map empty, and terminalTrim
        // then returns the text untouched.
        for (const unsigned char *z = set; *z; ++index) {
            const unsigned char *next = terminalSkipUtf8(z);
            const std::string_view ch(reinterpret_cast<const char *>(z), size_t(next - z));
            // emplace keeps the entry already there, so a repeated character holds its first
            // position. The keys are views into the set's own bytes, which must outlive this
            // object.
            m_byLength[ch.size()].emplace(ch, index);
            if (ch.size() == 1)
                m_single[static_cast<unsigned char>(ch[0])] = true;
            z = next;
        }
        // True only when every character of the set is one byte long, which lets match() answer
        // from the 256-entry table alone.
        m_onlySingle = m_byLength.size() == 1 && m_byLength.begin()->first == 1;
    }
    bool empty() const { return m_byLength.empty(); }
    // The length of the character named first that the n bytes at at start with (from the end
    // when fromEnd), 0 when none.
    size_t match(const unsigned char *at, size_t n, bool fromEnd) const
    {
        // Characters of one byte each, the usual set: one look.
        if (m_onlySingle)
            return m_single[fromEnd ? at[n - 1] : at[0]] ? 1 : 0;
        // Callers must pass n > 0, since the shortcut above reads a byte without checking.
        int best = -1;
        size_t bestLength = 0;
        // The map runs from the shortest length up, so the first length that exceeds the remaining
        // bytes ends the search.
        for (const auto &[length, chars] : m_byLength) {
            if (length > n)
                break;
            const char *start = reinterpret_cast<const char *>(fromEnd ? at + n - length : at);
            const auto found = chars.find(std::string_view(start, length));
            // Several can match at the end of a text: with a set of a lone byte A9 followed by C3
            // A9, a text ending in C3 A9 fits both. Position 0 beats position 1, so one byte is
            // removed, not two.
            if (found != chars.end() && (best < 0 || found->second < best)) {
                best = found->second;
                bestLength = length;
            }
        }
        return bestLength;
    }

private:
    std::map<size_t, std::unordered_map<std::string_view, int>> m_byLength;
    bool m_single[256] = {};
    bool m_onlySingle = false;
};

void terminalTrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    TerminalFunctionData *data = terminalData(ctx);
    // The type is asked before the value is read as text, because that reading may convert it.
    if (terminalGaveUp(ctx, data->budget) || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    const unsigned char *in = sqlite3_value_text(argv[0]);
    if (!in)
        return;
    // The byte count is taken after the text call, so it is the length of the UTF-8 form that was
    // just fetched.
    size_t n = size_t(sqlite3_value_bytes(argv[0]));
    const unsigned char *set = reinterpret_cast<const unsigned char *>(" ");
    // Without a second argument the set is one space; a NULL set makes the result NULL.
    if (argc > 1 && !(set = sqlite3_value_text(argv[1])))
        return;
    // Building the set once costs time by its length; each place of the text then needs one lookup
    // per distinct character length, not one per character of the set.
    const TerminalTrimSet chars(set);
    TerminalPacer pacer(data->budget);
    if (!chars.empty() && (data->trimSides & 1)) {
        // For 'xxabx' and the set 'x' this loop takes n from 5 to 3 and moves the start by two;
        // the right-hand loop then takes n to 2, leaving 'ab'.
        while (n > 0 && !pacer.spent()) {
            const size_t length = chars.match(in, n, false);
            if (length == 0)
                break;
            in += length;
            n -= length;
        }
    }
    if (!chars.empty() && (data->trimSides & 2)) {
        while (n > 0 && !pacer.spent()) {
            const size_t length = chars.match(in, n, true);
            if (length == 0)
                break;
            // Only the length shrinks here; the start stays where the left-hand loop put it.
            n -= length;
        }
    }
    // A loop may have ended because time ran out, with the text half trimmed. Looking at the
    // budget again turns that into an interruption instead of a wrong value.
    if (!terminalGaveUp(ctx, data->budget))
        sqlite3_result_text64(ctx, reinterpret_cast<const char *>(in), n, SQLITE_TRANSIENT, SQLITE_UTF8);
}

// ---- replace, instr --------------------------------------------------------------------------

void terminalReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    TerminalFunctionData *data = terminalData(ctx);
    if (terminalGaveUp(ctx, data->budget))
        return;
    const unsigned char *str = sqlite3_value_text(argv[0]);
    if (!str)
        return;
    const int nStr = sqlite3_value_bytes(argv[0]);
    // The order of these checks shows in the results: a NULL pattern gives NULL, but an empty
    // pattern returns the first argument before the replacement is looked at, even if that is
    // NULL.
    const unsigned char *pattern = sqlite3_value_text(argv[1]);
    if (!pattern)
        return;
    // Nothing to look for: the value itself, of its own type.
    if (pattern[0] == 0) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const int nPattern = sqlite3_value_bytes(argv[1]);
    const unsigned char *rep = sqlite3_value_text(argv[2]);
    if (!rep)
        return;
    const int nRep = sqlite3_value_bytes(argv[2]);
    // The leftmost matches that do not overlap, as a scan from the left takes them.
    std::vector<int> starts;
    // A pattern longer than the text cannot occur, so no table is built and the text is copied
    // whole.
    if (nPattern <= nStr) {
        const std::vector<int> fail = terminalFailures(pattern, nPattern);
        for (int i = 0, k = 0; i < nStr; ++i) {
            while (k > 0 && str[i] != pattern[k])
                k = fail[size_t(k - 1)];
            if (str[i] == pattern[k] && ++k == nPattern) {
                starts.push_back(i - nPattern + 1);
                // Starting again from 0 keeps matches apart: replacing 'aa' by 'b' in 'aaa'
                // matches at 0 only, and the last 'a' stays, giving 'ba'. It also keeps k below
                // nPattern for the next comparison.
                k = 0;
            }
        }
    }
    // Computed in 64 bits since many matches times a long replacement can pass an int. In the
    // 'aaa' case: 3 + 1 * (1 - 2) = 2 bytes.
    const qint64 outLength = qint64(nStr) + qint64(starts.size()) * (qint64(nRep) - nPattern);
    // Checked before anything is allocated. The -1 reads the connection's limit without changing
    // it, so the value follows whatever limit is in force while the statement runs.
    if (nRep > nPattern && outLength > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1)) {
        sqlite3_result_error_toobig(ctx);
        return;
    }
    std::string out;
    out.reserve(size_t(outLength));
    int from = 0;
    for (const int start : starts) {
        out.append(reinterpret_cast<const char *>(str) + from, size_t(start - from));
        out.append(reinterpret_cast<const char *>(rep), size_t(nRep));
        from = start + nPattern;
    }
    out.append(reinterpret_cast<const char *>(str) + from, size_t(nStr - from));
    sqlite3_result_text64(ctx, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void terminalInstr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    TerminalFunctionData *data = terminalData(ctx);
    if (terminalGaveUp(ctx, data->budget))
        return;
    // Both types are noted before any text or blob call, since such a call may convert the value
    // and these types choose the comparison below.
    const int typeHaystack = sqlite3_value_type(argv[0]);
    const int typeNeedle = sqlite3_value_type(argv[1]);
    if (typeHaystack == SQLITE_NULL || typeNeedle == SQLITE_NULL)
        return;
    int nHaystack = sqlite3_value_bytes(argv[0]);
    int nNeedle = sqlite3_value_bytes(argv[1]);
    // An empty needle skips the search and so answers 1, even in an empty haystack.
    sqlite3_int64 N = 1;
    sqlite3_value *copies[2] = {nullptr, nullptr};
    if (nNeedle > 0) {
        const unsigned char *haystack = nullptr;
        const unsigned char *needle = nullptr;
        bool isText = true;
        if (typeHaystack == SQLITE_BLOB && typeNeedle == SQLITE_BLOB) {
            haystack = static_cast<const unsigned char *>(sqlite3_value_blob(argv[0]));
            needle = static_cast<const unsigned char *>(sqlite3_value_blob(argv[1]));
            isText = false;
        } else if (typeHaystack != SQLITE_BLOB && typeNeedle != SQLITE_BLOB) {
            haystack = sqlite3_value_text(argv[0]);
            needle = sqlite3_value_text(argv[1]);
        } else {
            // A text searched for in a blob or the other way round: both as texts.
            copies[0] = sqlite3_value_dup(argv[0]);
            // The conversion to text is done on duplicates, so the statement's own argument values
            // keep their type. The lengths are taken again from the converted copies.
            haystack = copies[0] ? sqlite3_value_text(copies[0]) : nullptr;
            nHaystack = copies[0] ? sqlite3_value_bytes(copies[0]) : 0;
            copies[1] = sqlite3_value_dup(argv[1]);
            needle = copies[1] ? sqlite3_value_text(copies[1]) : nullptr;
            nNeedle = copies[1] ? sqlite3_value_bytes(copies[1]) : 0;
        }
        // An empty haystack may come back as a null pointer, which is fine; a null needle, or a
        // null haystack with a length, means memory ran out.
        if (!needle || (nHaystack && !haystack)) {
            sqlite3_result_error_nomem(ctx);
            // Freeing a null value does nothing, so both slots can be released whichever branch
            // was taken.
            sqlite3_value_free(copies[0]);
            sqlite3_value_free(copies[1]);
            return;
        }
        // The first match that starts a character (any byte of a blob), counted in characters.
        N = 0;
        if (nNeedle <= nHaystack) {
            const std::vector<int> fail = terminalFailures(needle, nNeedle);
            for (int i = 0, k = 0; i < nHaystack; ++i) {
                while (k > 0 && haystack[i] != needle[k])
                    k = fail[size_t(k - 1)];
                if (haystack[i] == needle[k])
                    ++k;
                if (k < nNeedle)
                    continue;
                const int start = i - nNeedle + 1;
                // A text match that begins on a continuation byte lies inside a character and is
                // refused, except at the very start of the text.
                if (!isText || start == 0 || (haystack[start] & 0xc0) != 0x80) {
                    N = 1;
                    // Counts the character starts up to the match. For the needle 'a' in the bytes
                    // C3 A9 61, start is 2: A9 adds nothing, 61 adds one, so N is 2. The same
                    // bytes as a blob give 3.
                    for (int q = 1; q <= start; ++q)
                        N += !isText || (haystack[q] & 0xc0) != 0x80 ? 1 : 0;
                    break;
                }
                // After a refused match the search goes on from the longest overlap, which also
                // brings k back below nNeedle before needle[k] is read again.
                k = fail[size_t(k - 1)];
            }
        }
    }
    sqlite3_result_int64(ctx, N);
    sqlite3_value_free(copies[0]);
    sqlite3_value_free(copies[1]);
}

// ---- like, glob ------------------------------------------------------------------------------

enum TerminalMatch { Matched, NotMatched, NoWildcardMatch, GaveUp };

// Whether a pattern matches a text, as SQLite's LIKE and GLOB compare them: each "*" tries the
// places where the character after it stands, and a failure past every wildcard ends the search.
TerminalMatch terminalPatternCompare(const unsigned char *pattern, const unsigned char *text,
                                     const TerminalFunctionData &info, std::uint32_t matchOther, TerminalPacer &pacer)
{
    // Each nested call passes at least one more "*" of the pattern, so the depth is bounded by the
    // pattern length that terminalLike admits.
    if (pacer.spent())
        return GaveUp;
    std::uint32_t c = 0;
    std::uint32_t c2 = 0;
    const unsigned char *escaped = nullptr;
    while ((c = terminalReadUtf8(&pattern)) != 0) {
        if (c == info.matchAll) {
            // A run of wildcards is folded into one, and each single-character wildcard in it uses
            // up one character of the text. The test for a zero matchOne keeps the end of the
            // pattern from counting as a wildcard when ESCAPE has switched it off.
            while ((c = terminalReadUtf8(&pattern)) == info.matchAll || (c == info.matchOne && info.matchOne != 0)) {
                if (c == info.matchOne && terminalReadUtf8(&text) == 0)
                    return NoWildcardMatch;
            }
            // Must come before the test against matchOther, which is 0 for LIKE without ESCAPE and
            // would equal the end of the pattern. A trailing wildcard accepts any rest of the text
            // without reading it.
            if (c == 0)
                return Matched;
            if (c == matchOther) {
                if (info.matchSet == 0) {
                    c = terminalReadUtf8(&pattern);
                    if (c == 0)
                        return NoWildcardMatch;
                } else {
                    // A "[...]" right after the "*": tried at every place of the text.
                    while (*text) {
                        // The pattern pointer already stands past the one-byte "[", so it steps
                        // back for the nested call to read the set from its beginning.
                        const TerminalMatch m = terminalPatternCompare(pattern - 1, text, info, matchOther, pacer);
                        if (m != NotMatched)
                            return m;
                        text = terminalSkipUtf8(text);
                    }
                    return NoWildcardMatch;
                }
            }
            if (c < 0x80) {
                // For an ASCII character strcspn jumps straight to the next candidate; with case
                // ignored it stops at either form. The zero bytes end the list.
                char stop[3] = {0, 0, 0};
                if (info.noCase) {
                    stop[0] = char(terminalAsciiUpper(c));
                    stop[1] = char(terminalAsciiLower(c));
                } else {
                    stop[0] = char(c);
                }
                for (;;) {
                    text += std::strcspn(reinterpret_cast<const char *>(text), stop);
                    if (text[0] == 0)
                        break;
                    ++text;
                    const TerminalMatch m = terminalPatternCompare(pattern, text, info, matchOther, pacer);
                    // Only NotMatched is worth another place; a match, a giving up or a failure
                    // past a later wildcard goes straight back to the caller.
                    if (m != NotMatched)
                        return m;
                }
            } else {
                while ((c2 = terminalReadUtf8(&text)) != 0) {
                    if (c2 != c)
                        continue;
                    const TerminalMatch m = terminalPatternCompare(pattern, text, info, matchOther, pacer);
                    if (m != NotMatched)
                        return m;
                }
            }
            // Tells outer wildcards not to try again: moving them on would only leave less text
            // for this one. With '%a%b' on 'aaaa', the inner wildcard finds no 'b', and the outer
            // one stops after its first 'a' instead of trying the other three.
            return NoWildcardMatch;
        }
        if (c == matchOther) {
            if (info.matchSet == 0) {
                c = terminalReadUtf8(&pattern);
                if (c == 0)
                    return NotMatched;
                // Remembers the place just after the escaped character, so the single-wildcard
                // test further down can tell that this one was escaped and takes it literally.
                escaped = pattern;
            } else {
                std::uint32_t prior = 0;
                bool seen = false;
                bool invert = false;
                // From here c holds the character of the text, no longer the one of the pattern,
                // and it is compared with each member of the set.
                c = terminalReadUtf8(&text);
                if (c == 0)
                    return NotMatched;
                c2 = terminalReadUtf8(&pattern);
                if (c2 == '^') {
                    invert = true;
                    c2 = terminalReadUtf8(&pattern);
                }
                // A "]" standing first, or first after "^", is a member of the set and does not
                // close it.
                if (c2 == ']') {
                    if (c == ']')
                        seen = true;
                    c2 = terminalReadUtf8(&pattern);
                }
                while (c2 && c2 != ']') {
                    // A "-" makes a range only between two characters; first or last in the set it
                    // stands for itself.
                    if (c2 == '-' && pattern[0] != ']' && pattern[0] != 0 && prior > 0) {
                        c2 = terminalReadUtf8(&pattern);
                        if (c >= prior && c <= c2)
                            seen = true;
                        // The end of a range cannot begin another: in [a-c-e] the second "-" finds
                        // prior at 0 and is a plain member, as is "e".
                        prior = 0;
                    } else {
                        if (c == c2)
                            seen = true;
                        prior = c2;
                    }
                    c2 = terminalReadUtf8(&pattern);
                }
                // Fails for a set that is never closed, for a plain set without the character and
                // for an inverted set that has it.
                if (c2 == 0 || seen == invert)
                    return NotMatched;
                continue;
            }
        }
        c2 = terminalReadUtf8(&text);
        if (c == c2)
            continue;
        // Only ASCII letters are matched without case; beyond them the characters must be
        // identical.
        if (info.noCase && c < 0x80 && c2 < 0x80 && terminalAsciiLower(c) == terminalAsciiLower(c2))
            continue;
        if (c == info.matchOne && pattern != escaped && c2 != 0)
            continue;
        return NotMatched;
    }
    // The pattern is used up, so any text left over means no match.
    return *text == 0 ? Matched : NotMatched;
}

void terminalLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // A copy, because ESCAPE may switch off a wildcard below and that must last for this call
    // only.
    TerminalFunctionData info = *terminalData(ctx);
    if (terminalGaveUp(ctx, info.budget))
        return;
    // As the SQLite at hand was built: a blob may match no pattern.
    static const bool kBlobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    // Decided before the NULL check, so a blob beside a NULL answers 0 here, not NULL.
    if (kBlobsNeverMatch && (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB)) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const unsigned char *pattern = sqlite3_value_text(argv[0]);
    const unsigned char *text = sqlite3_value_text(argv[1]);
    // argv[0] is the pattern and argv[1] the text, since SQLite passes the operands of X LIKE Y as
    // like(Y, X). A NULL pattern counts 0 bytes and passes on to the NULL check.
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    // For GLOB this is "[", for LIKE 0, which the matcher never meets as a pattern character.
    std::uint32_t escape = info.matchSet;
    if (argc == 3) {
        const unsigned char *esc = sqlite3_value_text(argv[2]);
        if (!esc)
            return;
        // Exactly one character is accepted: not empty, and the terminator must follow directly
        // after it.
        if (!*esc || *terminalSkipUtf8(esc) != 0) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = terminalReadUtf8(&esc);
        // An escape that is itself a wildcard loses its wildcard meaning: with ESCAPE '%', '%%' in
        // a pattern stands for one literal '%'.
        if (escape == info.matchAll)
            info.matchAll = 0;
        if (escape == info.matchOne)
            info.matchOne = 0;
    }
    // Placed after the length and ESCAPE checks, so those errors are raised even where the other
    // operand is NULL.
    if (!pattern || !text)
        return;
    TerminalPacer pacer(info.budget);
    const TerminalMatch m = terminalPatternCompare(pattern, text, info, escape, pacer);
    if (m == GaveUp || pacer.gaveUp())
        terminalGaveUp(ctx, info.budget);
    else
        sqlite3_result_int(ctx, m == Matched ? 1 : 0);
}

// ---- the program's InStr and JetLike -----------------------------------------------------------

bool terminalAnyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// A text with each character case-folded in its place, as the program's case-blind search
// compares them (a character keeps its length in UTF-16).
QString terminalFolded(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, out[i + 1]));
            // The folded character is written back only if it still needs two units; the length
            // never changes, so a position found in the folded text is valid in the original.
            if (QChar::requiresSurrogates(folded)) {
                out[i] = QChar(QChar::highSurrogate(folded));
                out[i + 1] = QChar(QChar::lowSurrogate(folded));
            }
            // Steps over the low half, which was handled together with the high one.
            ++i;
        } else {
            out[i] = c.toCaseFolded();
        }
    }
    return out;
}

// InStr(start, text, sought): as the program's, the first place at or after start where sought
// stands, case ignored, found in time that grows with the lengths.
void terminalJetInStr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    TerminalFunctionData *data = terminalData(ctx);
    if (terminalGaveUp(ctx, data->budget))
        return;
    if (terminalAnyNull(argc, argv))
        return sqlite3_result_null(ctx);
    const qint64 start = sqlite3_value_int64(argv[0]);
    // The last two arguments are the text and the text sought; both are folded so that the search
    // can compare plain UTF-16 units.
    const QString s = terminalFolded(jetCStr(sqliteValue(argv[argc - 2])));
    const QString sub = terminalFolded(jetCStr(sqliteValue(argv[argc - 1])));
    if (start < 1)
        return sqlite3_result_error(ctx, "Invalid procedure call or argument", -1);
    // Comes before the test for an empty sought text, so a start past the end answers 0 even when
    // nothing is sought.
    if (start > s.size())
        return sqlite3_result_int64(ctx, 0);
    if (sub.isEmpty())
        return sqlite3_result_int64(ctx, start);
    const qsizetype m = sub.size();
    // The same table as terminalFailures builds, here over UTF-16 units.
    std::vector<qsizetype> fail(size_t(m), 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && sub[i] != sub[k])
            k = fail[size_t(k - 1)];
        if (sub[i] == sub[k])
            ++k;
        fail[size_t(i)] = k;
    }
    // Beginning at start - 1 with nothing matched means no match can begin before start. For
    // 'abcabc', 'b' and start 3, the match ends at i = 4, and 4 - 1 + 2 = 5 is its place counted
    // from 1.
    for (qsizetype i = start - 1, k = 0; i < s.size(); ++i) {
        while (k > 0 && s[i] != sub[k])
            k = fail[size_t(k - 1)];
        if (s[i] == sub[k] && ++k == m)
            return sqlite3_result_int64(ctx, i - m + 2);
    }
    sqlite3_result_int64(ctx, 0);
}

// JetLike(text, pattern): the program's, with the pattern held to the length of SQLite's LIKE
// patterns on the connection (its matcher gives up on its own past a bound of steps).
void terminalJetLike(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    TerminalFunctionData *data = terminalData(ctx);
    if (terminalGaveUp(ctx, data->budget))
        return;
    if (terminalAnyNull(2, argv))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_bytes(argv[1]) > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))
        return sqlite3_result_error(ctx, "LIKE or GLOB pattern too complex", -1);
    const bool matched = jetLike(jetCStr(sqliteValue(argv[0])), jetCStr(sqliteValue(argv[1])), Qt::CaseInsensitive);
    // jetLike is not handed the budget, so the time is looked at again once it returns, and a late
    // answer is dropped.
    if (!terminalGaveUp(ctx, data->budget))
        sqlite3_result_int(ctx, matched ? 1 : 0);
}

// SQLite calls this when a function is replaced or the connection closes, and also when
// registering it fails, so the registration loop never frees the data itself.
void terminalDeleteData(void *data)
{
    delete static_cast<TerminalFunctionData *>(data);
}

} // namespace

bool registerTerminalFunctions(sqlite3 *db, TerminalBudget *budget)
{
    using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);
    struct Entry {
        const char *name;
        int args;
        Fn fn;
        TerminalFunctionData data;
    };
    // The values in braces follow the field order of TerminalFunctionData: budget, the three
    // wildcards, noCase, trimSides. SQLite keeps one function per name and argument count, so the
    // forms with one and two arguments need an entry each.
    const Entry entries[] = {
        {"trim", 1, terminalTrim, {budget, 0, 0, 0, false, 3}},
        {"trim", 2, terminalTrim, {budget, 0, 0, 0, false, 3}},
        {"ltrim", 1, terminalTrim, {budget, 0, 0, 0, false, 1}},
        {"ltrim", 2, terminalTrim, {budget, 0, 0, 0, false, 1}},
        {"rtrim", 1, terminalTrim, {budget, 0, 0, 0, false, 2}},
        {"rtrim", 2, terminalTrim, {budget, 0, 0, 0, false, 2}},
        {"replace", 3, terminalReplace, {budget}},
        {"instr", 2, terminalInstr, {budget}},
        {"like", 2, terminalLike, {budget, '%', '_', 0, true}},
        {"like", 3, terminalLike, {budget, '%', '_', 0, true}},
        {"glob", 2, terminalLike, {budget, '*', '?', '[', false}},
        // SQLite's names ignore case: instr of two values is SQLite's own (case counts), the
        // program's InStr keeps its form with a start.
        {"InStr", 3, terminalJetInStr, {budget}},
        {"JetLike", 2, terminalJetLike, {budget}},
    };
    bool ok = true;
    // A failure does not end the loop: the remaining functions are still registered, and the
    // caller learns from the result that one was not.
    for (const Entry &e : entries)
        ok &= sqlite3_create_function_v2(db, e.name, e.args, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                         new TerminalFunctionData(e.data), e.fn, nullptr, nullptr, terminalDeleteData)
              == SQLITE_OK;
    return ok;
}
