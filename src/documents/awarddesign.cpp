/*
 * Keeps certificate designs in tb_Award and turns them into print markup. A design is a paper row
 * and a list of text rows, with fields joined by "|"; a row's Name carries the kind, and the order
 * of awID is the order of the texts. LoadAwardDesigns renumbers the ids and then reads options and
 * designs, while SaveAwardDesign builds and checks its rows first and then writes them in one
 * batch. For printing, WriteAwardMarkup goes through the certificates and fills the design's
 * placeholders with their values.
 */
#include "documents/awarddesign.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/texthelpers.h"
#include "documents/markupwriter.h"

#include <algorithm>

namespace {

// The designer's starting value of every field of a text row.
const QStringList &awardTextStart()
{
    // The entries stand in stored order; set() fills short rows from here, so the list must reach
    // as far as the highest field index.
    static const QStringList start{QStringLiteral("0"),  QStringLiteral("0"),    QStringLiteral("0"),  QStringLiteral("0"),
                                   QString(),            QStringLiteral("宋体"), QStringLiteral("28"), QStringLiteral("0"),
                                   QStringLiteral("0"),  QStringLiteral("0"),    QStringLiteral("0")};
    return start;
}

QString awardFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("失败：") + da.lastError().text();
}

// A stored flag: "1", "True", or any number but 0 (what the older programs wrote for True).
bool awardFlag(const QString &field)
{
    const QString f = field.trimmed();
    if (f.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    // So "-1" is true, while "0", an empty field and a word such as "yes" are false.
    bool ok = false;
    const double n = f.toDouble(&ok);
    return ok && n != 0;
}

// Every character that never enters a stored text except "|" (and tabs) stays: the designer
// cleans the rest as the operator types, and a design from elsewhere may hold backslashes.
QString withoutRowBreakers(const QString &text)
{
    // CleanText spares what allowed lists, so the forbidden set without "|" leaves "|", tabs and
    // hidden controls to be removed: "A|B*" becomes "AB*". A "|" left in would split the row into
    // one field too many when it is read.
    QString allowed = forbiddenChars();
    allowed.remove(QLatin1Char('|'));
    return CleanText(text, QString(), false, 0, allowed);
}

// The id a new row takes: above every row there is, never below 0.
std::optional<qint64> nextAwardId(DataAccess &da)
{
    // MAX is Null on an empty table, which IFNULL turns into -1 and so into id 0. A highest id of
    // 7 gives 8; a table holding just a row at -1 gives 0.
    const std::optional<qint64> highest = queryNumber(da, QStringLiteral("SELECT IFNULL(MAX(awID), -1) FROM tb_Award"));
    if (!highest)
        return std::nullopt;
    return std::max<qint64>(*highest + 1, 0);
}

// Writes val into the row of that name, adding the row (at id, or the next free one) when there
// is none. False when a statement failed (it is counted by the batch around it).
bool putAwardRow(DataAccess &da, const QString &name, const QString &val, std::optional<qint64> id = std::nullopt)
{
    // The UPDATE comes first and its row count tells whether the name exists, so an existing row
    // keeps its awID and id matters just for an insert.
    if (!da.ExecSql(QStringLiteral("UPDATE tb_Award SET val = :val WHERE Name = :name"), {}, {},
                    {{QStringLiteral("val"), val}, {QStringLiteral("name"), name}}))
        return false;
    if (da.lastRowsAffected() > 0)
        return true;
    if (!id)
        id = nextAwardId(da);
    if (!id) {
        da.noteFailure(da.lastError());
        return false;
    }
    return da.ExecSql(QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (:id, :name, :val)"), {}, {},
                      {{QStringLiteral("id"), *id}, {QStringLiteral("name"), name}, {QStringLiteral("val"), val}});
}

// Sets fields of McSJCh (by index), keeping the others; the row is added (at -1 when that id is
// free) with the default places when it is missing. False when a statement failed (counted).
bool putAwardOptionFields(DataAccess &da, const QMap<int, QString> &values)
{
    const std::optional<QStringList> stored =
        queryTexts(da, QStringLiteral("SELECT val FROM tb_Award WHERE Name = 'McSJCh' ORDER BY awID"));
    const std::optional<qint64> atMinusOne = queryNumber(da, QStringLiteral("SELECT COUNT(*) FROM tb_Award WHERE awID = -1"));
    if (!stored || !atMinusOne) {
        da.noteFailure(da.lastError());
        return false;
    }
    QStringList fields = stored->isEmpty() ? QStringList{QString::number(AwardOptions().places)}
                                           : stored->first().split(QLatin1Char('|'));
    // Padding to three makes indexes 0 to 2 valid for the assignments below: a stored "8" becomes
    // "8|0|0", and setting field 1 to "1" gives "8|1|0". Fields past the third stay as stored.
    while (fields.size() < 3)
        fields << QStringLiteral("0");
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        fields[it.key()] = it.value();
    // RenumberAwardRows leaves ids below 0 alone, so a row added at -1 keeps its id. When -1 is
    // taken, putAwardRow picks the next free one.
    return putAwardRow(da, QStringLiteral("McSJCh"), fields.join(QLatin1Char('|')),
                       *atMinusOne == 0 ? std::optional<qint64>(-1) : std::nullopt);
}

// A value in a certificate never acts as a line break of the text.
QString awardValueText(const QString &value)
{
    // certificateText uses "$" as the line break mark, so a "$" in a value is swapped for its
    // full-width form.
    QString v = value;
    return v.replace(QLatin1Char('$'), QChar(0xFF04));
}

} // namespace

