// Code page 936 (GBK): the byte form of texts for digests, report files, line files
// and byte widths.
#pragma once
#include <QByteArray>
#include <QString>

// Text to code-page-936 bytes; characters without a GBK form become '?'.
QByteArray toCp936(const QString &text);
// Code-page-936 bytes to text; invalid sequences become U+FFFD.
QString fromCp936(const QByteArray &bytes);
// Byte length of a text in code page 936 (a Chinese character counts 2).
int cp936Length(const QString &text);
// The text with characters dropped from its end until it takes at most maxBytes bytes in
// code page 936: a cut never splits a character (nor a surrogate pair).
QString cp936Left(const QString &text, int maxBytes);
// GB18030, the superset of code page 936 that holds every Unicode character: report markup
// files are written in it so that rare characters of names survive.
QByteArray toGb18030(const QString &text);
// GB18030 bytes to text; invalid sequences become U+FFFD.
QString fromGb18030(const QByteArray &bytes);
// The same as UTF-8 bytes, for a reader that takes those (no detour through a text).
QByteArray gb18030ToUtf8(const QByteArray &bytes);
// True when code page 936 round-trips Chinese text on this machine.
bool cp936Works();
