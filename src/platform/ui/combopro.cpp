#include "platform/ui/combopro.h"
#include "platform/twips.h"
#include <QAbstractItemView>
#include <QKeyEvent>

// The inner list tells its control when the list opens and closes. The control outlives
// it only until its own destructor has run: the list (a child) is destroyed later, and may
// close its popup then, so the control lets go of it first.
class ComboProList : public QComboBox {
public:
    explicit ComboProList(ComboPro *owner) : QComboBox(owner), m_owner(owner) {}
    void showPopup() override
    {
        QComboBox::showPopup();
        if (m_owner)
            m_owner->popupShown();
    }
    void hidePopup() override
    {
        QComboBox::hidePopup();
        if (m_owner)
            m_owner->popupHidden();
    }
    void ownerGone() { m_owner = nullptr; }

private:
    ComboPro *m_owner;
};

ComboPro::ComboPro(QWidget *parent) : QWidget(parent), m_combo(new ComboProList(this))
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    m_combo->setFont(f);
    m_combo->setEditable(false);
    m_combo->setMaxVisibleItems(m_visibleItems);
    // Styles that open the list as a menu over the box ignore the number of visible rows and
    // open every row; a list of 32 data times then covers the screen.
    m_combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    m_combo->installEventFilter(this);
    m_combo->view()->installEventFilter(this);
    connect(m_combo, &QComboBox::activated, this, [this] { onClick(); });
    setFocusProxy(m_combo);
    resize(m_combo->sizeHint());
}

ComboPro::~ComboPro()
{
    m_combo->ownerGone();
}

QComboBox *ComboPro::Combo() const { return m_combo; }

void ComboPro::resizeEvent(QResizeEvent *)
{
    // The control gives its width to the list and takes the list's height.
    m_combo->resize(width(), m_combo->sizeHint().height());
    if (height() != m_combo->height())
        resize(width(), m_combo->height());
}

void ComboPro::settle()
{
    const int index = m_combo->currentIndex();
    if (index < 0)
        return;
    m_listOpen = false;
    m_arrowInOpenList = false;
    if (m_autoEndEdit) {
        emit Change();
        return;
    }
    if (index != m_reported) {
        m_reported = index;
        emit Change();
    }
}

void ComboPro::onClick()
{
    // Moving through the open list with the arrows is no choice yet.
    if (m_listOpen && m_arrowInOpenList && m_combo->view()->isVisible())
        return;
    settle();
}

void ComboPro::popupShown()
{
    m_listOpen = true;
    m_arrowInOpenList = false;
}

void ComboPro::popupHidden()
{
    // Closed by the user's choice (settled by the click that follows) or dismissed.
    m_arrowInOpenList = false;
    m_listOpen = false;
}

void ComboPro::ComboDropDown(bool open)
{
    if (open) {
        m_combo->showPopup();
        return;
    }
    if (m_combo->view()->isVisible())
        m_combo->hidePopup();
    settle();
}

void ComboPro::AddItem(const QString &text, int position)
{
    if (position < 0 || position > m_combo->count())
        position = m_combo->count();
    m_combo->insertItem(position, text);
    m_combo->setItemData(position, QSize(0, m_appliedItemHeight), Qt::SizeHintRole);
    m_itemSt.insert(position, QString());
}

void ComboPro::RemoveItem(int index)
{
    if (index < 0 || index >= m_combo->count())
        return;
    m_itemSt.removeAt(index);
    m_combo->removeItem(index);
    m_reported = -1;
}

void ComboPro::Clear()
{
    m_combo->clear();
    // Texts of an earlier filling never stick to the new items.
    m_itemSt.clear();
    m_reported = -1;
    m_appliedItemHeight = m_itemHeight;
    m_combo->setMaxVisibleItems(std::max(1, m_visibleItems));
    m_combo->view()->setMinimumWidth(m_dropDownWidth > 0 ? twipsToPixels(m_dropDownWidth) : 0);
}

QString ComboPro::ItemSt(int index) const { return m_itemSt.value(index); }

void ComboPro::setItemSt(int index, const QString &text)
{
    if (index >= 0 && index < m_itemSt.size())
        m_itemSt[index] = text;
}

int ComboPro::ItemData(int index) const { return m_combo->itemData(index, Qt::UserRole).toInt(); }
void ComboPro::setItemData(int index, int data) { m_combo->setItemData(index, data, Qt::UserRole); }
QString ComboPro::List(int index) const { return m_combo->itemText(index); }
void ComboPro::setList(int index, const QString &text) { m_combo->setItemText(index, text); }
int ComboPro::ListCount() const { return m_combo->count(); }
int ComboPro::ListIndex() const { return m_combo->currentIndex(); }

void ComboPro::setListIndex(int index)
{
    if (index < -1 || index >= m_combo->count())
        return;
    m_combo->setCurrentIndex(index);
    settle();
}

QString ComboPro::Text() const { return m_combo->currentIndex() >= 0 ? m_combo->currentText() : QString(); }

void ComboPro::setText(const QString &text)
{
    const int index = m_combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        setListIndex(index);
}

void ComboPro::setCpToolTip(const QString &tip) { m_combo->setToolTip(tip); }

bool ComboPro::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool vertical = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    if (watched == m_combo->view()) {
        // Keys inside the open list: the arrows only move the highlight.
        if (vertical)
            m_arrowInOpenList = true;
        return false;
    }
    if (watched != m_combo)
        return false;
    if (key->key() == Qt::Key_Space) {
        ComboDropDown(!m_listOpen);
        return true;
    }
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
        int code = key->key() == Qt::Key_Left ? 37 : 39;
        emit Keydown(&code);
        return code == 0;
    }
    if (vertical) {
        int code = key->key() == Qt::Key_Up ? 38 : 40;
        emit Keydown(&code);
        return true; // the closed list keeps its choice
    }
    return false;
}
