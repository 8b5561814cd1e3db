/*
 * Shows the message boxes, or, while the program is ending, writes their text to standard error
 * and returns the Escape answer at once. The Info, Error, Confirm and MessageDialog variants fill
 * in type, buttons and position and end in the longest MessageDialogAt. That one settles the
 * caption, builds a TMessageForm, sizes and places it, enters it in the shared list of open boxes
 * and waits for the answer. SetProgramEnding uses the same list to answer boxes that are already
 * showing. The shared state has no lock, so it belongs to the GUI thread.
 */
#include "foundation/MsgDialogs.h"

#include "foundation/CBFunctions.h"
#include "foundation/GnuGetText.h"
#include "foundation/WinUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

namespace {

const QString kRuntimeDomain = QStringLiteral("Runtime10");

// text is the untranslated caption, looked up each time ButtonCaption is called; name becomes the
// button's object name and stays the same in every language.
struct ButtonInfo {
    TMsgDlgBtn button;
    const char *text;
    const char *name;
};

// The platform's order of the standard buttons.
const ButtonInfo kButtons[] = {
    {mbYes, DN_("Runtime10", "&Yes"), "Yes"},
    {mbNo, DN_("Runtime10", "&No"), "No"},
    {mbOK, DN_("Runtime10", "OK"), "OK"},
    {mbCancel, DN_("Runtime10", "Cancel"), "Cancel"},
    {mbAbort, DN_("Runtime10", "&Abort"), "Abort"},
    {mbRetry, DN_("Runtime10", "&Retry"), "Retry"},
    {mbIgnore, DN_("Runtime10", "&Ignore"), "Ignore"},
    {mbAll, DN_("Runtime10", "&All"), "All"},
    {mbNoToAll, DN_("Runtime10", "N&o to All"), "NoToAll"},
    {mbYesToAll, DN_("Runtime10", "Yes to &All"), "YesToAll"},
    {mbHelp, DN_("Runtime10", "&Help"), "Help"},
    {mbClose, DN_("Runtime10", "&Close"), "Close"},
};

QString standardCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return GnuGetText::dgettext(QStringLiteral("Runtime10"), "Warning");
    case mtError: return GnuGetText::dgettext(QStringLiteral("Runtime10"), "Error");
    case mtInformation: return GnuGetText::dgettext(QStringLiteral("Runtime10"), "Information");
    case mtConfirmation: return GnuGetText::dgettext(QStringLiteral("Runtime10"), "Confirm");
    case mtCustom: break;
    }
    // Reached for mtCustom, which has no caption of its own.
    return QApplication::applicationDisplayName();
}

QStyle::StandardPixmap iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case mtCustom: break;
    }
    // SP_CustomBase serves as the mark for "no icon"; the TMessageForm constructor tests for it.
    return QStyle::SP_CustomBase;
}

// The platform's message dialog: icon, text, a row of standard buttons.
class TMessageForm : public QDialog
{
public:
    TMessageForm(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons, TMsgDlgBtn defaultButton)
        : m_escapeResult(EscapeResultOf(buttons)), m_text(text)
    {
        setObjectName(QStringLiteral("TMessageForm"));
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto *main = new QVBoxLayout(this);
        auto *row = new QHBoxLayout;
        if (iconOf(type) != QStyle::SP_CustomBase) {
            auto *icon = new QLabel(this);
            icon->setObjectName(QStringLiteral("Image"));
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            icon->setPixmap(style()->standardIcon(iconOf(type), nullptr, this).pixmap(size, size));
            icon->setAlignment(Qt::AlignTop);
            row->addWidget(icon);
        }
        auto *message = new QLabel(text, this);
        message->setObjectName(QStringLiteral("Message"));
        // Without this the label would guess the format, and a message holding something like
        // "<b>" could be shown as markup.
        message->setTextFormat(Qt::PlainText);
        // Lines break just where the message has line breaks, so the longest line sets the width
        // of the box.
        message->setWordWrap(false);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(message, 1);
        main->addLayout(row);
        auto *buttonRow = new QHBoxLayout;
        buttonRow->addStretch(1);
        // Walking the table instead of the set fixes the order of the row: mbOK | mbYes shows Yes
        // before OK.
        for (const ButtonInfo &info : kButtons) {
            if (!(buttons & info.button))
                continue;
            auto *b = new QPushButton(ButtonCaption(info.button), this);
            b->setObjectName(QLatin1String(info.name));
            const TModalResult result = ModalResultOf(info.button);
            // result is captured by value because the lambda outlives this loop pass. done() hands
            // it to exec() and to the finished signal.
            connect(b, &QPushButton::clicked, this, [this, result]() { done(result); });
            // Push buttons in a dialog are auto-default unless told otherwise, and the default
            // would then move along with the focus. When defaultButton is 0 or not in the set, no
            // button is made the default here.
            b->setAutoDefault(false);
            if (info.button == defaultButton) {
                b->setDefault(true);
                b->setFocus();
            }
            buttonRow->addWidget(b);
        }
        buttonRow->addStretch(1);
        main->addLayout(buttonRow);
        // Keeps the box from shrinking below its contents but still lets MessageDialogAt widen it
        // for a long caption.
        main->setSizeConstraint(QLayout::SetMinimumSize);
    }

