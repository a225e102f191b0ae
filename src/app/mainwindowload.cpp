/*
 * Brings the open meet's settings rows and the program-wide context into step when the main window
 * loads. run calls the single steps in a fixed order, and their findings go into the context or
 * the returned MainLoadOutcome. A failed university mark or kit removal is only noted in
 * writeFailures, while a lock row that can be neither read nor created ends the load before the
 * meet name is synchronised. The row keys at the top decide how each settings row is found.
 */
#include "app/mainwindowload.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/fileutil.h"
#include "core/jetfunctions.h"
#include "core/settingsrows.h"
#include "meetdb/lifecycle.h"

#include <QFileInfo>
#include <algorithm>

namespace {

const SysRowKey IdleMinutesRow = SysRowKey::of(QStringLiteral("PCStop"), QStringLiteral("Min"));
const SysRowKey MidPriRow = SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("MidPri"));
const SysRowKey WebCodeRow = SysRowKey::of(QStringLiteral("WebBM"), QStringLiteral("gCode"));
const SysRowKey SoundRow = SysRowKey::of(QStringLiteral("Sound"), QStringLiteral("Sound"));
// The Name of this row carries the digit count itself, so it cannot be part of the key.
const SysRowKey BibClothRow = SysRowKey::byTypeOnly(QStringLiteral("uHMWS"));
const SysRowKey AthNoRow = SysRowKey::byTypeOnly(QStringLiteral("号码"));
// Found by its Type; made with an empty (not a missing) Name.
const SysRowKey LockRow = {QStringLiteral("锁定前期"), QStringLiteral(""), true, false};
// Found by its Name; made under the regulations' Type.
const SysRowKey GameNameRow = {QStringLiteral("规程"), QStringLiteral("GameName"), false, true};

// A name the program gives a meet that has none yet.
const QString NewMeetName = QStringLiteral("新建运动会");

// The cast cuts a fraction toward zero: 4.7 gives 4.
int valInt(const QString &text)
{
    return static_cast<int>(jetVal(text).toDouble());
}

// Takes the error text at the moment of the call, so call it before the next access through da.
QString rowFailure(const SysRowKey &key, const DataAccess &da)
{
    return QStringLiteral("tb_sys %1/%2: %3").arg(key.Type, key.Name, da.lastError().text());
}

} // namespace

QString menuSoundFile(const AppContext &ctx, bool soundOn, const QString &name)
{
    if (!soundOn)
        return QString();
    const QString file = ctx.AppPath + QStringLiteral("/DAT/Sound/") + name;
    return QFileInfo(file).isFile() ? file : QString();
}

bool isUniversityMeet(const QString &gameName)
{
    const QStringList college = {QStringLiteral("大学"), QStringLiteral("学院"), QStringLiteral("专科")};
    const QStringList school = {QStringLiteral("附"), QStringLiteral("小学"), QStringLiteral("中学")};
    auto any = [&gameName](const QStringList &words) {
        return std::any_of(words.begin(), words.end(), [&gameName](const QString &w) { return gameName.contains(w); });
    };
    // A name such as 师范大学附属中学 matches 大学 but also 附 and 中学, so it gives false.
    return any(college) && !any(school);
}

MainWindowLoad::MainWindowLoad(AppContext &ctx, DataAccess &da) : m_ctx(ctx), m_da(da) {}

MainLoadOutcome MainWindowLoad::run(const QDateTime &now, const GameBegunCheck &checkGameBegun)
{
    MainLoadOutcome out;
    out.PCStopMin = readIdleMinutes();
    if (!markUniversityMeet())
        out.writeFailures << rowFailure(MidPriRow, m_da);
    takeGameCode();
    out.SoundOn = readSound();
    m_ctx.GameBegun = checkGameBegun ? checkGameBegun(m_da, now) : CheckGameBegun(m_da, now);
    if (!removeLeftUpdateKits())
        out.writeFailures << QStringLiteral("ZEVMEETKIT_sp*.exe");
    readDigits(&out.AthNoDigits);

    const std::optional<QString> lock = readLockRow();
    // On this return scheduleLocked is still false although the lock is unknown, so a caller must
    // look at error first.
    if (!lock) {
        out.error = rowFailure(LockRow, m_da);
        return out;
    }
    out.scheduleLocked = !lock->isEmpty();
    if (!syncGameName())
        out.error = rowFailure(GameNameRow, m_da);
    return out;
}