// ---- AwardText ----

AwardText::AwardText() : m_fields(awardTextStart()) {}

AwardText::AwardText(const QStringList &fields) : m_fields(fields) {}

QString AwardText::fontName() const
{
    const QString name = m_fields.value(FontName).trimmed();
    return name.isEmpty() ? awardTextStart().at(FontName) : name;
}

quint32 AwardText::colour() const
{
    // The mask keeps the low 24 bits, so -1 reads as FFFFFF; an unreadable field gives 0, which is
    // black.
    bool ok = false;
    const qint64 c = m_fields.value(Colour).trimmed().toLongLong(&ok);
    return ok ? quint32(c) & 0xFFFFFF : 0;
}

int AwardText::alignment() const
{
    bool ok = false;
    const int a = m_fields.value(Alignment).trimmed().toInt(&ok);
    return ok && a >= AlignLeft && a <= AlignCentre ? a : AlignLeft;
}

void AwardText::setGeometry(double left, double top, double width, double height)
{
    set(Left, storedNumber(left));
    set(Top, storedNumber(top));
    set(Width, storedNumber(width));
    set(Height, storedNumber(height));
}

QString AwardText::storedNumber(double value)
{
    // The value passes through float and is written with seven significant digits: 1234.56789
    // becomes "1234.568".
    return QString::number(double(float(value)), 'g', 7);
}

double AwardText::number(Field field, double fallback) const
{
    bool ok = false;
    const double n = m_fields.value(field).trimmed().toDouble(&ok);
    return ok ? n : fallback;
}

bool AwardText::flag(Field field) const
{
    return awardFlag(m_fields.value(field));
}

void AwardText::set(Field field, const QString &value)
{
    // Gaps are filled with the starting values, not blanks: setting index 7 on a row of five
    // fields first adds the starting entries 5, 6 and 7, and the last of them is then overwritten.
    while (m_fields.size() <= field)
        m_fields << awardTextStart().at(m_fields.size());
    m_fields[field] = value;
}

// ---- The rows ----

QString awardKindCode(AwardKind kind)
{
    // The number is part of the stored row names ("Paper" or "lb" plus this code), so changing an
    // enumerator's value would cut the kind off from its saved rows.
    return QString::number(int(kind));
}

std::optional<AwardOptions> ReadAwardOptions(DataAccess &da, QString *error)
{
    const std::optional<QStringList> rows =
        queryTexts(da, QStringLiteral("SELECT val FROM tb_Award WHERE Name = 'McSJCh' ORDER BY awID"));
    if (!rows) {
        failWith(error, awardFailure(QStringLiteral("读取奖状设置"), da));
        return std::nullopt;
    }
    // Having no row yet is no failure: the defaults hold. An unreadable places field likewise
    // keeps its default, while missing flags read as false.
    AwardOptions options;
    if (rows->isEmpty())
        return options;
    const QStringList f = rows->first().split(QLatin1Char('|'));
    bool ok = false;
    const int places = f.value(0).trimmed().toInt(&ok);
    if (ok)
        options.places = places;
    options.handTime = awardFlag(f.value(1));
    options.chineseUnits = awardFlag(f.value(2));
    return options;
}

