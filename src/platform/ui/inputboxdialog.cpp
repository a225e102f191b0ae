/*
 * Asks one question in a modal window and hands back the typed text only if the box was accepted.
 * The constructor builds the widgets from the question, checkField() then follows each text change
 * to switch the accept button, and answer() is read after exec() ends. runInputBoxDialog() does
 * this in order and is what gets registered as the presenter.
 */
#include "platform/ui/inputboxdialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

InputBoxDialog::InputBoxDialog(const InputBoxQuestion &question, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_question(question)
{
    setWindowTitle(question.title.isEmpty() ? QApplication::applicationName() : question.title);
    setModal(true);
    QFont font(QStringList{QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(10.5);
    setFont(font);

    m_prompt = new QLabel(this);
    m_prompt->setTextFormat(Qt::PlainText);   // names from the meet are shown as they are
    QString prompt = question.prompt;
    // Pairs go first: replacing a lone \r first would turn "a\r\nb" into two breaks with an empty
    // line between.
    prompt.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_prompt->setText(prompt);
    m_prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_prompt->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();

    m_field = new QLineEdit(question.proposed, this);
    m_field->selectAll();
    m_hint = new QLabel(this);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setVisible(question.wholeNumber);
    if (question.wholeNumber)
        m_hint->setText(question.rangeHint());
    // Connected after the field got its proposed text, so the constructor calls checkField()
    // itself once for the starting state.
    connect(m_field, &QLineEdit::textChanged, this, &InputBoxDialog::checkField);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(18);
    grid->addWidget(m_prompt, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(m_field, 1, 0, 1, 2);
    grid->addWidget(m_hint, 2, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    checkField();
    m_field->setFocus();

    // The final size must be known before centring: a 300 by 120 box is placed 150 left of and 60
    // above the centre. With neither owner nor screen the rectangle is invalid and the box is not
    // moved.
    adjustSize();
    const QWidget *owner = parentWidget();
    const QRect area = owner ? owner->frameGeometry()
                             : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void InputBoxDialog::checkField()
{
    const bool fits = m_question.accepts(m_field->text());
    // A disabled default button also ignores Enter, so text that does not fit cannot be accepted
    // by keyboard either.
    m_ok->setEnabled(fits);
    if (m_question.wholeNumber) {
        QPalette pal = m_hint->palette();
        pal.setColor(QPalette::WindowText, fits ? palette().color(QPalette::WindowText) : QColor(Qt::red));
        m_hint->setPalette(pal);
    }
}

std::optional<QString> InputBoxDialog::answer() const
{
    // Cancel, Escape and the close button all end here; an accepted empty field gives an empty
    // string, not nullopt.
    if (result() != QDialog::Accepted)
        return std::nullopt;
    return m_field->text();
}

std::optional<QString> runInputBoxDialog(const InputBoxQuestion &question)
{
    // Queued events run first, so the active window is read after they have taken effect.
    QApplication::processEvents();
    InputBoxDialog box(question, QApplication::activeWindow());
    box.exec();
    return box.answer();
}

void installInputBoxDialog()
{
    setInputBoxPresenter(&runInputBoxDialog);
}
