/*
 * Turns rows of the grades table into certificate documents. MakeResultCertificates groups the
 * chosen rows by their key, then takes the groups one after another: a group whose target already
 * exists is only noted, the others go through writeCertificateDocument, which writes the markup
 * into the cache folder and hands it to the bridge for conversion. Key, target and template are
 * worked out from a row alone, and the first row of a key settles them for its whole document. The
 * outcome gathers in a ResultCertificateRun, from which the closing text is built.
 */
#include "books/resultcertificates.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markupwriter.h"
#include "meetdb/archives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// The rows of one document, and where it goes.
struct CertificateDocument {
    QString key;
    QString target;
    QString templ;
    QList<int> rows;
};

// Returns false only when the markup could not be opened or finished. What the conversion itself
// comes to is not returned, so true means handed over, not converted.
bool writeCertificateDocument(AppContext &ctx, DocBridge &bridge, const QList<StatGradeRow> &rows,
                              const CertificateDocument &doc, int action, QString *error)
{
    QString path;
    QFile file;
    if (!OpenReportFile(ctx.CachePath, path, file, error))
        return false;
    MarkupWriter out(file);
    QList<GradeCertificate> certificates;
    for (const int i : doc.rows)
        certificates << resultCertificate(rows.at(i));
    writeGradeCertificates(out, certificates);
    // The converter reads the markup from its path, so the writer has to be finished before the
    // path is handed on.
    if (!out.finish(error))
        return false;
    bridge.ConvertXmlDoc(QStringLiteral("证/卡"), path, doc.target, doc.templ, action);
    return true;
}

} // namespace

QList<int> resultCertificateRows(int answer, int rowCount, int current)
{
    QList<int> rows;
    if (answer == MsgYes) {
        for (int i = 0; i < rowCount; ++i)
            rows << i;
    } else if (answer == MsgNo && current >= 0 && current < rowCount) {
        // With no current row (-1) or an index past the end the list stays empty, just as for
        // Cancel.
        rows << current;
    }
    return rows;
}

QString resultCertificateQuestion()
{
    return QStringLiteral("是否生成所有运动员的成绩证明？\r\n\r\n若生成所有成绩证明，请点击【是】\r\n\r\n"
                          "若只生成当前行的成绩证明，请点击“否”\r\n\r\n若不生成点击【取消】");
}

QString resultCertificateKey(const StatGradeRow &row)
{
    // An empty field still leaves its blank, so the parts keep their places. The joined text
    // serves both for grouping and as the file name, which is why rows that share it must share a
    // document.
    QString key = QStringList{row.grade, row.gName, row.sexName, row.event, row.roundName}.join(QLatin1Char(' '));
    return key.replace(QLatin1Char('/'), QLatin1Char('_'));
}

GradeCertificate resultCertificate(const StatGradeRow &row)
{
    GradeCertificate c;
    c.name = row.name;
    // "男子" becomes "男" here, while the event line below keeps the whole sex name.
    c.sex = row.sexName.left(1);
    c.team = row.tName;
    c.event = row.gName + QLatin1Char(' ') + row.sexName + QLatin1Char(' ') + row.event;
    c.result = row.result;
    c.wind = row.wind;
    return c;
}

QString resultCertificateTarget(const QString &appPath, const StatGradeRow &row, bool currentOnly)
{
    QString name = resultCertificateKey(row);
    if (currentOnly)
        name += QLatin1Char(' ') + row.tName + QLatin1Char(' ') + row.name;
    return appPath + QStringLiteral("/成绩证明/") + captionFileName(QString(), name, QStringLiteral(".DOCX"));
}

QString resultCertificateTemplate(const QString &appPath, const StatGradeRow &row)
{
    // The total flag is asked first, so a total stays with the combined template even when its key
    // contains "米".
    const RoundKind kind = row.total                                                  ? RoundKind::Combined
                           : resultCertificateKey(row).contains(QStringLiteral("米")) ? RoundKind::Track
                                                                                      : RoundKind::Field;
    return gradeTemplatePath(appPath, kind);
}

ResultCertificateRun MakeResultCertificates(AppContext &ctx, DocBridge &bridge, const QList<StatGradeRow> &rows,
                                            const QList<int> &chosen, bool currentOnly,
                                            const std::function<void(int row)> &onRow)
{
    // The rows of one key make one document, in the order of their first row (the table lists
    // them together; a key that came back later would otherwise find its own document made).
    QList<CertificateDocument> documents;
    for (const int i : chosen) {
        if (i < 0 || i >= rows.size())
            continue;
        const QString key = resultCertificateKey(rows.at(i));
        auto doc = std::find_if(documents.begin(), documents.end(), [&key](const CertificateDocument &d) { return d.key == key; });
        if (doc == documents.end()) {
            documents.append({key, resultCertificateTarget(ctx.AppPath, rows.at(i), currentOnly),
                              resultCertificateTemplate(ctx.AppPath, rows.at(i)), {}});
            // Appending may move the list's storage, so the iterator is taken anew instead of
            // using the one from the search.
            doc = documents.end() - 1;
        }
        doc->rows << i;
    }
    qsizetype taken = 0;
    for (const CertificateDocument &doc : documents)
        taken += doc.rows.size();
    // Rows are counted here, not documents, and after the invalid indexes are dropped: {3, -1}
    // counts as one and gives action 1, while two athletes in one document give 0.
    const int action = taken == 1 ? 1 : 0;

    ResultCertificateRun run;
    for (const CertificateDocument &doc : documents) {
        // Rows are reported before the check for an existing file, so the rows of a kept document
        // are told too.
        if (onRow)
            for (const int i : doc.rows)
                onRow(i);
        // No markup is written for a document that stays as it is: none is left behind.
        if (QFileInfo::exists(doc.target)) {
            run.kept << doc.target;
            continue;
        }
        QString why;
        if (!writeCertificateDocument(ctx, bridge, rows, doc, action, &why)) {
            // Only the first failure's reason is kept; the loop goes on with the next document.
            if (run.error.isEmpty())
                run.error = why;
            continue;
        }
        ++run.documents;
    }
    return run;
}

QString resultCertificatesDoneText(const ResultCertificateRun &run)
{
    QString text = QStringLiteral("成绩证明生成完成！");
    if (!run.kept.isEmpty()) {
        text += QStringLiteral("\r\n\r\n以下成绩证明已经存在，保留原文件未重新生成（如需重新生成，请先删除）：");
        for (const QString &path : run.kept)
            text += QStringLiteral("\r\n") + QFileInfo(path).fileName();
    }
    if (!run.error.isEmpty())
        text += QStringLiteral("\r\n\r\n") + run.error;
    return text;
}
