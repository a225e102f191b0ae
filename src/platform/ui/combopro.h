// The program's own drop-down list: a fixed list (no typing) whose items carry a number
// (ItemData) and a text of their own (ItemSt), with one Change signal that fires only when the
// user's choice is settled, and arrow keys that a grid-like window can take over (Keydown).
// Windows fill it with Clear and AddItem and read ListIndex, Text, ItemData and ItemSt.
#pragma once
#include <QComboBox>
#include <QStringList>
#include <QWidget>

class ComboProList;

class ComboPro : public QWidget {
    Q_OBJECT
public:
    explicit ComboPro(QWidget *parent = nullptr);
    ~ComboPro() override;

    // Opens (true) or closes the list; closing settles the choice.
    void ComboDropDown(bool open);
    // Appends the item, or inserts it at `position` when the list takes that position.
    void AddItem(const QString &text, int position = -1);
    void RemoveItem(int index);
    // Empties the list and applies VisibleItems, ItemHeight and DropDownWidth.
    void Clear();

    QString ItemSt(int index) const;
    void setItemSt(int index, const QString &text);
    int ItemData(int index) const;
    void setItemData(int index, int data);
    QString List(int index) const;
    void setList(int index, const QString &text);
    int ListCount() const;
    int ListIndex() const;
    // Choosing from code settles the choice as a click does.
    void setListIndex(int index);
    QString Text() const;
    // Chooses the first item with exactly this text; nothing happens when none has it.
    void setText(const QString &text);

    int VisibleItems() const { return m_visibleItems; }
    void setVisibleItems(int rows) { m_visibleItems = rows; }
    int DropDownWidth() const { return m_dropDownWidth; } // twips, 0 = as wide as the control
    void setDropDownWidth(int twips) { m_dropDownWidth = twips; }
    int ItemHeight() const { return m_itemHeight; } // pixels
    void setItemHeight(int pixels) { m_itemHeight = pixels; }
    bool AutoEndEdit() const { return m_autoEndEdit; }
    void setAutoEndEdit(bool on) { m_autoEndEdit = on; }
    void setCpToolTip(const QString &tip);

    // The inner list, for looks (font, colours) and for tests.
    QComboBox *Combo() const;
    bool listOpen() const { return m_listOpen; }

signals:
    void Change();
    // Left, Right, and Up or Down on the closed list; set the key to 0 to swallow it.
    void Keydown(int *keyCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ComboProList;
    void settle();
    void onClick();
    void popupShown();
    void popupHidden();

    ComboProList *m_combo;
    QStringList m_itemSt;
    int m_reported = -1; // the index last reported by Change
    int m_visibleItems = 20;
    int m_dropDownWidth = 0;
    int m_itemHeight = 30;
    int m_appliedItemHeight = 30;
    bool m_autoEndEdit = false;
    bool m_listOpen = false;
    bool m_arrowInOpenList = false;
    bool m_fromCode = false;
};
