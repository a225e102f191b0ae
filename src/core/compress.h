// Whole-file compression: files that hold one zlib stream (two-byte header, deflate data,
// Adler-32 trailer). The start-up self-test, the updater's downloads and the program's own
// compressed resources use it. Results: 0 on success, a CompError code otherwise.
#pragma once
#include <QString>

class QIODevice;

enum CompError {
    CompOk = 0,
    CompSourceError = 1,  // the source cannot be read
    CompTargetError = 2,  // the target cannot be written
    CompDataError = 3,    // not a complete zlib stream, or bytes after its end
    CompLevelError = 4,   // level outside 0..9
};

// Compresses source into target (created or replaced) at a zlib level 0..9.
int CompFile(const QString &target, const QString &source, int level);
// Decompresses the zlib stream in source into target. A damaged stream leaves an existing
// target as it was.
int DecompFile(const QString &target, const QString &source);

// The program's wrappers: the same results, 0 on success; the system passes level 6.
int CompressFile(const QString &target, const QString &source, int level = 6);
int DecompressFile(const QString &target, const QString &source);

// Decompresses one of the program's stored resources (a zlib stream) into target.
// The resource is a Qt resource path (":/custom/8001.z") or any readable file.
int ExtractResFile(const QString &target, const QString &resource);
// The same for a numbered resource, stored as ":/custom/<id>.z"; -1 when there is none.
int ExtractResFile(const QString &target, int resId);

// Stream forms, for callers that hold the data in memory or in another device.
int deflateStream(QIODevice &in, QIODevice &out, int level);
int inflateStream(QIODevice &in, QIODevice &out);
