// Result certificates (成绩证明) of the grades table in the statistics window: one Word document
// per grade, group, sex, event and round, each holding a certificate per athlete, written by
// result entry's certificate writer (results/certificates.h) on the user's templates in
// "成绩证明/模板" of the program folder.
//
// A document that is already there is left as it is (the user may have edited it) and named in
// the closing box, so that nobody takes a stale certificate for a fresh one.
#pragma once
#include "books/statfillers.h"
#include "results/certificates.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DocBridge;
struct AppContext;

// The rows the answer to the question chooses: Yes every row, No the current one (when it is a
// row of the table), Cancel none.
QList<int> resultCertificateRows(int answer, int rowCount, int current);
// "是否生成所有运动员的成绩证明？…" (Yes/No/Cancel).
QString resultCertificateQuestion();

// Grade, group, sex, event and round joined by blanks, every "/" made "_".
QString resultCertificateKey(const StatGradeRow &row);
// The certificate of a row: name, the sex's first character, team, "group sex event", result,
// wind (no meet name or day: the templates carry them).
GradeCertificate resultCertificate(const StatGradeRow &row);
// "<appPath>/成绩证明/<key>.DOCX"; for the current row alone the key, team and name. One plain
// file name whatever the names hold.
QString resultCertificateTarget(const QString &appPath, const StatGradeRow &row, bool currentOnly);
// The template: a combined event's total the combined one, a key with "米" the track one, else
// the field one.
QString resultCertificateTemplate(const QString &appPath, const StatGradeRow &row);

struct ResultCertificateRun {
    int documents = 0;   // documents handed to the converter
    QStringList kept;    // documents that were there already and were left as they were
    QString error;       // why a document's markup could not be written; empty when all were
};

// The documents of the chosen rows (indexes into rows, in the order given); rows of one key
// share a document. A new document opens when it is the only row chosen; with currentOnly the
// file name carries the team and name. onRow is told each row as it is taken. A failed
// conversion is reported by the bridge and the remaining documents are still written.
ResultCertificateRun MakeResultCertificates(AppContext &ctx, DocBridge &bridge, const QList<StatGradeRow> &rows,
                                            const QList<int> &chosen, bool currentOnly,
                                            const std::function<void(int row)> &onRow = {});
// The closing box: "成绩证明生成完成！", the documents kept and the failure, if any.
QString resultCertificatesDoneText(const ResultCertificateRun &run);
