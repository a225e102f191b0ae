/*
 * Holds the main menu as fixed data and turns it into window positions. mainMenuButtons() builds
 * the button list once; parseMenuTag() reads a button's tag into a panel point and item points,
 * which menuPanelPos() and menuItemRect() then shift and scale for the window. A tag that does not
 * parse marks a button without a sub-menu, so the tag texts and the numbers in isDirectButton()
 * have to agree. pictureStoreCell() stands apart and maps picture file names to store cells.
 */
#include "app/menulayout.h"

#include <QFileInfo>
#include <QSize>

namespace {

// Twips of the designed window to pixels (15 twips to a pixel).
QRect twipsRect(int left, int top, int width, int height)
{
    // Whole-number division drops any remainder, so the designed values are multiples of 15: 135,
    // 2985, 2520, 450 become 9, 199, 168, 30.
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The source literals are UTF-8 and are decoded here. Direct buttons leave items out and get an
// empty list.
MenuButtonDef button(int index, const char *caption, QRect geometry, const char *tag, QStringList items = {})
{
    return {index, QString::fromUtf8(caption), geometry, QString::fromUtf8(tag), std::move(items)};
}

QList<MenuButtonDef> makeButtons()
{
    const int leftX = 135, rightX = 8760, w = 2520, h = 450;
    const int rowTop[] = {2985, 3615, 4185, 4785, 5415};
    QList<MenuButtonDef> b;
    // Buttons are appended in index order, so a button's place in the list equals its index field;
    // keep both in step when adding one.
    b << button(0, "基本设置", twipsRect(leftX, rowTop[0], w, h),
                "177,238;"
                "187,243,选择比赛项目、添加趣味项目、设置项目基本参数，自定义查分表、自定定义等级;"
                "188,278,设置各级别纪录、及破纪录加分规则；或设置自定义达等级、及其加分规则",
                {QStringLiteral("项目定义"), QStringLiteral("纪录设置")});
    b << button(1, "规程设置", twipsRect(leftX, rowTop[1], w, h),
                "177,244;"
                "187,248,设置运动会名称、录取、及计分规则等;"
                "187,284,设置比赛组别、也可分别设定各组别录取计分规则、以及设定各组别可之纪录;"
                "187,320,设置各组别的比赛项目、各项目的计分倍数、以及特殊项目的录取计分规则;"
                "187,356,根据本届运动会的规程、组别、项目设置等自动生成规程",
                {QStringLiteral("竞赛规程"), QStringLiteral("组别设置"), QStringLiteral("项目设置"),
                 QStringLiteral("生成规程")});
    b << button(2, "报名", twipsRect(leftX, rowTop[2], w, h),
                "171,300;"
                "190,308,参赛单位设置、查看/修改报名表;"
                "190,344,创建网络报名系统（微信扫码报名、或电脑浏览器输入报名网址报名）;"
                "190,380,下载导入网络报名表、修改网报密码、增删单位、查看/修改报名表...",
                {QStringLiteral("参赛单位"), QStringLiteral("创建网络报名"), QStringLiteral("网络报名管理")});
    b << button(3, "赛前编排", twipsRect(leftX, rowTop[3], w, h),
                "177,252;"
                "187,257,自动、手动编排运动员号码;"
                "187,291,根据各项目的报名人/队数，设置其赛次、及赛次的录取;"
                "188,328,查阅打印输出兼项统计表;"
                "187,365,安排各项目的比赛单元和时间;"
                "187,399,自动完成各项目第一赛次的分组分道/序;"
                "187,436,制作《运动员证》",
                {QStringLiteral("号码编排"), QStringLiteral("赛次设置"), QStringLiteral("兼项统计"),
                 QStringLiteral("日程安排"), QStringLiteral("赛前分组"), QStringLiteral("运动员证")});
    b << button(4, "秩序册", twipsRect(leftX, rowTop[4], w, h),
                "177,288;"
                "187,292,录入开、闭幕式流程;"
                "187,328,录入运动会准备及比赛期间的活动日程安排;"
                "187,364,录入运动会比赛期间作息时间安排表;"
                "187,400,录入组委会、仲裁委员会、各评委会、以及裁判员名单;"
                "187,436,通过网络生成Word格式的《秩序册》",
                {QStringLiteral("开闭幕式"), QStringLiteral("活动日程"), QStringLiteral("作息时间"),
                 QStringLiteral("裁判员名单"), QStringLiteral("生成秩序册")});
    b << button(5, "赛前准备", twipsRect(rightX, rowTop[0], w, h),
                "426,220;"
                "430,224,录入接力项目的棒次申请表;"
                "430,260,打印输出比赛期间用的各项目的《检录/成绩记录表》;"
                "430,296,生成径赛项目的《终点成绩记录卡》(手计时用);"
                "430,332,设置高度项目的升高计划;"
                "430,368,设置田赛项目之及格赛的及格录取标准",
                {QStringLiteral("接力棒次"), QStringLiteral("检录记录表"), QStringLiteral("终点记录卡"),
                 QStringLiteral("升高计划"), QStringLiteral("及格标准")});
    b << button(6, "赛中管理", twipsRect(rightX, rowTop[1], w, h),
                "426,258;"
                "430,263,前期编排结束后，临时添加删除运动员参赛、修改姓名、以及分组调整等;"
                "430,299,比赛期间录入、查阅运动员比赛信息，以及录取编排等;"
                "430,335,总分统计、奖牌统计、破纪录统计、达等级统计、成绩查询等",
                {QStringLiteral("赛中修改"), QStringLiteral("成绩录入"), QStringLiteral("统计查询")});
    // With no ASCII semicolon the whole text is one element, which parseMenuTag() turns down as a
    // layout.
    b << button(7, "奖状打印", twipsRect(8775, 4185, 2445, h), "奖状设计、生成、打印");
    b << button(8, "赛后处理", twipsRect(rightX, rowTop[3], w, h),
                "426,304;"
                "430,306,设置各参赛单位的团体、男子、女子基础得分;"
                "430,343,运动员、裁判员、代表队体育道德风尚奖评选，以及优秀教练评选;"
                "430,379,生成Word格式的成绩册（包括团体总分、奖牌榜、项目名次统计表等）;"
                "430,414,运动会基本设置网络备份，以备下一届运动会使用",
                {QStringLiteral("基础得分"), QStringLiteral("道德风尚奖"), QStringLiteral("生成成绩册"),
                 QStringLiteral("网络备份")});
    b << button(9, "关于系统", twipsRect(rightX, rowTop[4], w, h), "关于系统基本信息、技术支持联系方式等");
    // The semicolons in this tip are full-width characters, which the tag reader does not split
    // at; ASCII ones would make it try to read the tip as a layout.
    b << button(10, "特殊功能", twipsRect(8775, 2055, 2430, h),
                "特殊功能：1、微信发布；2、云服务；3、导出电计时数据+成绩自动采集软件准备");
    return b;
}

// A pair "x,y" of whole numbers.
std::optional<QPoint> readPoint(const QStringList &fields)
{
    if (fields.size() < 2)
        return std::nullopt;
    // toInt() reports failure through the flags, so an empty or non-numeric field is told apart
    // from a real 0.
    bool okX = false, okY = false;
    const int x = fields.at(0).trimmed().toInt(&okX);
    const int y = fields.at(1).trimmed().toInt(&okY);
    if (!okX || !okY)
        return std::nullopt;
    return QPoint(x, y);
}

} // namespace

std::optional<SubMenuLayout> parseMenuTag(const QString &tag)
{
    const QStringList elements = tag.split(QLatin1Char(';'));
    // A layout places its panel and at least one item.
    if (elements.size() < 2)
        return std::nullopt;
    const std::optional<QPoint> panel = readPoint(elements.first().split(QLatin1Char(',')));
    if (!panel)
        return std::nullopt;
    SubMenuLayout layout;
    layout.panel = *panel;
    // Element 0 was the panel, so items start at 1. Reading stops after MaxMenuItems, and elements
    // beyond that are not even checked. Before that, one bad element rejects the whole tag,
    // including the empty one a trailing semicolon leaves.
    for (qsizetype i = 1; i < elements.size() && layout.items.size() < MaxMenuItems; ++i) {
        const QStringList fields = elements.at(i).split(QLatin1Char(','));
        const std::optional<QPoint> pos = readPoint(fields);
        if (!pos)
            return std::nullopt;
        // Field 2 is the text up to the next ASCII comma; an item with only two numbers is kept
        // with an empty tip.
        layout.items.append({*pos, fields.size() > 2 ? fields.at(2) : QString()});
    }
    return layout;
}

const QList<MenuButtonDef> &mainMenuButtons()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<MenuButtonDef> buttons = makeButtons();
    return buttons;
}

