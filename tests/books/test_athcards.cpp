// The Word card files: the athletes' cards and the staff passes as the card documents say them
// (sex from the label, the layout asked or given, the heading, photos over 1024 characters, event
// names and identity numbers, the teams chosen, the file's name and the box that tells where it
// lies), and both files converted into the program's card templates, opened by an office program.
#include "books/athcards.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/sourcetree.h"
#include "support/tempappfolder.h"
#include "stocktemplates.h"

#include <QBuffer>
#include <QDomDocument>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// A real picture as the sign-up site stores photos (base64 of its bytes), its file made exactly
// `bytes` long by a comment chunk.
QString athCardPhoto(int bytes)
{
    // The picture is one flat colour, so its PNG stays small and leaves room to be padded up to
    // the size asked for.
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The closing chunk is exactly 12 bytes (length, type and CRC of 4 each, no data). It is cut
    // off here and put back last, because a PNG must end with it.
    const QByteArray end = png.right(12); // IEND
    png.chop(12);
    // Besides the picture and its end, the comment chunk costs 12 bytes of length, type and CRC,
    // and 8 for "Comment" with its zero byte. With 100 bytes of picture and 200 wanted, pad is 200
    // - 100 - 12 - 12 - 8 = 68. A negative pad means the size asked for is too small to reach.
    const qsizetype pad = bytes - png.size() - end.size() - 12 - 8;
    EXPECT_GE(pad, 0);
    const QByteArray body = QByteArray("tEXtComment", 11) + '\0' + QByteArray(pad, 'x');
    QByteArray chunk(4, '\0');
    // The length field counts the data alone, so the four type letters at the front of body are
    // taken off; PNG numbers are big-endian.
    qToBigEndian<quint32>(quint32(body.size() - 4), chunk.data());
    chunk += body;
    QByteArray crc(4, '\0');
    // The CRC covers the type and the data but not the length field, which is why it runs over
    // body before the length is part of it.
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), crc.data());
    png += chunk + crc + end;
    EXPECT_EQ(png.size(), bytes);
    // A wrong length or CRC could spoil the file, so the finished bytes are decoded once more
    // before they serve as a photo.
    EXPECT_FALSE(QImage::fromData(png).isNull());
    return QString::fromLatin1(png.toBase64());
}

// One "a" element of a card document: its attributes by name, and whether it has a "p" child,
// which carries the photo.
struct CardRecord {
    QMap<QString, QString> attrs;
    bool photo = false;
};

