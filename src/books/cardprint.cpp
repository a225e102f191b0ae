/*
 * Prints athlete cards: it picks the athletes of a group and team, refreshes their stored names
 * and event lists, and draws one design per athlete in a grid of pages on the shared preview.
 * PrintCard runs the whole path, cardAthletes supplies the data and layoutCards places the cards,
 * with cardFilledText putting an athlete's data in place of the placeholders. Drawing works
 * through the current font, pen and position of one PrintDoc, so a font has to be set before a
 * text is measured or drawn. Lengths are in twips, except the margins passed in, which are tenths
 * of a millimetre.
 */
#include "books/cardprint.h"

#include "books/carddesign.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "documents/athevents.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <cmath>

namespace {

// A cell text is shrunk in these steps while it is wider than its cell, down to the floor.
constexpr double kCardShrinkStep = 0.5;
constexpr double kCardShrinkFloor = 5;
// The frame stands this far outside the printed cells of the table.
constexpr double kCardTableFrame = 30;
// A photo column this narrow or narrower is not printed.
constexpr double kCardNarrowPhotoColumn = 50;
const QString kCardPhotoWord = QStringLiteral("照片");
// Texts are centred vertically by the height of one full-height character.
const QString kCardHeightSample = QStringLiteral("赛");

// A margin of 124, that is 12.4 mm, becomes about 703 twips.
double cardTenthsMmToTwips(double tenths)
{
    return tenths * 1440.0 / 25.4 / 10.0;
}

// The condition that picks the athletes of a range (on tb_Group G, tb_Team T, tb_Ath A); nothing
// when the range can hold nobody.
std::optional<QString> cardRangeWhere(const QString &gName, const QString &tName, QVariantMap &binds)
{
    // Each condition added below puts its value into binds under the same name. The text and the
    // binds belong together and are reused by several statements.
    QString where = QStringLiteral("A.athID > 0");
    if (!gName.isEmpty()) {
        bool ok = false;
        // gName carries the group's number as text and is matched with GgID. Text that is not a
        // whole number can match no group, so no query is needed.
        const int gID = gName.trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
        where += QStringLiteral(" AND G.GgID = :gID");
        binds.insert(QStringLiteral("gID"), gID);
    }
    if (!tName.isEmpty()) {
        where += QStringLiteral(" AND T.tName = :tName");
        binds.insert(QStringLiteral("tName"), tName);
    }
    return where;
}

// Ends in WHERE, so a condition using the aliases G, T and A must follow directly. The inner joins
// leave out athletes without a team or a group.
const QString kCardRangeFrom = QStringLiteral(" FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID"
                                              " INNER JOIN tb_Ath AS A ON T.tID = A.tID WHERE ");

std::optional<QList<CardAthlete>> readCardAthletes(DataAccess &da, int bibDigits, const QString &where,
                                                   const QVariantMap &binds, QString *error)
{
    // Athletes with an empty name get no card. The order keeps a team's cards together, by athlete
    // number within the team.
    auto rs = da.OpenRs(QStringLiteral("SELECT G.gName, A.name, A.sex, A.aNo, A.s, T.tName, A.athID, A.birth, A.events")
                            + kCardRangeFrom + where + QStringLiteral(" AND A.name <> '' ORDER BY T.tID, A.athID"),
                        {}, {}, SqlBinds(binds));
    if (!rs) {
        failWith(error, QStringLiteral("运动员读取失败：") + da.lastError().text());
        return std::nullopt;
    }
    QList<CardAthlete> out;
    for (; !rs->Eof(); rs->MoveNext()) {
        CardAthlete a;
        a.gName = rs->text(0);
        a.name = rs->text(1);
        a.sex = rs->text(2);
        a.aNo = rs->text(3);
        a.s = rs->text(4);
        a.tName = rs->text(5);
        a.aID = rs->value(6).toLongLong();
        a.bib = cardBibText(a.aID, bibDigits);
        a.birth = rs->text(7);
        a.events = rs->text(8);
        out.append(a);
    }
    return out;
}

// Names without tabs and event lists rebuilt for every athlete of the range, in one batch.
bool refreshCardAthletes(DataAccess &da, const QString &where, const QVariantMap &binds, QString *error)
{
    // The range as a subquery on athID, so that the statements below touch the same athletes. Each
    // use needs the binds again.
    const QString inRange = QStringLiteral(" IN (SELECT A.athID") + kCardRangeFrom + where + QLatin1Char(')');
    // Sorting by evID within an athlete gives the event list a fixed order, since the names are
    // appended as they arrive.
    auto entries = da.OpenRs(QStringLiteral("SELECT S.athID, V.event FROM tb_Sign AS S"
                                            " INNER JOIN tb_JBevent AS J ON J.eventID = S.eventID"
                                            " INNER JOIN tb_evID AS V ON V.evID = J.evID WHERE S.athID")
                                 + inRange + QStringLiteral(" ORDER BY S.athID, V.evID"),
                             {}, {}, SqlBinds(binds));
    if (!entries)
        return failWith(error, QStringLiteral("报名项目读取失败：") + da.lastError().text());
    QHash<qint64, QStringList> events;
    for (; !entries->Eof(); entries->MoveNext())
        events[entries->value(0).toLongLong()].append(entries->text(1));
    entries.reset();

    auto athletes = da.OpenRs(QStringLiteral("SELECT athID, events FROM tb_Ath WHERE athID") + inRange, {}, {},
                              SqlBinds(binds));
    if (!athletes)
        return failWith(error, QStringLiteral("运动员读取失败：") + da.lastError().text());
    const QList<std::pair<qint64, QString>> changed = changedAthEventLists(*athletes, events);
    // Both record sets are released before the batch starts to write.
    athletes.reset();

    QSqlError failure;
    const bool stored = runAsOneBatch(
        da,
        [&] {
            // char(9) is the tab; it is removed, not turned into a space. The instr condition
            // keeps names without a tab from being rewritten.
            if (!da.ExecSql(QStringLiteral("UPDATE tb_Ath SET name = REPLACE(name, char(9), '')"
                                           " WHERE instr(name, char(9)) > 0 AND athID")
                                + inRange,
                            {}, {}, SqlBinds(binds)))
                return false;
            return storeAthEventLists(da, changed);
        },
        &failure);
    if (!stored)
        return failWith(error, QStringLiteral("运动员的姓名和项目未能保存：") + failure.text());
    return true;
}

// The size is passed apart from the font because callers shrink it afterwards by setting FontSize
// alone; the design's own font is never altered.
void cardFontOn(PrintDoc &vp, const CardFont &font, double size)
{
    vp.FontName = font.name;
    vp.FontSize = size;
    vp.FontBold = font.bold;
    vp.FontItalic = font.italic;
    vp.TextColor = font.color;
}

// A text centred in a box: across by its width, down by the height of a full-height character.
void cardCentredText(PrintDoc &vp, const QRectF &box, const QString &text)
{
    // Measured in the font now set on the document, so cardFontOn must run first. A text wider
    // than its box gets a negative offset and sticks out equally on both sides.
    const double w = vp.TextWidth(text);
    const double h = vp.TextHeight(kCardHeightSample);
    vp.CurrentX = box.left() + (box.width() - w) / 2;
    vp.CurrentY = box.top() + (box.height() - h) / 2;
    vp.Text(text);
}

void cardRectangle(PrintDoc &vp, const QRectF &box, PrintPenStyle style = PrintPenStyle::Solid)
{
    // The pen goes back to solid after drawing, so a dotted box does not affect the outlines that
    // follow.
    vp.PenStyle = style;
    vp.DrawRectangle(box.left(), box.top(), box.right(), box.bottom());
    vp.PenStyle = PrintPenStyle::Solid;
}

// The picture's box is relative to the card's corner, which x and y give.
void cardPicture(PrintDoc &vp, const CardPicture &picture, double x, double y)
{
    if (picture.shown && !picture.image.isNull())
        vp.DrawPicture(picture.image, x + picture.box.left, y + picture.box.top, picture.box.width, picture.box.height);
}

// The caption and value cells of the shown rows, the photo column and the frame around them.
void drawCardTable(PrintDoc &vp, const CardDesign &d, double x, double y, const CardAthlete *athlete, bool wholePage,
                   const QString &meetName)
{
    const double left = x + d.tableLeft;
    const double top = y + d.tableTop;
    double rowTop = top;
    for (int r = 0; r < CardDesign::TableRows; ++r) {
        // A hidden row does not advance rowTop, so the rows below it close the gap.
        if (!d.rowShown(r))
            continue;
        const CardTableRow &row = d.rows[r];
        double cellLeft = left;
        for (int c = 0; c < 2; ++c) {
            const CardCell &cell = c == 0 ? row.caption : row.value;
            const QRectF box(cellLeft, rowTop, d.colWidths[c], row.height);
            cardRectangle(vp, box);
            const QString text = cardFilledText(cell.text, athlete, wholePage, true, meetName);
            double size = cell.font.size;
            cardFontOn(vp, cell.font, size);
            // Measures again after each half point. A text still too wide at the floor is printed
            // anyway, centred over its cell.
            while (vp.TextWidth(text) > box.width() && size - kCardShrinkStep >= kCardShrinkFloor) {
                size -= kCardShrinkStep;
                vp.FontSize = size;
            }
            cardCentredText(vp, box, text);
            cellLeft += d.colWidths[c];
        }
        rowTop += row.height;
    }
    // So far this is the right edge of the value column; the photo column moves it outward only
    // when it is printed, and the frame follows.
    double right = left + d.colWidths[0] + d.colWidths[1];
    if (d.photoColumnShown() && d.colWidths[2] > kCardNarrowPhotoColumn) {
        // rowTop now stands at the bottom of the last shown row, so the column is as high as the
        // shown rows together: 6 * 450 = 2700 in the built-in design.
        const QRectF column(right, top, d.colWidths[2], rowTop - top);
        cardRectangle(vp, column);
        cardFontOn(vp, CardFont(), CardFont().size);
        cardCentredText(vp, column, kCardPhotoWord);
        right += d.colWidths[2];
    }
    // For the built-in design, placed at the card's corner, the frame runs from 300 to 4905 across
    // and from 870 to 3630 down.
    cardRectangle(vp, QRectF(QPointF(left - kCardTableFrame, top - kCardTableFrame),
                             QPointF(right + kCardTableFrame, rowTop + kCardTableFrame)));
}

// Later parts cover earlier ones: the background lies under everything, the photo covers the word
// in its box, and the badge comes last.
void drawCard(PrintDoc &vp, const CardDesign &d, double x, double y, const CardAthlete *athlete, bool wholePage,
              const QString &meetName)
{
    const double w = d.cardWidthTwips();
    const double h = d.cardHeightTwips();
    if (!d.background.image.isNull())
        vp.DrawPicture(d.background.image, x, y, w, h);
    cardRectangle(vp, QRectF(x, y, w, h));
    for (const CardLabel &label : d.labels) {
        const QString text = cardFilledText(label.text, athlete, wholePage, false, meetName);
        if (text.isEmpty())
            continue;
        // A text longer than its card has room for (a long meet name) stays on the card.
        double size = label.font.size;
        cardFontOn(vp, label.font, size);
        // label.left and w are both measured from the card's left edge, so x does not enter. This
        // shrinks the text until it ends within the card or reaches the floor.
        while (label.left + vp.TextWidth(text) > w && size - kCardShrinkStep >= kCardShrinkFloor) {
            size -= kCardShrinkStep;
            vp.FontSize = size;
        }
        vp.CurrentX = x + label.left;
        vp.CurrentY = y + label.top;
        vp.Text(text);
    }
    drawCardTable(vp, d, x, y, athlete, wholePage, meetName);
    if (d.photoOption == CardPhotoBox) {
        const QRectF box(x + d.photoBox.left, y + d.photoBox.top, d.photoBox.width, d.photoBox.height);
        cardFontOn(vp, CardFont(), CardFont().size);
        cardRectangle(vp, box, PrintPenStyle::Dot);
        cardCentredText(vp, box, kCardPhotoWord);
    }
    // The photo takes its place and size from photoBox, not from the picture's own box.
    if (d.photo.shown && !d.photo.image.isNull())
        vp.DrawPicture(d.photo.image, x + d.photoBox.left, y + d.photoBox.top, d.photoBox.width, d.photoBox.height);
    cardPicture(vp, d.badge, x, y);
}

} // namespace

