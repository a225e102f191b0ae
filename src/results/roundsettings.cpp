/*
 * Turns a round's "|"-joined text into typed settings and back, and derives from them which result
 * wins, how many places count and how a heat view is placed and sorted. The kind worked out from
 * the event id steers most of this: it decides how the third value is read, which mark precedes
 * the mask and how results compare. fromSettingsText and settingsText share one field order, so a
 * change to one needs the same change in the other.
 */
#include "results/roundsettings.h"

#include "core/jetfunctions.h"

#include <QStringList>
#include <cmath>

namespace {

// The settings text marks a track round's mask with an ASCII "@" and every other with the
// full-width "＠"; readers take the mask as the text after the first character.
const QString kTrackMaskMark = QStringLiteral("@");
const QString kOtherMaskMark = QStringLiteral("＠");
constexpr int kSettingsFields = 12;

// Goes through a double, so a fraction is cut off rather than rounded.
int settingsNumber(const QString &text)
{
    return static_cast<int>(jetVal(text).toDouble());
}

QString maskWith(const QString &mask, QChar digit)
{
    QString out = mask;
    out.replace(QLatin1Char('#'), digit);
    return out;
}

} // namespace

RoundKind roundKindOf(int eventID)
{
    // Tested before the field rule, since a combined id can also end above 49: 2455 gives 455,
    // hundreds digit 4, so it is combined although 55 would make it a field event.
    if ((eventID % 1000) / 100 > 3)
        return RoundKind::Combined;
    if (eventID % 100 > 49)
        return RoundKind::Field;
    return RoundKind::Track;
}

QString roundKindWord(RoundKind kind)
{
    switch (kind) {
    case RoundKind::Track:
        return QStringLiteral("径赛");
    case RoundKind::Field:
        return QStringLiteral("田赛");
    case RoundKind::Combined:
        return QStringLiteral("全能");
    }
    return QString();
}

FieldKind fieldKindOf(RoundKind kind, const QString &roundText)
{
    if (kind != RoundKind::Field)
        return FieldKind::None;
    if (roundText.contains(QStringLiteral("跳远")))
        return FieldKind::HorizontalJump;
    if (roundText.contains(QStringLiteral("跳高")))
        return FieldKind::VerticalJump;
    // Also the result for a field round whose text is empty or names no jump.
    return FieldKind::Throw;
}

std::optional<RoundSettings> RoundSettings::fromSettingsText(const QString &text, const RoundKey &round,
                                                             const QString &roundText)
{
    // Empty values are kept by the split, so each setting stays at its index; values past the
    // twelfth are ignored.
    const QStringList f = text.split(QLatin1Char('|'));
    if (f.size() < kSettingsFields)
        return std::nullopt;
    RoundSettings s;
    s.round = round;
    // Must come before the field kind, the third value and gN, which all depend on it.
    s.kind = roundKindOf(round.eventID);
    s.fieldKind = fieldKindOf(s.kind, roundText);
    s.jfBS = jetVal(f[0]).toDouble();
    // Drops the mark without checking which of the two it is.
    s.RF = f[1].mid(1);
    if (s.kind == RoundKind::Track)
        s.MC = settingsNumber(f[2]);
    else
        s.RQ = f[2];
    s.CJ = settingsNumber(f[3]);
    s.mltperson = settingsNumber(f[4]) == 1;
    s.gcID = settingsNumber(f[5]);
    s.timeID = settingsNumber(f[6]);
    s.gN = s.isCombinedTotal() ? 1 : settingsNumber(f[7]);
    s.BM = f[8];
    s.points = f[9];
    s.eaLRS = settingsNumber(f[10]);
    s.bsTime = f[11];
    return s;
}

QString RoundSettings::settingsText() const
{
    const QString mcrq = kind == RoundKind::Track ? QString::number(MC) : RQ;
    return QStringList{jetCStr(jfBS),
                       (kind == RoundKind::Track ? kTrackMaskMark : kOtherMaskMark) + RF,
                       mcrq,
                       QString::number(CJ),
                       QString::number(mltperson ? 1 : 0),
                       QString::number(gcID),
                       QString::number(timeID),
                       QString::number(gN),
                       BM,
                       points,
                       QString::number(eaLRS),
                       bsTime}
        .join(QLatin1Char('|'));
}

QString RoundSettings::allZero() const
{
    return maskWith(RF, QLatin1Char('0'));
}

QString RoundSettings::allNine() const
{
    return maskWith(RF, QLatin1Char('9'));
}

ResultMask::Better RoundSettings::better() const
{
    if (kind == RoundKind::Combined)
        return ResultMask::Better::Larger;
    // An empty flag reads as the column's default, 0.
    const int bm = settingsNumber(BM);
    // The flag is read differently by kind: a BM of 2 reverses a track event but not a field
    // event.
    const bool reversed = kind == RoundKind::Track ? bm != 0 : bm == 1;
    return ResultMask::direction(roundKindWord(kind), reversed);
}

int RoundSettings::compareResults(const QString &a, const QString &b) const
{
    if (!isCombinedTotal())
        return mask().compare(a, b, better());
    const double ta = jetVal(a.trimmed()).toDouble();
    const double tb = jetVal(b.trimmed()).toDouble();
    const bool aNone = a.trimmed().isEmpty() || ta == 0;
    const bool bNone = b.trimmed().isEmpty() || tb == 0;
    // With only a missing this gives 1 (a is worse), with only b missing -1, with both 0.
    if (aNone || bNone)
        return int(aNone) - int(bNone);
    // Compares whole hundredths, so floating-point noise cannot split a tie: 1234.5 and 1234.501
    // both become 123450.
    const qint64 ca = std::llround(ta * 100);
    const qint64 cb = std::llround(tb * 100);
    return ca == cb ? 0 : (ca > cb ? -1 : 1);
}

int RoundSettings::placesThatMatter() const
{
    // Three heats with MC 2 and CJ 2 give 3 × 2 + 2 = 8 places.
    return kind == RoundKind::Track ? gN * MC + CJ : CJ;
}

QString listFilterWord(ListFilter filter)
{
    switch (filter) {
    case ListFilter::Unfinished:
        return QStringLiteral("未完");
    case ListFilter::Delivered:
        return QStringLiteral("未编");
    case ListFilter::Finished:
        return QStringLiteral("已完");
    }
    return QString();
}

bool HeatView::overallPlaces(const RoundSettings &round) const
{
    return allHeats() || round.gN == 1 || filter == ListFilter::Delivered;
}

PlaceColumn HeatView::handPlaceColumn(const RoundSettings &round) const
{
    return allHeats() || round.isCombinedTotal() ? PlaceColumn::Overall : PlaceColumn::Heat;
}

SortOrder HeatView::loadOrder() const
{
    switch (filter) {
    case ListFilter::Unfinished:
        return SortOrder::HeatAndLane;
    case ListFilter::Delivered:
        return SortOrder::HeatPlace;
    case ListFilter::Finished:
        return SortOrder::Overall;
    }
    return SortOrder::HeatAndLane;
}

bool specialRecruitHandlingOn(const QString &numberRowName)
{
    // A name with fewer than three parts yields an empty third part, which leaves the handling on.
    return numberRowName.section(QLatin1Char('|'), 2, 2) != QLatin1String("2");
}