int MainWindowLoad::readIdleMinutes() const
{
    // A missing row or a zero would let the idle check close the program at its first tick.
    const int minutes = static_cast<int>(SettingsRows(m_da).readNumber(IdleMinutesRow, DefaultIdleMinutes));
    return minutes > 0 ? minutes : DefaultIdleMinutes;
}

bool MainWindowLoad::markUniversityMeet()
{
    // Other meets leave the row as it is; a value already stored there is not reset.
    if (!isUniversityMeet(m_ctx.CurGameName))
        return true;
    return SettingsRows(m_da).write(MidPriRow, QStringLiteral("0"));
}

void MainWindowLoad::takeGameCode()
{
    if (m_ctx.GameCode.isEmpty())
        m_ctx.GameCode = SettingsRows(m_da).read(WebCodeRow);
}

bool MainWindowLoad::readSound()
{
    // Any text other than "0" counts as on, an empty one included.
    return SettingsRows(m_da).readOrCreate(SoundRow, QStringLiteral("1")) != QStringLiteral("0");
}

bool MainWindowLoad::writeSound(bool on)
{
    return SettingsRows(m_da).write(SoundRow, on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool MainWindowLoad::removeLeftUpdateKits() const
{
    return KillFile(m_ctx.AppPath + QStringLiteral("/ZEVMEETKIT_sp*.exe"));
}

void MainWindowLoad::readDigits(int *athNoDigits)
{
    const SettingsRows rows(m_da);
    const SettingsRows::Lookup bib = rows.find(BibClothRow);
    // Without this row the context keeps the bib digits it had, whereas a missing athlete-number
    // row sets that count to 0.
    if (bib.ok())
        m_ctx.BibClothDigits = valInt(bib.row.Name);
    // With a vval of "5,1" the first comma field is "5", giving 5 digits for both the caller and
    // the context.
    const SettingsRows::Lookup athNo = rows.find(AthNoRow);
    *athNoDigits = athNo.ok() ? valInt(athNo.row.vval.section(QLatin1Char(','), 0, 0)) : 0;
    m_ctx.AthNoDigits = *athNoDigits;
    m_ctx.NextRoundTeam = false;
}

std::optional<QString> MainWindowLoad::readLockRow()
{
    const SettingsRows::Lookup lock = SettingsRows(m_da).getOrCreate(LockRow, QStringLiteral(""));
    // A failure must stay distinct from an empty password, which run takes as unlocked.
    if (!lock.ok())
        return std::nullopt;
    return lock.row.vval;
}

bool MainWindowLoad::syncGameName()
{
    SettingsRows rows(m_da);
    const SettingsRows::Lookup stored = rows.find(GameNameRow);
    // A failed read is not a missing row: going on could overwrite a stored name that was merely
    // unreadable, or replace the program's name without knowing the stored one.
    if (stored.outcome == SettingsRows::Outcome::Failed)
        return false;
    if (stored.ok() && stored.row.vval == m_ctx.CurGameName)
        return true;
    // A real name in the program wins over the row. Only an empty name or the placeholder gives
    // way: with 新建运动会 in the context and 春季运动会 stored, the context takes 春季运动会.
    if (!m_ctx.CurGameName.isEmpty() && m_ctx.CurGameName != NewMeetName)
        return rows.write(GameNameRow, m_ctx.CurGameName);
    m_ctx.CurGameName = stored.row.vval;
    return true;
}