bool isDirectButton(int button)
{
    return button == 7 || button == 9 || button == 10;
}

bool isPreMeetButton(int button)
{
    return button >= 0 && button <= 4;
}

QString defaultMenuTip()
{
    return QStringLiteral("请仔细阅读软件中各功能窗口界面文字、集成的操作演示、以及软件弹出的提示信息！");
}

QString aboutButtonTip()
{
    return QStringLiteral("关于系统基本信息、技术支持联系方式等");
}

QSize mainWindowSize()
{
    // Gives 759 by 439 pixels.
    return QSize(11385 / 15, 6585 / 15);
}

QPoint menuPanelPos(const QPoint &layoutPos, double dpiScale)
{
    // The offset is taken off before scaling, so it grows with the scale too: layout point 177,238
    // gives 177,181 at scale 1 and 266,272 at 1.5.
    return QPoint(qRound(layoutPos.x() * dpiScale), qRound((layoutPos.y() - 57) * dpiScale));
}

QRect menuItemRect(const QPoint &layoutPos, int item, double dpiScale)
{
    // Items 1 and 6 are a pixel larger than those between them.
    const bool outer = item == 1 || item == MaxMenuItems;
    // The outer size is 144 by 24 pixels, the inner one 143 by 23, both before scaling.
    const QSize size = outer ? QSize(2160 / 15, 360 / 15) : QSize(2145 / 15, 345 / 15);
    return QRect(qRound((layoutPos.x() - 1) * dpiScale), qRound((layoutPos.y() - 58) * dpiScale),
                 qRound(size.width() * dpiScale), qRound(size.height() * dpiScale));
}

