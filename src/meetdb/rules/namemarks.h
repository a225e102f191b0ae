// The marks at the end of an athlete's name (for a team entry, of its team letter) that every
// subsystem reads: a test entrant runs outside the ranking and is placed after the others, a
// special-recruit athlete is ranked beside the others without displacing them.
#pragma once
#include <QString>

inline const QString SpecialRecruitMark = QStringLiteral("★");
inline const QString TestEntrantMark = QStringLiteral("◆");