bool RenumberAwardRows(DataAccess &da, QString *error)
{
    const std::optional<QStringList> ids =
        queryTexts(da, QStringLiteral("SELECT awID FROM tb_Award WHERE awID >= 0 ORDER BY awID"));
    if (!ids)
        return failWith(error, awardFailure(QStringLiteral("读取奖状设计"), da));
    if (ids->isEmpty())
        return true;
    const qint64 lowest = ids->first().toLongLong();
    // With distinct ids, a last id equal to lowest + count - 1 means there are no gaps: 3, 4, 5 is
    // left alone, while 3, 5, 9 becomes 3, 4, 5.
    if (ids->last().toLongLong() == lowest + ids->size() - 1)
        return true;
    // In ascending order every row moves down onto an id that is free by then: the row that
    // held it has moved already, or it is the row itself.
    SqlBatch batch(da);
    for (qsizetype i = 0; i < ids->size(); ++i) {
        const qint64 from = ids->at(i).toLongLong();
        if (from != lowest + i
            && !da.ExecSql(QStringLiteral("UPDATE tb_Award SET awID = :to WHERE awID = :from"), {}, {},
                           {{QStringLiteral("to"), lowest + i}, {QStringLiteral("from"), from}}))
            break;
    }
    if (!batch.finish())
        return failWith(error, QStringLiteral("整理奖状设计失败：") + batch.error().text());
    return true;
}

std::optional<AwardDesign> ReadAwardKind(DataAccess &da, AwardKind kind, QString *error)
{
    const QString code = awardKindCode(kind);
    // Sorting by awID gives the texts back in the order they were saved, as SaveAwardDesign hands
    // out rising ids.
    auto rs = da.OpenRs(QStringLiteral("SELECT Name, IFNULL(val, '') FROM tb_Award WHERE Name = :paper OR Name = :text ORDER BY awID"),
                        {}, {},
                        {{QStringLiteral("paper"), QStringLiteral("Paper") + code}, {QStringLiteral("text"), QStringLiteral("lb") + code}});
    if (!rs) {
        failWith(error, awardFailure(QStringLiteral("读取奖状设计"), da));
        return std::nullopt;
    }
    AwardDesign design;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QStringList fields = rs->text(1).split(QLatin1Char('|'));
        if (!rs->text(0).startsWith(QLatin1String("Paper"), Qt::CaseInsensitive)) {
            design.items << AwardText(fields);
            continue;
        }
        // A paper row without its size leaves the paper as it was.
        if (fields.size() < 4)
            continue;
        design.paperStored = true;
        design.paperName = fields.at(0);
        design.landscape = awardFlag(fields.at(1));
        design.widthMm = fields.at(2).trimmed().toDouble();
        design.heightMm = fields.at(3).trimmed().toDouble();
    }
    return design;
}

std::optional<AwardDesignSet> LoadAwardDesigns(DataAccess &da, QString *error)
{
    // Renumbering comes before the reads, and the first failure gives up the whole set, so a
    // caller never gets some kinds without the others.
    if (!RenumberAwardRows(da, error))
        return std::nullopt;
    AwardDesignSet set;
    const std::optional<AwardOptions> options = ReadAwardOptions(da, error);
    if (!options)
        return std::nullopt;
    set.options = *options;
    for (const AwardKind kind : {AwardKind::Individual, AwardKind::Team, AwardKind::Proof}) {
        std::optional<AwardDesign> design = ReadAwardKind(da, kind, error);
        if (!design)
            return std::nullopt;
        set.kinds.insert(kind, *design);
    }
    return set;
}

std::optional<AwardDesign> readAwardDesign(DataAccess &da, bool team, QString *error)
{
    std::optional<AwardDesign> design = ReadAwardKind(da, team ? AwardKind::Team : AwardKind::Individual, error);
    // No design comes back in two cases: the read failed, and ReadAwardKind has passed on the
    // reason, or the kind lacks its texts or its paper, and no reason is given.
    if (!design || design->items.isEmpty() || !design->paperStored)
        return std::nullopt;
    return design;
}