    // Escape, the window's close button and SetProgramEnding all come through here. The base class
    // would report Rejected; this gives an answer that fits the buttons, such as mrNo for mbYes |
    // mbNo.
    void reject() override { done(m_escapeResult); }
    const QString &Text() const { return m_text; }

private:
    TModalResult m_escapeResult;
    QString m_text;
};

// The QPointers turn null when a form is destroyed, so a stale entry can be recognised.
struct TEndState {
    bool ending = false;
    QList<QPointer<TMessageForm>> open; // shown and waiting for an answer
};

TEndState &endState()
{
    static TEndState s;
    return s;
}

// ("Error", "Cannot write \"a.mac\"\r\nIs a directory") -> Error: Cannot write "a.mac"\nIs a directory
void toStandardError(const QString &caption, const QString &message)
{
    QString text = caption.isEmpty() ? message : caption + QStringLiteral(": ") + message;
    text.remove(QLatin1Char('\r'));
    std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Keeps a shown box in the list of open ones for its life.
class TOpenBox
{
public:
    explicit TOpenBox(TMessageForm *form) : m_form(form) { endState().open.append(form); }
    ~TOpenBox() { endState().open.removeAll(m_form); }
    TOpenBox(const TOpenBox &) = delete;
    TOpenBox &operator=(const TOpenBox &) = delete;

private:
    QPointer<TMessageForm> m_form;
};

// Falls back to the primary screen when the wanted window doesn't exist or monitor names neither
// form. The result can be null when there is no screen, which placeDialog checks.
QScreen *screenOf(TDefaultMonitor monitor)
{
    const QWidget *w = nullptr;
    if (monitor == dmActiveForm)
        w = QApplication::activeWindow();
    else if (monitor == dmMainForm)
        w = MainForm();
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

void placeDialog(QWidget *dialog, QPoint pos, TDefaultMonitor monitor)
{
    // Centering on the main form needs a main form; without one the box is centered on a screen
    // instead.
    if (pos == ScreenCenterPos || (pos == MainFormCenterPos && !MainForm())) {
        if (const QScreen *screen = screenOf(monitor))
            dialog->move(CenteredIn(dialog->size(), screen->availableGeometry()));
        return;
    }
    if (pos == MainFormCenterPos) {
        dialog->move(CenteredIn(dialog->size(), MainForm()->frameGeometry()));
        return;
    }
    // Any other position is taken as screen coordinates and passed through FitToWorkArea, which is
    // given the height before the width.
    int left = pos.x();
    int top = pos.y();
    FitToWorkArea(left, top, dialog->height(), dialog->width());
    dialog->move(left, top);
}

} // namespace

// Not explicit, so a QString can be passed wherever a TMsgText is expected, and it is split on the
// way. "|x" gives an empty caption, which later leads to the standard one.
TMsgText::TMsgText(const QString &text) : message(text)
{
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        caption = text.left(bar);
        message = text.mid(bar + 1);
    }
}

TMsgText TMsgText::Plain(const QString &message)
{
    // Starts from the default constructor, since the one taking a QString would split at a "|".
    TMsgText t;
    t.message = message;
    return t;
}