std::optional<StoreCell> pictureStoreCell(const QString &fileName)
{
    // completeBaseName() drops the folder and only the last ending, and upper case makes the match
    // ignore case: "aa0.dat" is read as "AA0".
    const QString name = QFileInfo(fileName).completeBaseName().toUpper();
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number; the limit of 128 leaves only 0 to 9.
    auto digit = [](QChar c) { return c.isDigit() && c.unicode() < 128 ? c.unicode() - '0' : -1; };
    if (name.size() == 3 && name.at(0) == QLatin1Char('A')) {
        // "A73" gives row 7, column 3 and "AA0" gives row 11, column 0. Row 10 cannot be written
        // in this form.
        const int row = name.at(1) == QLatin1Char('A') ? 11 : digit(name.at(1));
        const int column = digit(name.at(2));
        if (row < 0 || column < 0 || column >= PictureStoreColumns)
            return std::nullopt;
        return StoreCell{row, column};
    }
    if (name.size() == 2 && name.at(0) == QLatin1Char('B')) {
        // "B3" gives row 10, column 3; "B8" is turned down because columns end at 7.
        const int column = digit(name.at(1));
        if (column < 0 || column >= PictureStoreColumns)
            return std::nullopt;
        return StoreCell{10, column};
    }
    return std::nullopt;
}