// Replaces the kind's stored texts as a whole and updates its paper row and the format flags
// shared by the kinds. Paper sizes are kept as whole millimetres, so 209.6 is stored as 210.
bool SaveAwardDesign(DataAccess &da, AwardKind kind, const AwardDesign &design, bool handTime, bool chineseUnits,
                     QString *error)
{
    const QString code = awardKindCode(kind);
    // Every row is made and measured before anything is written.
    const QString paper = QStringList{withoutRowBreakers(design.paperName), design.landscape ? QStringLiteral("1") : QStringLiteral("0"),
                                      QString::number(qRound(design.widthMm)), QString::number(qRound(design.heightMm))}
                              .join(QLatin1Char('|'));
    QStringList texts;
    for (qsizetype i = 0; i < design.items.size(); ++i) {
        // Eleven fields each: a short row takes the starting values (setting its last field
        // fills the ones before it), a broken long one loses what follows its alignment.
        AwardText item(design.items.at(i).fields().mid(0, AwardText::FieldCount));
        item.setAlignment(item.alignment());
        item.setText(withoutRowBreakers(item.text()));
        item.setFontName(withoutRowBreakers(item.fontName()));
        const QString row = item.row();
        // The limit covers the whole row, position and font settings included. Going over it
        // returns before the batch is opened, so the stored design stays as it was.
        if (row.size() > kAwardValueLength)
            return failWith(error, QStringLiteral("第%1个文字“%2”太长：连同位置、字体等设置共%3个字符，超过%4个字符，无法保存。请缩短该文字。")
                                       .arg(QString::number(i + 1),
                                            item.text().left(10) + (item.text().size() > 10 ? QStringLiteral("…") : QString()),
                                            QString::number(row.size()), QString::number(kAwardValueLength)));
        texts << row;
    }
    if (paper.size() > kAwardValueLength)
        return failWith(error, QStringLiteral("纸张名称太长，无法保存。"));

    SqlBatch batch(da);
    // The lambda lets a failed step skip the rest and still arrive at batch.finish(), which
    // reports the failure.
    [&] {
        // 1. The format fields of McSJCh beside its places.
        if (!putAwardOptionFields(da, {{1, handTime ? QStringLiteral("1") : QStringLiteral("0")},
                                       {2, chineseUnits ? QStringLiteral("1") : QStringLiteral("0")}}))
            return;
        // 2. The paper.
        if (!putAwardRow(da, QStringLiteral("Paper") + code, paper))
            return;
        // 3. The texts, in the design's order.
        if (!da.ExecSql(QStringLiteral("DELETE FROM tb_Award WHERE Name = :name"), {}, {},
                        {{QStringLiteral("name"), QStringLiteral("lb") + code}}))
            return;
        // Asked after the paper row is in place, or a newly added paper could hold the first
        // text's id. With 4 as the highest id left, three texts take 5, 6 and 7.
        std::optional<qint64> id = nextAwardId(da);
        if (!id) {
            da.noteFailure(da.lastError());
            return;
        }
        for (const QString &row : texts)
            if (!da.ExecSql(QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (:id, :name, :val)"), {}, {},
                            {{QStringLiteral("id"), (*id)++}, {QStringLiteral("name"), QStringLiteral("lb") + code},
                             {QStringLiteral("val"), row}}))
                return;
    }();
    if (!batch.finish())
        return failWith(error, QStringLiteral("保存奖状设计失败：") + batch.error().text());
    return true;
}

QString awardDateText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool WriteAwardDate(DataAccess &da, const std::function<QDateTime()> &clock, QString *error)
{
    // An empty clock means the system time. The result of putAwardRow below is dropped because the
    // batch reports a failed statement.
    const QString when = awardDateText(clock ? clock() : QDateTime::currentDateTime());
    SqlBatch batch(da);
    putAwardRow(da, QStringLiteral("AwardDate"), when);
    if (!batch.finish())
        return failWith(error, QStringLiteral("保存奖状设计时间失败：") + batch.error().text());
    return true;
}

bool WriteAwardPlaces(DataAccess &da, int places, QString *error)
{
    SqlBatch batch(da);
    // Just the first field changes: "8|1|0" with places 3 becomes "3|1|0".
    putAwardOptionFields(da, {{0, QString::number(places)}});
    if (!batch.finish())
        return failWith(error, QStringLiteral("保存奖状打印名次失败：") + batch.error().text());
    return true;
}

// ---- The certificate markup ----

