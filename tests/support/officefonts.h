// The fonts the office program sees in the tests. The documents name Times New Roman for Latin
// text and 宋体, 黑体, 楷体, ... for Chinese; LibreOffice lays them out in whatever fonts the
// machine has in their place, so the pages a test counts would depend on what else is installed.
// Here it sees only the fonts of the packages scripts/install-deps installs for the documents:
// a fontconfig file of the tests' own names those files and nothing else, maps each family the
// documents name to the face that stands in for it, and is handed to the office program by its
// environment (FONTCONFIG_FILE). Its cache goes to the system's temporary folder, never home.
//
//     office.setProcessEnvironment(officeEnvironment());   // after officeFontsProblem() is ""
#pragma once
#include "platform/printdoc.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QStandardPaths>

// A package of scripts/install-deps and the font files the office program may use of it.
struct OfficeFontPackage {
    QString package;
    QStringList files;
};

// A family the documents name, the face that stands in for it (metric-compatible for the Latin
// ones: the same widths, so the same line and page breaks as with the original font) and the
// package that brings the face.
struct OfficeFontFamily {
    QString family;
    QString face;
    QString package;
};

inline QList<OfficeFontPackage> officeFontPackages()
{
    const QString liberation = QStringLiteral("/usr/share/fonts/truetype/liberation2/Liberation%1-%2.ttf");
    const QString noto = QStringLiteral("/usr/share/fonts/opentype/noto/Noto%1CJK-%2.ttc");
    QStringList latin, cjk;
    for (const char *face : {"Serif", "Sans", "Mono"})
        for (const char *style : {"Regular", "Bold", "Italic", "BoldItalic"})
            latin << liberation.arg(QLatin1String(face), QLatin1String(style));
    for (const char *face : {"Serif", "Sans"})
        for (const char *style : {"Regular", "Bold"})
            cjk << noto.arg(QLatin1String(face), QLatin1String(style));
    return {
        {QStringLiteral("fonts-liberation2"), latin},
        {QStringLiteral("fonts-noto-cjk"), cjk},
        // The office program's own symbols (bullets, marks).
        {QStringLiteral("fonts-opensymbol"), {QStringLiteral("/usr/share/fonts/truetype/libreoffice/opens___.ttf")}},
    };
}

// Every family the documents name. The Chinese ones stand in as the program's own printing
// shows them (printFontFamilies), so paper and screen agree.
inline QList<OfficeFontFamily> officeFontFamilies()
{
    const QString liberation = QStringLiteral("fonts-liberation2");
    QList<OfficeFontFamily> families = {
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), liberation},
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), liberation},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), liberation},
    };
    for (const char *name : {"宋体", "新宋体", "仿宋", "楷体", "隶书", "华文中宋", "黑体", "微软雅黑", "幼圆"}) {
        const QString family = QString::fromUtf8(name);
        families.append({family, printFontFamilies(family).value(0), QStringLiteral("fonts-noto-cjk")});
    }
    return families;
}

// The fontconfig file that lets only packages' fonts be seen, with its cache in cacheDir.
inline QByteArray officeFontConfigText(const QList<OfficeFontPackage> &packages, const QString &cacheDir)
{
    const auto esc = [](const QString &s) { return s.toHtmlEscaped().toUtf8(); };
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    QStringList dirs;
    for (const OfficeFontPackage &p : packages)
        for (const QString &file : p.files)
            if (const QString dir = file.section(QLatin1Char('/'), 0, -2); !dirs.contains(dir))
                dirs << dir;
    for (const QString &dir : dirs)
        xml += "  <dir>" + esc(dir) + "</dir>\n";
    xml += "  <cachedir>" + esc(cacheDir) + "</cachedir>\n";
    // A folder may hold more than the package's files (another package's weights): only the
    // listed files count.
    xml += "  <selectfont>\n    <rejectfont><glob>*</glob></rejectfont>\n    <acceptfont>\n";
    for (const OfficeFontPackage &p : packages)
        for (const QString &file : p.files)
            xml += "      <glob>" + esc(file) + "</glob>\n";
    xml += "    </acceptfont>\n  </selectfont>\n";
    QList<OfficeFontFamily> aliases = officeFontFamilies();
    aliases += {{QStringLiteral("serif"), QStringLiteral("Liberation Serif"), {}},
                {QStringLiteral("sans-serif"), QStringLiteral("Liberation Sans"), {}},
                {QStringLiteral("monospace"), QStringLiteral("Liberation Mono"), {}}};
    for (const OfficeFontFamily &f : aliases) {
        // Latin faces fall back to the Chinese face of their kind for Chinese text.
        QString cjk;
        if (f.face.startsWith(QStringLiteral("Liberation ")))
            cjk = f.face.endsWith(QStringLiteral("Serif")) ? QStringLiteral("Noto Serif CJK SC") : QStringLiteral("Noto Sans CJK SC");
        xml += "  <alias binding=\"same\"><family>" + esc(f.family) + "</family><prefer><family>" + esc(f.face) + "</family>"
               + (cjk.isEmpty() ? QByteArray() : "<family>" + esc(cjk) + "</family>") + "</prefer></alias>\n";
    }
    xml += "</fontconfig>\n";
    return xml;
}

