// The main window's menu as data: eleven picture buttons (left column 0..4 for the work before
// the meet, right column 5..10), the sub-menus of eight of them with the place of every item
// and its tip, and the rule that files pictures into the picture store. The window reads its
// places from here; nothing here draws.
//
// A button's Tag holds its sub-menu: "x,y;x,y,tip;x,y,tip;..." — the first pair places the
// panel, every further element is one item (at most six). x and y are pixels of the designed
// window. A tip never holds an ASCII comma: the reader cuts it there. Buttons 7, 9 and 10 have
// no sub-menu; their Tag is only the tip shown while the mouse rests on them.
#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// One item of a sub-menu: its designed place and its tip.
struct MenuItemSpot {
    QPoint pos;
    QString tip;
};

struct SubMenuLayout {
    QPoint panel;
    QList<MenuItemSpot> items;
};

// Reads a Tag; nullopt when it is not a layout (the tip of a direct button).
std::optional<SubMenuLayout> parseMenuTag(const QString &tag);

struct MenuButtonDef {
    int index = 0;
    QString caption;         // the words on the button's picture
    QRect geometry;          // designed place on the window, pixels
    QString tag;             // sub-menu layout, or the tip of a direct button
    QStringList itemCaptions; // words of the items on the panel picture, item 1 first
};

// The eleven buttons, index 0 first.
const QList<MenuButtonDef> &mainMenuButtons();

// Most items a sub-menu holds.
constexpr int MaxMenuItems = 6;
// Buttons 7, 9 and 10 open their window directly.
bool isDirectButton(int button);
// Buttons 0..4: the work before the meet, which the schedule lock closes.
bool isPreMeetButton(int button);
// Menu code of item (1..6) of a button.
constexpr int menuCode(int button, int item) { return button * 10 + item; }

// The tip shown while no button or item has its own.
QString defaultMenuTip();
// The tip of the About button, set when the window loads.
QString aboutButtonTip();

// The client size of the main window, pixels.
QSize mainWindowSize();

// Where the panel of a sub-menu goes on the window (its layout position scaled by dpiScale).
QPoint menuPanelPos(const QPoint &layoutPos, double dpiScale);
// Where item k (1..6) at its layout position goes on the window, with its hot-spot size.
QRect menuItemRect(const QPoint &layoutPos, int item, double dpiScale);

// Picture store: rows 0..9 belong to buttons 0..9 (column 0 hover picture, column 1 panel,
// columns 2..7 highlighted items 1..6); row 10 holds pictures for other windows (column 1 the
// current-row marker of their grids, column 3 the marker of the add line); row 11 holds the
// hover picture of button 10.
constexpr int PictureStoreRows = 12;
constexpr int PictureStoreColumns = 8;
// Row that holds a button's hover picture.
constexpr int hoverPictureRow(int button) { return button == 10 ? 11 : button; }

struct StoreCell {
    int row = 0;
    int column = 0;
    bool operator==(const StoreCell &) const = default;
};
// The cell a picture file fills: "A" + row character ("A" for row 11, else the digit) + column
// digit, or "B" + column digit for row 10, whatever the ending after the name (".dat", ".svg").
// nullopt for any other name.
std::optional<StoreCell> pictureStoreCell(const QString &fileName);