// Each test gets a fresh folder, meet and message-box hook. A test makes a file through a
// CopyingBridge, then reads the markup left at the target with written() and records(). Answers to
// questions have to be set before the call that asks them.
class AthCardsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test works on a meet that
        // did not open.
        ASSERT_TRUE(meet.isOpen());
        // The slash is deliberate: the heading must show it, while the file name must carry "_" in
        // its place.
        ctx.CurGameName = QStringLiteral("春季/运动会");
        ctx.BibClothDigits = 3;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        // The rows below and the tests name these teams by id, group times 1000 plus number: 1001,
        // 1002, 2001 and 3001.
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        const int run = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        const int relay = meet.addCatalogueEvent(150, QStringLiteral("男子"), QStringLiteral("4×100米A"));
        const int jump = meet.addCatalogueEvent(301, QStringLiteral("女子"), QStringLiteral("跳远"));
        meet.addAthlete(101, 1001, QStringLiteral("张一"));
        meet.addAthlete(102, 1001, QStringLiteral("李二"), QStringLiteral("女"));
        meet.addAthlete(103, 1002, QStringLiteral("王三"));
        meet.addAthlete(201, 2001, QStringLiteral("赵四"), QStringLiteral("女"));
        meet.addAthlete(301, 3001, QStringLiteral("孙五"));
        // This nameless row enters the relay for team 1001 and must not become a card: the tests
        // expect the five named athletes only.
        meet.addAthlete(-3, 1001, QString()); // a team's entry
        // The relay is entered before the 100米, yet the card is expected to list the 100米 first,
        // so the order of entry must not show.
        meet.addEntry(101, 1, relay);
        meet.addEntry(101, 1, run);
        meet.addEntry(102, 1, jump);
        meet.addEntry(-3, 1, relay);
        // The values derive from the id: athlete 101 gets number S101, identity 11010101 and birth
        // 2010-01-01. The second statement then overwrites 102's identity with one holding an
        // apostrophe (doubled for SQL), so it has to come after the first.
        meet.exec({QStringLiteral("UPDATE tb_Ath SET aNo = 'S' || athID, s = '11010' || athID, birth = '2010-01-0' || (athID % 10)"),
                   QStringLiteral("UPDATE tb_Ath SET s = '1101''05' WHERE athID = 102"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateS', '2026-05-01'), ('日期', 'dateE', '2026-05-03')")});
        // Base64 turns 3 bytes into 4 characters: 768 bytes give 1024. For 102, 759 bytes give
        // 1012, and the 13 characters of the "data:;base64," prefix make 1025, so the two photos
        // lie on either side of the limit.
        setPhoto(101, athCardPhoto(768));                                  // 1024 characters: no photo
        setPhoto(102, QStringLiteral("data:;base64,") + athCardPhoto(759)); // 1025 characters
    }
    void setPhoto(qint64 athID, const QString &photo)
    {
        // The photo can be filled in before the id because neither base64 nor the prefix contains
        // a "%" that the second arg() could take for a place marker.
        meet.exec({QStringLiteral("UPDATE tb_Ath SET p = '%1' WHERE athID = %2").arg(photo).arg(athID)});
        // The comparison adds 1 for athlete 102 alone. It guards the two lengths the limit test
        // rests on; a failure leaves this helper but not SetUp.
        ASSERT_EQ(meet.value(QStringLiteral("SELECT length(p) FROM tb_Ath WHERE athID = %1").arg(athID)).toInt(), 1024 + (athID == 102));
    }
    // The card document the converter was given (the copying converter put it at the target).
    QDomElement written(const QString &target)
    {
        // The checks are EXPECT because ASSERT can only be used in functions returning void. The
        // bytes are GB18030 and are decoded before parsing. The tree is kept in the member
        // document, so the next call replaces it.
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << target.toStdString();
        QString error;
        const bool parsed = bool(document.setContent(fromGb18030(f.readAll()), &error));
        EXPECT_TRUE(parsed) << error.toStdString();
        return document.documentElement();
    }
    QList<CardRecord> records(const QDomElement &root)
    {
        QList<CardRecord> out;
        for (QDomElement a = root.firstChildElement(QStringLiteral("a")); !a.isNull(); a = a.nextSiblingElement(QStringLiteral("a"))) {
            CardRecord r;
            const QDomNamedNodeMap attrs = a.attributes();
            // Every attribute is taken, whatever its name, so comparing a whole map also fails on
            // an attribute that should not be there.
            for (int i = 0; i < attrs.count(); ++i)
                r.attrs.insert(attrs.item(i).nodeName(), attrs.item(i).nodeValue());
            r.photo = !a.firstChildElement(QStringLiteral("p")).isNull();
            out.append(r);
        }
        return out;
    }
    QStringList names(const QList<CardRecord> &cards)
    {
        QStringList out;
        for (const CardRecord &c : cards)
            out << c.attrs.value(QStringLiteral("n"));
        return out;
    }

    // folder must stay declared before ctx, whose initializer calls it; members are initialized in
    // the order of declaration.
    TempAppFolder folder;
    AppContext ctx = folder.context();
    FixtureMeet meet;
    MsgBoxHook boxes;
    QDomDocument document;
};

TEST_F(AthCardsTest, EveryAthleteAtOnceAsksTheLayoutAndSaysWhereTheFileLies)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    // "No" to the layout question must give tb="0" below. With no groups, teams or label given,
    // every athlete is taken and the file is named after the meet.
    boxes.answer(MsgNo);
    QString error;
    ASSERT_TRUE(MakeAthCards(ctx, converter.bridge, meet.da(), {}, {}, QString(), QString(), &error)) << error.toStdString();
    const QString target = folder.file(QStringLiteral("参赛证/春季_运动会-参赛证.docx"));
    EXPECT_EQ(converter.opened, QStringList{target}) << "the meet name's \"/\" stays out of the path";

    const QDomElement root = written(target);
    EXPECT_EQ(root.attribute(QStringLiteral("v")), QStringLiteral("参赛卡"));
    EXPECT_EQ(root.attribute(QStringLiteral("tb")), QStringLiteral("0"));
    const QDomElement heading = root.firstChildElement(QStringLiteral("t"));
    EXPECT_EQ(heading.attribute(QStringLiteral("gn")), QStringLiteral("春季/运动会"));
    // The closing date repeats month and day but leaves out the year it shares with the first.
    EXPECT_EQ(heading.attribute(QStringLiteral("dt")), QStringLiteral("2026年05月01日～05月03日"));

    const QList<CardRecord> cards = records(root);
    EXPECT_EQ(names(cards), (QStringList{"张一", "李二", "王三", "赵四", "孙五"}));
    ASSERT_EQ(cards.size(), 5);
    const QMap<QString, QString> first{{"g", "甲组"}, {"t", "一中"}, {"s", "男"}, {"n", "张一"}, {"h", "101"}, {"e", "100米、4×100米"},
                                       {"x", "S101"}, {"i", "11010101"}, {"b", "2010-01-01"}};
    EXPECT_EQ(cards[0].attrs, first) << "the team letter \"A\" is dropped";
    EXPECT_FALSE(cards[0].photo) << "1024 characters are no photo";
    EXPECT_TRUE(cards[1].photo) << "1025 characters are";
    EXPECT_EQ(cards[1].attrs.value(QStringLiteral("i")), QStringLiteral("110105")) << "the apostrophe is removed";
    EXPECT_EQ(cards[1].attrs.value(QStringLiteral("e")), QStringLiteral("跳远"));
    // 王三 has no entry. An absent attribute and an empty one both pass here, as value() gives an
    // empty string for an absent key.
    EXPECT_EQ(cards[2].attrs.value(QStringLiteral("e")), QString());
    EXPECT_EQ(cards[3].attrs.value(QStringLiteral("g")), QStringLiteral("甲组A"));

    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("是否用表格参赛卡模板？"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    EXPECT_EQ(boxes.shown()[1].prompt,
              QStringLiteral("生成的参赛证成功！\r\n\r\n文件在 ") + ctx.AppPath + QStringLiteral("/参赛证 文件夹内！"));
    EXPECT_EQ(boxes.shown()[1].style, MsgInformation);
}

TEST_F(AthCardsTest, ALabelWithASexTakesTheTableLayoutWithoutAsking)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    // The label does two things: it restricts the cards to women, so 张一 and 王三 of the same groups
    // stay out, and it settles the layout as tb="1". The file is still opened.
    ASSERT_TRUE(MakeAthCards(ctx, converter.bridge, meet.da(), {1, 2}, {}, QStringLiteral("甲组女子"), QString()));
    const QString target = folder.file(QStringLiteral("参赛证/甲组女子-参赛证.docx"));
    EXPECT_EQ(converter.opened, QStringList{target});
    const QDomElement root = written(target);
    EXPECT_EQ(root.attribute(QStringLiteral("tb")), QStringLiteral("1"));
    EXPECT_EQ(names(records(root)), (QStringList{"李二", "赵四"}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << "neither a question nor the note";
}

// One file of a run: the chosen teams, the layout given, written and neither opened nor told.
TEST_F(AthCardsTest, ABatchFileHoldsTheTeamsChosenAndIsOnlyWritten)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    // 王三 belongs to group 1 but to team 1002, which is not in the list, so he gets no card.
    ASSERT_TRUE(MakeAthCards(ctx, converter.bridge, meet.da(), {1, 2}, {1001, 2001}, QStringLiteral("甲组-一中"), QStringLiteral("1")));
    const QDomElement root = written(folder.file(QStringLiteral("参赛证/甲组-一中-参赛证.docx")));
    EXPECT_EQ(root.attribute(QStringLiteral("tb")), QStringLiteral("1"));
    EXPECT_EQ(names(records(root)), (QStringList{"张一", "李二", "赵四"}));
    EXPECT_TRUE(converter.opened.isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Every team of the groups; and a group whose teams have nobody gives a file of no cards.
    ASSERT_TRUE(MakeAthCards(ctx, converter.bridge, meet.da(), {3}, {}, QStringLiteral("乙组"), QStringLiteral("0")));
    EXPECT_EQ(names(records(written(folder.file(QStringLiteral("参赛证/乙组-参赛证.docx"))))), QStringList{"孙五"});
}

TEST_F(AthCardsTest, AFailedReadWritesNothingAndSaysWhy)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    // Without this table the read fails, and it must do so before a file appears at the target.
    meet.exec({QStringLiteral("DROP TABLE tb_Sign")});
    QString error;
    EXPECT_FALSE(MakeAthCards(ctx, converter.bridge, meet.da(), {}, {}, QStringLiteral("男子"), QString(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("参赛证/男子-参赛证.docx"))));
}

TEST_F(AthCardsTest, StaffPassesOfEveryTeamOrNothingWithoutStaff)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    // No staff is stored yet: the call must return false before it asks anything or creates the
    // folder.
    EXPECT_FALSE(MakeStaffCards(ctx, converter.bridge, meet.da()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(QDir(folder.file(QStringLiteral("参赛证"))).exists());

    // The rows go in out of order; the passes are expected by team and then pID: 1001/1, 1001/2,
    // 3001/1. The 200-byte photo is only 268 characters long and still counts, so the athletes'
    // limit of 1024 does not apply to staff.
    meet.exec({QStringLiteral("INSERT INTO tb_TeamLD (tID, pID, pName, pJob, s, p) VALUES (3001, 1, '周六', '领队', '2201', ''),"
                              " (1001, 2, '吴七', '教练', '2202', '%1'), (1001, 1, '郑八', '领队', '2203', '')")
                   .arg(athCardPhoto(200))});
    boxes.answer(MsgYes);
    ASSERT_TRUE(MakeStaffCards(ctx, converter.bridge, meet.da()));
    const QString target = folder.file(QStringLiteral("参赛证/春季_运动会-随队人员证.docx"));
    EXPECT_EQ(converter.opened, QStringList{target});
    const QDomElement root = written(target);
    EXPECT_EQ(root.attribute(QStringLiteral("tb")), QStringLiteral("1"));
    const QList<CardRecord> passes = records(root);
    ASSERT_EQ(passes.size(), 3);
    EXPECT_EQ(passes[0].attrs, (QMap<QString, QString>{{"g", "甲组.一中"}, {"t", "领队"}, {"s", "2203"}, {"n", "郑八"}}));
    EXPECT_EQ(names(passes), (QStringList{"郑八", "吴七", "周六"}));
    EXPECT_EQ((QList<bool>{passes[0].photo, passes[1].photo, passes[2].photo}), (QList<bool>{false, true, false}));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].prompt.startsWith(QStringLiteral("生成的参赛证成功！")));
}

