/*
 * Shows a modal message with an optional picture and up to three buttons, and returns the code of
 * the one clicked. The constructor first fits the text to the screen, because layoutBox() places
 * the button row under it and fixes the window size from both. A click stores its code with
 * setMsgResult() before closing; answer() reads it back, or takes the style's fallback while the
 * stored value is -1.
 */
#include "platform/ui/msgboxdialog.h"

#include "core/msgbox.h"
#include "platform/ui/formui.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// Design sizes are in twips; 15 twips make a pixel at 96 dpi.
int tw(int twips) { return (twips + 7) / 15; }
}

MsgBoxDialog::MsgBoxDialog(const QString &prompt, long style, const QString &title, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(title);
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const MsgBoxFields fields = msgBoxFields(style);

    m_picture = new QLabel(this);
    // tw() rounds to whole pixels: 270, 195 and 480 twips become 18, 13 and 32, a 32 pixel square.
    m_picture->setGeometry(tw(270), tw(195), tw(480), tw(480));
    m_picture->setScaledContents(true);
    // Icons 1 to 4 load 2001.svg to 2004.svg; for other values, or a picture that fails to load,
    // the label stays empty and the text keeps its place.
    if (fields.icon >= 1 && fields.icon <= 4) {
        const QPixmap pm(QStringLiteral(":/msgbox/%1.svg").arg(2000 + fields.icon));
        if (!pm.isNull())
            m_picture->setPixmap(pm);
    }

    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);   // texts from services and file names are shown as they are
    m_message->setWordWrap(false);
    QFont font(QStringList{QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(10.5);
    m_message->setFont(font);
    QString text = prompt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_message->setText(text);
    m_message->move(tw(1005), tw(330));
    m_message->adjustSize();
    // A line wider than the screen holds is broken, so that the box stays whole on the screen.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // layoutBox() measures m_text, which is the label itself unless the scroll area below takes
    // over.
    m_text = m_message;
    if (screen) {
        const int frameRoom = 40;
        const QRect area = screen->availableGeometry();
        // On an area 1920 wide this leaves 1920 - 40 - 67 - 18 = 1795 pixels for the text.
        int room = area.width() - frameRoom - m_message->x() - tw(270);
        if (m_message->width() > room && room > 0) {
            m_message->setWordWrap(true);
            m_message->setFixedWidth(room);
            // The height must be taken again for the new width, as wrapping adds lines.
            m_message->setFixedHeight(m_message->heightForWidth(room));
        }
        // A text taller than the screen holds (a question naming many rounds) scrolls in its
        // place, so that the buttons stay on the screen under it.
        const int titleRoom = 60;
        // Keeps space for the title, the margin and the button row: 1080 - 60 - 22 - 18 - 55 = 925
        // pixels.
        const int high = area.height() - titleRoom - m_message->y() - tw(270) - tw(825);
        if (m_message->height() > high && high > 0) {
            auto *scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            const int bar = scroll->verticalScrollBar()->sizeHint().width();
            // The bar takes its width out of the room, so text already wrapped, or too wide beside
            // the bar, is wrapped again narrower. Narrower text keeps its width and the area grows
            // by the bar instead.
            if (m_message->wordWrap() || m_message->width() + bar > room) {
                room -= bar;
                m_message->setWordWrap(true);
                m_message->setFixedWidth(room);
                m_message->setFixedHeight(m_message->heightForWidth(room));
            }
            // The position is read before setWidget(), which moves the label into the scroll
            // area's viewport and makes its coordinates relative to that.
            scroll->move(m_message->pos());
            scroll->setWidget(m_message);
            scroll->resize(m_message->width() + bar, high);
            m_text = scroll;
        }
    }

    m_frame = new QFrame(this);
    m_frame->setFrameShape(QFrame::NoFrame);
    // The list must hold at least three entries, since the loop reads indexes 0 to 2; an empty
    // caption hides that button.
    const QList<MsgButton> set = msgBoxButtons(fields.buttons);
    const int lefts[3] = {1710, 3210, 4725};
    for (int i = 0; i < 3; ++i) {
        auto *b = new QPushButton(m_frame);
        b->setGeometry(tw(lefts[i]), tw(195), tw(1170), tw(480));
        // Without this, a focused button would become the default and take Enter from the one
        // chosen below.
        b->setAutoDefault(false);
        const MsgButton &spec = set.at(i);
        b->setText(spec.caption);
        b->setVisible(!spec.caption.isEmpty());
        b->setProperty("answer", spec.code);
        // The code is captured by value because spec refers into a list that ends with the
        // constructor.
        connect(b, &QPushButton::clicked, this, [this, code = spec.code] {
            setMsgResult(code);
            accept();
        });
        m_buttons[static_cast<size_t>(i)] = b;
    }
    m_defButton = msgBoxDefaultIndex(fields);
    m_fallback = msgBoxFallbackAnswer(style);
    if (m_defButton >= 0)
        button(m_defButton)->setDefault(true);
    layoutBox();
}

int MsgBoxDialog::answer() const
{
    return msgResult() != -1 ? msgResult() : m_fallback;
}

void MsgBoxDialog::layoutBox()
{
    const int pictureLeft = tw(270);
    // Short text still reserves 42 pixels: with the text at 22 the frame starts at 22 + 42 + 18 =
    // 82, below the picture's end at 45.
    const int frameTop = m_text->y() + std::max(m_text->height(), tw(630)) + pictureLeft;
    const int width = std::max(m_text->x() + m_text->width() + pictureLeft, tw(6150));
    m_frame->setGeometry(0, frameTop, width, tw(825));
    setFixedSize(width, frameTop + tw(825));
    // Over the middle of the screen, its caption and borders on it.
    centreOnOwner(this);
}

void MsgBoxDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A negative index means no default button, and the focus is then left as the base class set
    // it.
    if (m_defButton >= 0)
        button(m_defButton)->setFocus();
}

int runMsgBoxDialog(const QString &prompt, long style, const QString &title)
{
    QApplication::processEvents();
    MsgBoxDialog box(prompt, style, title, QApplication::activeWindow());
    box.exec();
    return box.answer();
}

void installMsgBoxDialog()
{
    setMsgBoxPresenter(&runMsgBoxDialog);
}
