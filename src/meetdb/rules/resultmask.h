// The shape of a stored result: an event's result format (tb_evID.RF), where "#" is one digit
// and ":" and "." stand as they are ("##.##", "#:##.##", "####"). Results are stored as texts
// of exactly the mask's length, zero-filled, so that results of one mask compare in the order
// of their values. Result entry, records, grade standards, scoring tables and the documents
// all read and write results through this one class, so they agree on what "empty", "better"
// and "the same result in another format" mean.
#pragma once
#include <QString>
#include <optional>

class ResultMask {
public:
    // Which result wins a comparison.
    enum class Better { Smaller, Larger };

    explicit ResultMask(const QString &mask);

    const QString &text() const { return m_mask; }
    int length() const { return static_cast<int>(m_mask.size()); }

    // The mask with every "#" read as "0" ("##.##" gives "00.00"): the empty result.
    QString emptyResult() const;
    // True for "" (or blanks only) and for the empty result: such a result is never stored
    // and never ranked.
    bool isEmpty(const QString &value) const;
    // True when the value has exactly the mask's shape: a digit for every "#", the other
    // characters as they stand.
    bool fits(const QString &value) const;

    // Typed text as the mask editor shows it (a blank for every place left unfilled):
    // blanks become "0"; the empty result gives "".
    QString normalise(const QString &typed) const;
    // A value brought to the mask's length: a longer one keeps its rightmost characters, a
    // shorter one gets the missing leading characters of the mask in front, "#" written as
    // "0" (9.87 under "##.##" gives 09.87).
    QString fit(const QString &value) const;

    // The digits of a result without ":" and "." as one number (1:05.34 gives 10534);
    // reading stops at the first character that is not a digit, and a text without leading
    // digits gives 0. Monotone only among results of one mask.
    static qint64 plainNumber(const QString &value);
    // The result whose plain number this is: the mask is walked from its last character to
    // its first, every "#" taking the next digit from the right end of the number ("0" once
    // they are used up). Digits left over stay in front, so a result too large for the mask
    // is shown whole (10000 under "##.##" gives 100.00).
    QString fromPlainNumber(quint64 number) const;

    // On the track ("径赛") the smaller result wins, elsewhere the larger; a reversed event
    // (tb_evID.bm = 1) turns this round.
    static Better direction(const QString &kind, bool reversed);
    // Negative when a ranks before b, positive when after, 0 when they are level. Values are
    // results of this mask; an empty result never wins (two empty results are level).
    int compare(const QString &a, const QString &b, Better better) const;

    // The value of a result of the mask from turned into the same value under the mask to:
    // the masks are aligned on the decimal point (or after their last group when there is
    // none); whole groups line up from the right, the digits of a group from the right, the
    // fraction's digits from the left; new places get "0". An empty value stays empty.
    // nullopt (and *error naming the value) when a digit other than "0" would be dropped
    // or the value does not have the groups of the mask from.
    static std::optional<QString> reshape(const ResultMask &from, const ResultMask &to, const QString &value,
                                          QString *error = nullptr);

private:
    QString m_mask;
};