TMsgText MsgFormat(const QString &fmt, const Format::TFormatArgs &args)
{
    const qsizetype bar = fmt.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return TMsgText::Plain(TryFormat(fmt, args));
    // The format's bar becomes a noncharacter that no value holds; the text splits there.
    QChar mark;
    // Takes the first of the 32 noncharacters U+FDD0 to U+FDEF that occurs in no string argument,
    // so finding it in the result can't hit a value.
    for (char16_t c = 0xFDD0; c <= 0xFDEF && mark.isNull(); ++c) {
        bool used = false;
        for (const Format::TFormatArg &a : args)
            used = used || (a.isString() && a.string().contains(QChar(c)));
        if (!used)
            mark = QChar(c);
    }
    // With all 32 in use there is no way to tell the bar apart, so the whole text becomes the
    // message.
    if (mark.isNull())
        return TMsgText::Plain(TryFormat(fmt, args));
    QString marked = fmt;
    marked[bar] = mark;
    const std::optional<QString> text = Format::SafeFormat(marked, args);
    // Formatting may fail or lose the mark; both end in -1, and the unmarked format is then used
    // without a caption.
    const qsizetype at = text ? text->indexOf(mark) : -1;
    if (at < 0)
        return TMsgText::Plain(TryFormat(fmt, args));
    TMsgText t;
    // For "Find|\"%s\" not found!" with the value "a|b" the mark sits at 4: the caption is "Find"
    // and the bar in the value stays in the message.
    t.caption = text->left(at);
    t.message = text->mid(at + 1);
    return t;
}

TMsgText SplitMessageText(const QString &caption, const TMsgText &msg)
{
    // The text was already split when msg was built, so a given caption replaces that part, and
    // what stood before the bar is dropped.
    TMsgText result = msg;
    if (!caption.isEmpty())
        result.caption = caption;
    return result;
}

TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons)
{
    if (buttons & mbOK) return mbOK;
    if (buttons & mbYes) return mbYes;
    if (buttons & mbRetry) return mbRetry;
    // Matches no entry of kButtons, so a set such as mbCancel | mbClose gets no default button.
    return TMsgDlgBtn(0);
}

TModalResult EscapeResultOf(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    // Also the answer for sets with none of the three, such as mbAbort | mbRetry | mbIgnore, so
    // callers must expect mrCancel without a Cancel button.
    return mrCancel;
}

// Leaves 50 pixels beside the caption text: a client width of 300 with a caption of 280 becomes
// 330, while 400 stays 400.
int WidenedClientWidth(int clientWidth, int captionWidth)
{
    return clientWidth < captionWidth + 50 ? captionWidth + 50 : clientWidth;
}

QString ButtonCaption(TMsgDlgBtn button)
{
    for (const ButtonInfo &info : kButtons) {
        if (info.button == button)
            return GnuGetText::dgettext(kRuntimeDomain, info.text);
    }
    return QString();
}

void SetProgramEnding(bool ending)
{
    TEndState &s = endState();
    // Set before the open boxes are answered, so that a message raised by code continuing after
    // such an answer goes to standard error instead of opening a new box.
    s.ending = ending;
    if (!ending)
        return;
    // a copy: answering a box takes it out of the list
    const QList<QPointer<TMessageForm>> open = s.open;
    for (const QPointer<TMessageForm> &form : open) {
        // Answering one box may let its caller run on and destroy another one in the copy.
        if (!form)
            continue;
        toStandardError(form->windowTitle(), form->Text());
        form->reject();
    }
}

bool ProgramEnding()
{
    return endState().ending;
}

TModalResult MessageDialogAt(const QString &caption, const TMsgText &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, QPoint pos,
                             int timeout, TDefaultMonitor defaultMonitor)
{
    const TMsgText parts = SplitMessageText(caption, msg);
    // No widget is created on this path, and the result is the one Escape would have given in the
    // box.
    if (ProgramEnding()) {
        toStandardError(parts.caption.isEmpty() ? standardCaption(dlgType) : parts.caption, parts.message);
        return EscapeResultOf(buttons);
    }
    auto dialog = std::make_unique<TMessageForm>(parts.message, dlgType, buttons, defaultButton);
    dialog->setWindowTitle(parts.caption.isEmpty() ? standardCaption(dlgType) : parts.caption);
    // Style and font must be in place and the layout worked out before adjustSize(), or the box
    // would be measured with the wrong values.
    dialog->ensurePolished();
    dialog->layout()->activate();
    dialog->adjustSize();
    // Just a caption that was given widens the box; the standard captions don't.
    if (!parts.caption.isEmpty()) {
        const int width = WidenedClientWidth(dialog->width(),
                                             QFontMetrics(dialog->font()).horizontalAdvance(parts.caption));
        if (width != dialog->width())
            dialog->resize(width, dialog->height());
    }
    // Widened first, then placed, so that the whole dialog stays inside the work area.
    placeDialog(dialog.get(), pos, defaultMonitor);

    // Declared after dialog and therefore destroyed before it, so the form still exists when its
    // entry is removed, whichever return is taken.
    const TOpenBox open(dialog.get());
    // Zero or a negative timeout means no time limit: the box is modal and exec() returns the
    // value passed to done().
    if (timeout <= 0) {
        dialog->setWindowModality(Qt::ApplicationModal);
        return TModalResult(dialog->exec());
    }

    // Non-modal with a time-out: the rest of the program stays usable meanwhile.
    TModalResult result = mrNone;
    // Tells an answer from a time-out once the loop has ended.
    bool answered = false;
    QEventLoop loop;
    // finished comes from done(), so a button, Escape and SetProgramEnding all end the wait here.
    // With loop as the context object the connection can't outlast the locals it refers to.
    QObject::connect(dialog.get(), &QDialog::finished, &loop, [&](int r) {
        result = TModalResult(r);
        answered = true;
        loop.quit();
    });
    int polls = 0;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        // timeout is in seconds and the timer fires every 100 ms: 3 gives 30 polls.
        if (++polls >= timeout * 10)
            loop.quit();
    });
    dialog->show();
    poll.start();
    loop.exec();
    poll.stop();
    if (answered)
        return result;
    // Cut before hiding, so that nothing the box still emits reaches the loop that has ended.
    dialog->disconnect(&loop);
    dialog->hide();
    // No answer in time counts as OK, whatever the buttons are: callers of a timed message
    // treat the time-out as "seen".
    return mrOk;
}