const QStringList &awardPlaceholders()
{
    static const QStringList placeholders{
        QStringLiteral("[姓名]"),     QStringLiteral("[单位]"),     QStringLiteral("[组别]"),   QStringLiteral("[项目]"),
        QStringLiteral("[成绩]"),     QStringLiteral("[学籍号]"),   QStringLiteral("[身份证号]"), QStringLiteral("[单位全名]"),
        QStringLiteral("[性别]"),     QStringLiteral("[名次]"),     QStringLiteral("[运动会名]"), QStringLiteral("[比赛日期]"),
        QStringLiteral("[打印日期]"), QStringLiteral("[出生日期]"), QStringLiteral("[号码]"),   QStringLiteral("[等级]"),
        QStringLiteral("[指导教师]")};
    return placeholders;
}

QString NextPlaceholder(int &start, const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('['), std::max(start, 0));
    if (open < 0)
        return QString();
    const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0)
        return QString();
    // The next search starts just past this "[", so repeated calls with the same start walk
    // through the text. In "[姓名] [单位]" the first call returns "[姓名]" and sets start to 1, and the
    // second finds the "[" at 5. When nothing is found start keeps its value, so the empty result
    // is what ends a loop.
    start = int(open) + 1;
    return text.mid(open, close - open + 1);
}

QString placeNumeral(const QString &placeText, int highest)
{
    static const QStringList numerals{QStringLiteral("一"),   QStringLiteral("二"),   QStringLiteral("三"),   QStringLiteral("四"),
                                      QStringLiteral("五"),   QStringLiteral("六"),   QStringLiteral("七"),   QStringLiteral("八"),
                                      QStringLiteral("九"),   QStringLiteral("十"),   QStringLiteral("十一"), QStringLiteral("十二"),
                                      QStringLiteral("十三"), QStringLiteral("十四"), QStringLiteral("十五"), QStringLiteral("十六")};
    bool ok = false;
    const int place = placeText.trimmed().toInt(&ok);
    // With highest 8, "3" becomes 三 while "9" stays "9", as does a text that is no number. The
    // list caps the range at 16, whatever highest says.
    return ok && place >= 1 && place <= std::min<int>(highest, int(numerals.size())) ? numerals.at(place - 1) : placeText;
}

QString certificatePa(const QStringList &fields)
{
    QStringList out = fields;
    // The first four fields go from twips to centimetres with two decimals: divided by the twips
    // per millimetre, then by 10.
    for (int i = 0; i < 4 && i < out.size(); ++i)
        out[i] = QString::number(out.at(i).toDouble() / kAwardTwipsPerMm / 10, 'f', 2);
    // The text itself travels in the v attribute that WriteAwardMarkup writes beside this one.
    if (out.size() > AwardText::Text)
        out[AwardText::Text] = QStringLiteral("=");
    if (out.size() > AwardText::Colour) {
        const qint64 colour = out.at(AwardText::Colour).toLongLong();
        // The lowest byte is written first: 255 gives "FF0000" and 16711680 gives "0000FF".
        out[AwardText::Colour] = QStringLiteral("%1%2%3")
                                     .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
                                     .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                                     .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                                     .toUpper();
    }
    return out.join(QLatin1Char(','));
}

QString certificateText(const QString &design, const AwardPlaceholders &values)
{
    QString text = design;
    // "\r\n" has to go before the lone "\n", or a "\r" would stay in front of the "$". Values are
    // put in after this step, so it touches the design's own text alone.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("$")).replace(QLatin1Char('\n'), QLatin1Char('$'));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(it.key(), awardValueText(it.value()));
    return text;
}

void WriteAwardMarkup(MarkupWriter &out, const AwardDesign &design, const QList<AwardPlaceholders> &certificates)
{
    // Sizes are divided by 10 to give centimetres, 210 mm becoming 21; they are set once for the
    // document, so the certificates share one page size.
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("奖证")},
                       {QStringLiteral("pT"), markupNumber(design.widthMm / 10) + QLatin1Char(',') + markupNumber(design.heightMm / 10)},
                       {QStringLiteral("pM"), QStringLiteral("1,1,1,1,1,1")}});
    for (const AwardPlaceholders &values : certificates) {
        out.begin(QStringLiteral("a"));
        for (const AwardText &item : design.items)
            out.empty(QStringLiteral("p"), {{QStringLiteral("pa"), certificatePa(item.fields())},
                                            {QStringLiteral("v"), certificateText(item.text(), values)}});
        out.end();
    }
}
