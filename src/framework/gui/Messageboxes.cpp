/*
 * Builds and runs the modal message box from a kind, a text and a button-set code. MessageBoxForm
 * lays out the icon, the wrapped text and one button per identifier from MessageButtonSet, and
 * each button ends the dialog with its identifier. ShowBox runs any box through ExecModal under an
 * arrow cursor and normalises the answer. Work questions are also entered in a static list with
 * their stillAsked check, so WithdrawEndedWorkQuestions can cancel boxes whose work has ended;
 * each entry is removed when its box returns.
 */
#include "framework/gui/Messageboxes.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "framework/gui/Modalseam.h"

namespace Gui {
namespace {

struct ButtonInfo {
    int id;
    const char* caption;
    const char* name;
};

// Only identifiers from MessageButtonSet reach this, but any other id would become an OK button
// that answers IDOK.
ButtonInfo InfoOf(int id)
{
    switch (id) {
    case App::IDCANCEL:
        return {id, "Cancel", "CancelBtn"};
    case App::IDYES:
        return {id, "&Yes", "YesBtn"};
    case App::IDNO:
        return {id, "&No", "NoBtn"};
    case App::IDRETRY:
        return {id, "&Retry", "RetryBtn"};
    default:
        return {App::IDOK, "OK", "OKBtn"};
    }
}

// Any kind other than the three named ones gets the critical icon, as MessageTitle gives it
// "Error".
QStyle::StandardPixmap IconOf(App::MessageKind kind)
{
    switch (kind) {
    case App::MessageKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case App::MessageKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case App::MessageKind::Question:
        return QStyle::SP_MessageBoxQuestion;
    default:
        return QStyle::SP_MessageBoxCritical;
    }
}

}  // namespace

// Every case yields at least one identifier, so a box always has a button and Buttons.front()
// below is valid.
std::vector<int> MessageButtonSet(int buttons)
{
    switch (App::ButtonSetOf(buttons)) {
    case App::MB_OKCANCEL:
        return {App::IDOK, App::IDCANCEL};
    case App::MB_YESNOCANCEL:
        return {App::IDYES, App::IDNO, App::IDCANCEL};
    case App::MB_YESNO:
        return {App::IDYES, App::IDNO};
    case App::MB_RETRYCANCEL:
        return {App::IDRETRY, App::IDCANCEL};
    default:
        return {App::IDOK};
    }
}

QString MessageTitle(App::MessageKind kind)
{
    switch (kind) {
    case App::MessageKind::Information:
        return QStringLiteral("Information");
    case App::MessageKind::Warning:
        return QStringLiteral("Warning");
    case App::MessageKind::Question:
        return QStringLiteral("Question");
    default:
        return QStringLiteral("Error");
    }
}

MessageBoxForm::MessageBoxForm(App::MessageKind kind, const QString& text, int buttons, QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(MessageTitle(kind));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    MessageIcon = new QLabel(this);
    MessageIcon->setObjectName(QStringLiteral("MessageIcon"));
    // The icon is scaled to the style's message-box icon size, so it matches the platform's own
    // boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    MessageIcon->setPixmap(style()->standardIcon(IconOf(kind), nullptr, this).pixmap(iconSize, iconSize));
    MessageIcon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    MessageText = new QLabel(this);
    MessageText->setObjectName(QStringLiteral("MessageText"));
    MessageText->setTextFormat(Qt::PlainText);
    MessageText->setText(text);
    MessageText->setWordWrap(true);
    MessageText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MessageText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The box grows with its text up to a readable line length, then wraps.
    const QFontMetrics metrics(MessageText->font());
    // Each line is measured on its own, so a long text with short lines stays narrow; for example,
    // widest 400 gives 404 before clamping.
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Without a primary screen a 1024-pixel width is assumed. The upper bound is half the screen,
    // capped at 560 and never below 220, so clamp's bounds stay ordered: at 1920 wide, a 900-pixel
    // line gives 560 and a 100-pixel line gives 220.
    const int available = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry().width() : 1024;
    MessageText->setMinimumWidth(std::clamp(widest + 4, 220, std::max(220, std::min(560, available / 2))));

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    body->addWidget(MessageIcon, 0, Qt::AlignTop);
    body->addWidget(MessageText, 1);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    for (int id : MessageButtonSet(buttons)) {
        const ButtonInfo info = InfoOf(id);
        auto* button = new QPushButton(QString::fromLatin1(info.caption), this);
        button->setObjectName(QString::fromLatin1(info.name));
        button->setMinimumWidth(80);
        // The identifier is captured by value, so each button answers its own code through done.
        connect(button, &QPushButton::clicked, this, [this, id = info.id] { done(id); });
        buttonRow->addWidget(button);
        Buttons.push_back(button);
    }
    // The first button is the default, as on every desktop, unless the set asks for the
    // second: Enter then keeps what the first would remove.
    QPushButton* defaultButton =
        App::SecondButtonIsDefault(buttons) && Buttons.size() > 1 ? Buttons[1] : Buttons.front();
    defaultButton->setDefault(true);
    defaultButton->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setSpacing(18);
    layout->addLayout(body);
    layout->addLayout(buttonRow);
    // With a fixed size constraint the dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void MessageBoxForm::reject()
{
    // Escape and the close control give up, whatever buttons the box shows.
    done(App::IDCANCEL);
}

namespace {

// The QPointer turns null once the box is destroyed, which lets stale entries be recognised and
// dropped.
struct WorkQuestion {
    QPointer<MessageBoxForm> box;
    std::function<bool()> stillAsked;
};

// The questions open now, innermost last.
std::vector<WorkQuestion>& OpenWorkQuestions()
{
    static std::vector<WorkQuestion> open;
    return open;
}

int ShowBox(MessageBoxForm& box)
{
    // The cursor override is pushed once and popped once on both the normal and the exception
    // path, so the application's cursor stack stays balanced.
    QApplication::beep();
    // The arrow over the box; whatever cursor was in force comes back afterwards.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    int result = App::IDCANCEL;
    try {
        result = ExecModal(box);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return App::NormaliseMessageResult(result);
}

}  // namespace

int ShowMessageBox(const std::string& text, App::MessageKind kind, int buttons)
{
    // The box lives on the stack and is owned by the active window, if any, so it is gone once the
    // answer returns.
    MessageBoxForm box(kind, QString::fromStdString(text), buttons, QApplication::activeWindow());
    return ShowBox(box);
}

int ShowWorkQuestionBox(const std::string& text, App::MessageKind kind, int buttons,
                        const std::function<bool()>& stillAsked)
{
    MessageBoxForm box(kind, QString::fromStdString(text), buttons, QApplication::activeWindow());
    // The entry is registered before the box runs, so a withdrawal made during its modal loop can
    // find it.
    OpenWorkQuestions().push_back({&box, stillAsked});
    // The guard's destructor runs on return or exception. It removes this box's entry and any
    // whose box no longer exists.
    struct Forget {
        MessageBoxForm* box;
        ~Forget()
        {
            std::vector<WorkQuestion>& open = OpenWorkQuestions();
            std::erase_if(open, [this](const WorkQuestion& q) { return q.box == box || q.box.isNull(); });
        }
    } forget{&box};
    const int result = ShowBox(box);
    // An answer that raced the end of the work counts as none.
    return stillAsked() ? result : App::IDCANCEL;
}

void WithdrawEndedWorkQuestions()
{
    // A copy: closing a box returns from its loop only after this call.
    const std::vector<WorkQuestion> open = OpenWorkQuestions();
    // Only boxes still on screen whose work has ended are closed; done ends their modal loop with
    // IDCANCEL.
    for (const WorkQuestion& question : open)
        if (question.box && question.box->isVisible() && !question.stillAsked())
            question.box->done(App::IDCANCEL);
}

}  // namespace Gui