// The files converted into the program's templates (six cards to a page): every card in its slot,
// the photos embedded, and as many pages as the cards need.
TEST_F(AthCardsTest, TheFilesFillTheTemplatesSlotsWithTheirPhotos)
{
    QList<std::pair<StockTemplate, ZipParts>> stock;
    QString error;
    ASSERT_TRUE(stockTemplates(sourceTreePath(QStringLiteral("tools/masterdb/data")), &stock, &error)) << error.toStdString();
    // Writes the stock template with this relative path into the test's folder. The path is
    // returned even when no template matches, and then nothing is written.
    auto templ = [&](const QString &relative) {
        const QString path = folder.file(relative);
        for (const auto &[info, parts] : stock)
            if (info.path == relative) {
                QDir().mkpath(QFileInfo(path).absolutePath());
                EXPECT_TRUE(parts.write(path, &error)) << error.toStdString();
            }
        return path;
    };
    // Three more athletes make eight, which at six cards to a page need a second page; the two
    // staff passes fit on one.
    for (int i = 1; i <= 3; ++i)
        meet.addAthlete(110 + i, 1002, QStringLiteral("新%1").arg(i));
    meet.exec({QStringLiteral("INSERT INTO tb_TeamLD (tID, pID, pName, pJob, s, p) VALUES (1001, 1, '吴七', '教练', '2202', '%1'),"
                              " (1002, 1, '郑八', '领队', '2203', '')")
                   .arg(athCardPhoto(300))});

    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    ASSERT_TRUE(MakeAthCards(ctx, converter.bridge, meet.da(), {}, {}, QStringLiteral("全部"), QStringLiteral("1")));
    // The athletes' call above was given its layout and asks nothing, so this answer is left for
    // the staff passes.
    boxes.answer(MsgYes);
    ASSERT_TRUE(MakeStaffCards(ctx, converter.bridge, meet.da()));

    struct Case {
        const char *markup;
        const char *templ;
        QStringList names;
        int pages;
    };
    const Case cases[] = {
        {"参赛证/全部-参赛证.docx", "参赛证/参赛证模板.docx", {"张一", "李二", "王三", "新1", "新2", "新3", "赵四", "孙五"}, 2},
        {"参赛证/春季_运动会-随队人员证.docx", "参赛证/随队人员证模板.docx", {"吴七", "郑八"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.markup);
        const OfficeOpened doc = openedByOffice(folder.file(QString::fromUtf8(c.markup)), templ(QString::fromUtf8(c.templ)));
        ASSERT_TRUE(doc.reason.isEmpty()) << doc.reason.toStdString();
        const QString xml = QString::fromUtf8(doc.documentXml);
        for (const QString &name : c.names)
            EXPECT_TRUE(xml.contains(name)) << name.toStdString();
        // Among the athletes only 李二 has a photo over the limit, as 张一's is exactly 1024
        // characters; among the staff only 吴七 has one.
        EXPECT_EQ(xml.count(QStringLiteral("<pic:pic")), 1) << "one photo each";
        // This covers unused slots too: eight cards on two pages leave four of the twelve slots
        // without a card, and their markers must be gone as well.
        EXPECT_FALSE(xml.contains(QStringLiteral("{{"))) << "every slot filled";
        // The page count needs the office program; the checks above read the converted document
        // itself and run without it.
        if (doc.officeInstalled)
            EXPECT_EQ(doc.pages, c.pages);
    }
}

} // namespace
