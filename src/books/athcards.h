// Word card files with photos: the athletes' entry cards (参赛证) and the passes of the teams'
// staff (随队人员证). Both are card documents for the converter's card templates, which the
// operators keep in the program folder's "参赛证" folder: the table layout puts several cards on
// a page in the cells of the template's first table, the plain layout one card to a page.
#pragma once
#include <QList>
#include <QString>

class DataAccess;
class DocBridge;
struct AppContext;

inline const QString AthCardsFolder = QStringLiteral("参赛证");

// The question that chooses the template's layout: Yes the table layout ("1"), No the plain one.
QString askAthCardLayout();

// Where the cards of a label go: AppPath/参赛证/<label>-参赛证.docx, the label (the meet name
// when empty) made one plain file name.
QString athCardsTarget(const AppContext &ctx, const QString &label);
// Where the staff passes go: AppPath/参赛证/<meet name>-随队人员证.docx.
QString staffCardsTarget(const AppContext &ctx);

// One card per athlete (id above 0) of the teams chosen, in id order: teams lists team ids; when
// it is empty, every team of the groups listed; when both are empty, every team. Group names come
// from the groups listed (every group when none is). A label ending in "男子" or "女子" keeps the
// athletes of that sex and takes the table layout. tableStyle "1" or "0" chooses the layout (one
// file of a run of files: it is only written); empty, the layout is asked for (unless the label
// chose it), the file is opened and, without a sex in the label, a box says where it lies.
// False when nothing was written: a read failed (why in error), the target could not be readied
// or the conversion failed (the bridge has said why).
bool MakeAthCards(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QList<int> &groups, const QList<int> &teams,
                  const QString &label, const QString &tableStyle, QString *error = nullptr);

// One pass per staff member of every team (tb_TeamLD, by team), the layout asked for, the file
// opened and its place told. Without staff nothing is asked, written or shown. False when nothing
// was written.
bool MakeStaffCards(AppContext &ctx, DocBridge &bridge, DataAccess &da, QString *error = nullptr);