QString cardBibText(qint64 athID, int bibDigits)
{
    if (bibDigits <= 0)
        return QString();
    // Number 42 with 4 digits gives "0042". A number longer than the cloth allows loses its
    // leading digits: 12345 with 3 digits gives "345".
    return (QStringLiteral("00000") + QString::number(athID)).right(bibDigits);
}

// A text is replaced only when it is one placeholder as a whole; "No. <号码>" or an unknown name in
// brackets is returned as typed.
QString cardFilledText(const QString &text, const CardAthlete *athlete, bool wholePage, bool tableCell,
                       const QString &meetName)
{
    const int field = text.size() > 2 && text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>'))
                          ? int(cardFieldNames().indexOf(text.mid(1, text.size() - 2)))
                          : -1;
    // The combined form also begins with "<" and ends with ">", but what lies between is no field
    // name, so it needs its own test. In a label it stays as typed.
    const bool nameWithSex = tableCell && text == CardNameWithSex;
    if (field < 0 && !nameWithSex)
        return text;
    // The meet's name is every card's, an empty one's too.
    if (text == CardMeetName && !meetName.isEmpty())
        return meetName;
    // Without an athlete, a card that fills up a page is left blank, while a design card shows its
    // placeholders.
    if (!athlete)
        return wholePage ? QString() : text;
    if (nameWithSex)
        return athlete->name + QLatin1Char('(') + athlete->sex + QLatin1Char(')');
    // The numbers are positions in cardFieldNames() and must follow its order.
    switch (field) {
    case 0: return athlete->name;
    case 1: return athlete->sex;
    case 2: return athlete->bib;
    case 3: return athlete->gName;
    case 4: return athlete->tName;
    case 5: return athlete->events;
    default: return QString(); // a meet without a name
    }
}

