// Text, number and date helpers shared by every window: the forbidden characters, date
// texts, bib numbers, headings written top to bottom, the millisecond tick, the network
// error box and report files in the hidden cache folder.
#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

class QFile;

// The 20 characters that never enter a user text (they serve as separators, markup or path
// characters elsewhere).
const QString &forbiddenChars();

// A character no typed or imported text keeps: NUL and the other control characters (line
// breaks and tabs apart) and the marks that change the direction of text.
bool isHiddenControl(QChar c);
// The text with each hidden control written out as its code ("〈U+202E〉"), so that a control
// a user typed or a file brought can neither turn the rest of a message around nor hide in it.
QString withVisibleControls(const QString &text);

// trimMode: 0 none, 1 leading and trailing blanks, 2 every blank. Hidden controls go first.
// Characters of allowed stay even when they are forbidden (an editor whose texts are only ever
// bound, say).
QString CleanText(const QString &text, const QString &extra = QString(), bool removeLineBreaks = false,
                  int trimMode = 0, const QString &allowed = QString());

// Returns the key's character code, or 0 to swallow it. keyCode is the character code of the
// typed character (a Unicode code point; compared the way the code-page-936 codes would be).
int FilterKey(int keyCode, const QString &extra = QString(), const QString &allowed = QString());

// "2024-05-06", "2024-05-06 08:30", "2024-05-06 08:30:05"; an invalid value gives "".
QString FormatDateStr(const QDateTime &value, bool withTime = false, const QString &separator = QStringLiteral("-"),
                      bool withSeconds = false);

// The date a text names, as SetDateValue reads it: the whole text, else its part before the
// first blank; nothing when neither is a date.
std::optional<QDateTime> dateFromText(const QString &text);

// Splits a heading into lines of numbers and single characters (4×100米 -> 4, ×, 100, 米);
// returns the widest part's code-page-936 byte length.
int SplitNumText(QString &text);

// Bib number text of an athlete id at the given bib width (BibClothDigits).
QString FormatAthNo(qint64 athID, int bibDigits, bool plain = false);

QString ToBinStr(qint32 value);
qint32 BinStrToLong(const QString &digits);

// Milliseconds since an arbitrary fixed start, growing steadily and never negative.
qint64 TickMs();

// The standard box for a failed online operation.
void ShowNetError(const QString &operation, int errorCode, const QString &detail, const QString &kind);
// Its text and title, for callers and tests that need them without the box.
QString netErrorText(const QString &operation, const QString &detail);
QString netErrorTitle(const QString &kind, int errorCode);

// Opens a report markup file for appending. An empty path gets a new random name in the
// cache folder (first character U+3000, 6 to 17 characters), handed back in path. An existing
// file of that name is replaced. Returns false with the reason in error when it cannot be opened.
bool OpenReportFile(const QString &cachePath, QString &path, QFile &file, QString *error = nullptr);