// Writes the fontconfig file of packages into the shared folder of the tests' font set (one
// file for each content, so parallel tests never see a half-written one); its path, or "" with
// *error.
inline QString writeOfficeFontConfig(const QList<OfficeFontPackage> &packages, QString *error)
{
    const QString folder = QDir::tempPath() + QStringLiteral("/meet-tests-office-fonts");
    const QString cache = folder + QStringLiteral("/cache");
    if (!QDir().mkpath(cache)) {
        *error = QStringLiteral("no folder for the tests' fonts at ") + folder;
        return {};
    }
    const QByteArray text = officeFontConfigText(packages, cache);
    const QString path = folder + QStringLiteral("/fonts-")
                         + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex()) + QStringLiteral(".conf");
    if (QFile::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        *error = QStringLiteral("the tests' font set could not be written to ") + path;
        return {};
    }
    return path;
}

// The face fontconfig gives for family under the configuration file conf; "" when fc-match
// does not answer.
inline QString officeFontFace(const QString &conf, const QString &family)
{
    QProcess match;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    match.setProcessEnvironment(env);
    match.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{family}"), family});
    if (!match.waitForFinished(60000) || match.exitCode() != 0)
        return {};
    // A collection names the face in several languages: "Noto Serif CJK SC,Noto Serif CJK".
    return QString::fromUtf8(match.readAllStandardOutput()).section(QLatin1Char(','), 0, 0).trimmed();
}

// Why the office program would not lay the documents out in the fonts of packages: the first
// file missing or the first family without its face, naming the package to install; "" when
// every family the documents name has its face.
inline QString officeFontsProblem(const QList<OfficeFontPackage> &packages, QString *confPath = nullptr)
{
    const QString install = QStringLiteral(" (scripts/install-deps installs it)");
    for (const OfficeFontPackage &p : packages)
        for (const QString &file : p.files)
            if (!QFile::exists(file))
                return QStringLiteral("the font file %1 is missing: install the package %2").arg(file, p.package) + install;
    if (QStandardPaths::findExecutable(QStringLiteral("fc-match")).isEmpty())
        return QStringLiteral("fc-match is missing: install the package fontconfig") + install;
    QString error;
    const QString conf = writeOfficeFontConfig(packages, &error);
    if (conf.isEmpty())
        return error;
    for (const OfficeFontFamily &f : officeFontFamilies()) {
        const QString face = officeFontFace(conf, f.family);
        if (face != f.face)
            return QStringLiteral("the documents' font \"%1\" has no metric-compatible face among the tests' fonts (it would "
                                  "be laid out in \"%2\", not \"%3\"): install the package %4")
                       .arg(f.family, face, f.face, f.package)
                   + install;
    }
    if (confPath)
        *confPath = conf;
    return {};
}

// The check of the tests' own font set, made once a test program.
inline const std::pair<QString, QString> &officeFontSetUp()
{
    static const std::pair<QString, QString> setUp = [] {
        QString conf;
        const QString problem = officeFontsProblem(officeFontPackages(), &conf);
        return std::pair{problem, conf};
    }();
    return setUp;
}

// "" when the office program can lay the documents out in the tests' fonts, else why not.
inline QString officeFontsProblem()
{
    return officeFontSetUp().first;
}

// The environment in which the office program sees only the tests' fonts.
inline QProcessEnvironment officeEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FONTCONFIG_FILE"), officeFontSetUp().second);
    return env;
}