// An empty list means the range holds nobody; no value at all means that reading or storing
// failed.
std::optional<QList<CardAthlete>> cardAthletes(DataAccess &da, AppContext &ctx, const QString &gName,
                                               const QString &tName, QString *error)
{
    QVariantMap binds;
    const std::optional<QString> where = cardRangeWhere(gName, tName, binds);
    if (!where)
        return QList<CardAthlete>();
    // This first read decides whether there is anything to refresh, so an empty range writes
    // nothing. The list is read again at the end to pick up the cleaned names and new events; a
    // name made only of tabs is empty by then and drops out.
    std::optional<QList<CardAthlete>> athletes = readCardAthletes(da, ctx.BibClothDigits, *where, binds, error);
    if (!athletes || athletes->isEmpty())
        return athletes;
    if (!refreshCardAthletes(da, *where, binds, error))
        return std::nullopt;
    // Cleared only after the refresh has been stored; the earlier returns leave it as it was.
    ctx.AthEventsBuilt = false;
    return readCardAthletes(da, ctx.BibClothDigits, *where, binds, error);
}

void layoutCards(VsPrint &preview, const CardDesign &design, const QList<CardAthlete> &data, const QString &gName,
                 const QString &tName, int Paper, int Orientation, double MarginTop, double MarginBottom,
                 double MarginLeft, double MarginRight, double PageWidth, double PageHeight, int maxPage,
                 bool WholePage, const QString &meetName)
{
    Q_UNUSED(gName);
    Q_UNUSED(PageWidth);
    Q_UNUSED(PageHeight);
    PrintDoc &vp = preview.vp;
    // Without athletes the page of design cards is always full.
    const bool fill = data.isEmpty() || WholePage;
    const double w = design.cardWidthTwips();
    const double h = design.cardHeightTwips();

    // Nothing of an earlier printout stays on the shared preview.
    vp.Tag.clear();
    vp.DocName = tName.isEmpty() ? QStringLiteral("运动员证") : tName + QStringLiteral("-运动员证");
    vp.Header.clear();
    vp.Footer.clear();
    vp.PageBorder = 0;
    vp.setPaperSize(Paper);
    // Any value other than landscape prints upright.
    vp.setOrientation(Orientation == OrientLandscape ? OrientLandscape : OrientPortrait);
    vp.MarginTop = cardTenthsMmToTwips(MarginTop);
    vp.MarginBottom = cardTenthsMmToTwips(MarginBottom);
    vp.MarginLeft = cardTenthsMmToTwips(MarginLeft);
    vp.MarginRight = cardTenthsMmToTwips(MarginRight);
    // A card larger than the printable room still prints, one to a page.
    const int cols = std::max(1, int(std::floor((vp.PageWidth() - vp.MarginLeft - vp.MarginRight) / w)));
    // Paper, orientation and margins must be set before this, as the room is worked out from them.
    // Only whole cards count.
    const int rows = std::max(1, int(std::floor((vp.PageHeight() - vp.MarginTop - vp.MarginBottom) / h)));
    vp.PenWidth = 10;
    // Cells and outlines are drawn over the background picture, which a filled rectangle would
    // cover.
    vp.FillStyle = PrintFillStyle::Transparent;
    vp.StartDoc();

    int page = 1;
    int row = 0;
    int col = 0;
    // Counts card places, not athletes: it runs on past the list while a page is being filled up.
    qsizetype next = 0;
    for (;;) {
        const CardAthlete *athlete = next < data.size() ? &data.at(next) : nullptr;
        // Passes WholePage and not fill, so the page printed without athletes shows the
        // placeholders unless WholePage was asked for.
        drawCard(vp, design, vp.MarginLeft + w * col, vp.MarginTop + h * row, athlete, WholePage, meetName);
        if (++col == cols) {
            col = 0;
            ++row;
        }
        ++next;
        if (row == rows) {
            // Checked only when a page is full. With 8 places, 8 athletes end here without a blank
            // second page, while 10 go on to a second page, where filling adds 6 empty cards. One
            // page is printed even if maxPage is 0.
            if (page >= maxPage || next >= data.size())
                break;
            vp.NewPage();
            ++page;
            row = 0;
        } else if (!fill && next >= data.size()) {
            break;
        }
    }
    vp.EndDoc();
}

// A failure is reported and leaves the preview untouched. An empty range is no failure: it prints
// a page of design cards.
void PrintCard(MeetDb &meet, AppContext &context, const CardDesign &design, const QString &gName, const QString &tName,
               int Paper, int Orientation, double MarginTop, double MarginBottom, double MarginLeft, double MarginRight,
               double PageWidth, double PageHeight, int maxPage, bool WholePage)
{
    QString error;
    const std::optional<QList<CardAthlete>> athletes = cardAthletes(meet.data(), context, gName, tName, &error);
    if (!athletes) {
        MsgBoxEx(error, MsgCritical, MsgTitleNote);
        return;
    }
    VsPrint &preview = printPreview();
    layoutCards(preview, design, *athletes, gName, tName, Paper, Orientation, MarginTop, MarginBottom, MarginLeft,
                MarginRight, PageWidth, PageHeight, maxPage, WholePage, context.CurGameName);
    // Set after the layout, because layoutCards clears the tag.
    preview.vp.Tag = meet.Tag;
    showPrintPreview(preview);
}