TModalResult MessageDialogAt(const QString &caption, const TMsgText &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, QPoint pos, int timeout,
                             TDefaultMonitor defaultMonitor)
{
    return MessageDialogAt(caption, msg, dlgType, buttons, DefaultButtonOf(buttons), pos, timeout,
                           defaultMonitor);
}

TModalResult MessageDialog(const QString &caption, const TMsgText &msg, TMsgDlgType dlgType,
                           TMsgDlgButtons buttons)
{
    // Modal and centered on the main form; dmActiveForm matters when there is no main form and a
    // screen has to be chosen.
    return MessageDialogAt(caption, msg, dlgType, buttons, MainFormCenterPos, 0, dmActiveForm);
}

bool ConfirmDialogAt(QPoint pos, const QString &caption, const TMsgText &msg,
                     TDefaultMonitor defaultMonitor)
{
    // Anything but Yes counts as refusal: Escape gives mrNo for these buttons, and so does a call
    // while the program is ending.
    return MessageDialogAt(caption, msg, mtConfirmation, mbYes | mbNo, mbYes, pos, 0, defaultMonitor)
           == mrYes;
}

bool ConfirmDialogAt(QPoint pos, const TMsgText &msg, TMsgDlgBtn defaultButton,
                     TDefaultMonitor defaultMonitor)
{
    // The empty caption lets the one carried by msg through, or else the standard one for
    // confirmations.
    return MessageDialogAt(QString(), msg, mtConfirmation, mbYes | mbNo, defaultButton, pos, 0,
                           defaultMonitor)
           == mrYes;
}

bool ConfirmDialog(const QString &caption, const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    return ConfirmDialogAt(MainFormCenterPos, caption, msg, defaultMonitor);
}

bool ConfirmDialog(const TMsgText &msg, TMsgDlgBtn defaultButton, TDefaultMonitor defaultMonitor)
{
    return ConfirmDialogAt(MainFormCenterPos, msg, defaultButton, defaultMonitor);
}

void InfoDialogAt(QPoint pos, const QString &caption, const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    // The result can be dropped, because with OK as the single button Escape gives mrOk too.
    MessageDialogAt(caption, msg, mtInformation, mbOK, mbOK, pos, 0, defaultMonitor);
}

void InfoDialogAt(QPoint pos, const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    InfoDialogAt(pos, QString(), msg, defaultMonitor);
}

void InfoDialog(const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    InfoDialogAt(MainFormCenterPos, QString(), msg, defaultMonitor);
}

void ErrorDialogAt(QPoint pos, const QString &caption, const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    MessageDialogAt(caption, msg, mtError, mbOK, mbOK, pos, 0, defaultMonitor);
}

void ErrorDialogAt(QPoint pos, const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    ErrorDialogAt(pos, QString(), msg, defaultMonitor);
}

void ErrorDialog(const QString &caption, const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    ErrorDialogAt(MainFormCenterPos, caption, msg, defaultMonitor);
}

void ErrorDialog(const TMsgText &msg, TDefaultMonitor defaultMonitor)
{
    ErrorDialogAt(MainFormCenterPos, QString(), msg, defaultMonitor);
}
