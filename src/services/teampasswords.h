// The teams' passwords of the online sign-up: every team logs in to the sign-up site with its
// name and a password of six digits. The creation window gives passwords to the teams it lists
// (fgU) and keeps them in tb_Team.sPassword; the site receives them with the team list.
#pragma once
#include "services/signupforms.h"

#include <QList>
#include <QString>
#include <functional>

class DataAccess;

// A new password: six digits from the system's random generator, the first 0, 1 or 2.
QString RandomPws();

// The question of the "重置密码" button when some (or every) team already has a password, with
// the advice not to renew them once the site has been created.
QString resetPwsQuestion(bool everyTeamHasOne);

// Gives new passwords to the teams and saves them (SaveTeamPws). Every team without a password
// gets one; with ask (the "重置密码" button) the teams that have one are renewed too, unless the
// operator answers No to the question (which is asked only when some team has a password).
// Without ask (inside the creation) no existing password changes. alongside writes what must be
// kept with the passwords (the sign-up's code and options) in their batch. False (and why) when
// the passwords could not be saved; teams (and what alongside wrote) are then as they were.
bool ResetPws(DataAccess &da, QList<SignTeamRow> &teams, bool ask, QString *error = nullptr,
              const std::function<void()> &alongside = {});

// Writes sUser and sPassword of every listed team to its tb_Team row (by gID and tID), and what
// alongside writes, in one batch. False (and why) when it could not be saved; nothing is then
// changed.
bool SaveTeamPws(DataAccess &da, const QList<SignTeamRow> &teams, QString *error = nullptr,
                 const std::function<void()> &alongside = {});
