#include "foundation/MsgDialogs.h"

#include "foundation/GnuGetText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

struct ButtonInfo {
    TMsgDlgBtn button;
    const char *text;
    QMessageBox::ButtonRole role;
};

// The platform's order of the standard buttons.
const ButtonInfo kButtons[] = {
    {mbYes, N_("&Yes"), QMessageBox::YesRole},
    {mbNo, N_("&No"), QMessageBox::NoRole},
    {mbOK, N_("OK"), QMessageBox::AcceptRole},
    {mbCancel, N_("Cancel"), QMessageBox::RejectRole},
    {mbAbort, N_("&Abort"), QMessageBox::RejectRole},
    {mbRetry, N_("&Retry"), QMessageBox::AcceptRole},
    {mbIgnore, N_("&Ignore"), QMessageBox::AcceptRole},
    {mbAll, N_("&All"), QMessageBox::YesRole},
    {mbNoToAll, N_("N&o to All"), QMessageBox::NoRole},
    {mbYesToAll, N_("Yes to &All"), QMessageBox::YesRole},
    {mbHelp, N_("&Help"), QMessageBox::HelpRole},
    {mbClose, N_("&Close"), QMessageBox::RejectRole},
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
    return QApplication::applicationName();
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

TMsgDlgBtn implicitDefault(TMsgDlgButtons buttons)
{
    if (buttons & mbOK) return mbOK;
    if (buttons & mbYes) return mbYes;
    if (buttons & mbRetry) return mbRetry;
    return TMsgDlgBtn(0);
}

// Escape and the close button give the result of the "cancelling" button, as the platform does.
TModalResult escapeResult(TMsgDlgButtons buttons)
{
    if (buttons & mbCancel) return mrCancel;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbOK) return mrOk;
    return mrCancel;
}

} // namespace

TModalResult MessageDialogAt(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, QPoint pos,
                             int timeout, TDefaultMonitor defaultMonitor)
{
    Q_UNUSED(pos);
    Q_UNUSED(defaultMonitor);
    QString title;
    QString text = msg;
    const int bar = msg.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        title = msg.left(bar);
        text = msg.mid(bar + 1);
    }
    if (!caption.isEmpty())
        title = caption;
    if (title.isEmpty())
        title = standardCaption(dlgType);

    QMessageBox box(iconOf(dlgType), title, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QAbstractButton *escape = nullptr;
    const TModalResult escapeCode = escapeResult(buttons);
    for (const ButtonInfo &info : kButtons) {
        if (!(buttons & info.button))
            continue;
        QPushButton *b = box.addButton(GnuGetText::dgettext(QStringLiteral("Runtime10"), info.text), info.role);
        b->setProperty("modalResult", int(ModalResultOf(info.button)));
        if (info.button == defaultButton)
            box.setDefaultButton(b);
        if (ModalResultOf(info.button) == escapeCode)
            escape = b;
    }
    if (escape)
        box.setEscapeButton(escape);

    TModalResult timedOut = mrNone;
    if (timeout > 0) {
        QTimer::singleShot(timeout * 1000, &box, [&box, &timedOut, defaultButton]() {
            timedOut = defaultButton ? ModalResultOf(defaultButton) : mrOk;
            box.done(0);
        });
    }
    box.exec();
    if (timedOut != mrNone)
        return timedOut;
    if (QAbstractButton *clicked = box.clickedButton())
        return TModalResult(clicked->property("modalResult").toInt());
    return escapeCode;
}

TModalResult MessageDialogAt(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, QPoint pos, int timeout,
                             TDefaultMonitor defaultMonitor)
{
    return MessageDialogAt(caption, msg, dlgType, buttons, implicitDefault(buttons), pos, timeout,
                           defaultMonitor);
}

TModalResult MessageDialog(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                           TMsgDlgButtons buttons)
{
    return MessageDialogAt(caption, msg, dlgType, buttons, MainFormCenterPos, 0, dmActiveForm);
}

bool ConfirmDialogAt(QPoint pos, const QString &caption, const QString &msg,
                     TDefaultMonitor defaultMonitor)
{
    return MessageDialogAt(caption, msg, mtConfirmation, mbYes | mbNo, mbYes, pos, 0, defaultMonitor)
           == mrYes;
}

bool ConfirmDialogAt(QPoint pos, const QString &msg, TMsgDlgBtn defaultButton,
                     TDefaultMonitor defaultMonitor)
{
    return MessageDialogAt(QString(), msg, mtConfirmation, mbYes | mbNo, defaultButton, pos, 0,
                           defaultMonitor)
           == mrYes;
}

bool ConfirmDialog(const QString &caption, const QString &msg, TDefaultMonitor defaultMonitor)
{
    return ConfirmDialogAt(MainFormCenterPos, caption, msg, defaultMonitor);
}

bool ConfirmDialog(const QString &msg, TMsgDlgBtn defaultButton, TDefaultMonitor defaultMonitor)
{
    return ConfirmDialogAt(MainFormCenterPos, msg, defaultButton, defaultMonitor);
}

void InfoDialogAt(QPoint pos, const QString &caption, const QString &msg, TDefaultMonitor defaultMonitor)
{
    MessageDialogAt(caption, msg, mtInformation, mbOK, mbOK, pos, 0, defaultMonitor);
}

void InfoDialogAt(QPoint pos, const QString &msg, TDefaultMonitor defaultMonitor)
{
    InfoDialogAt(pos, QString(), msg, defaultMonitor);
}

void InfoDialog(const QString &msg, TDefaultMonitor defaultMonitor)
{
    InfoDialogAt(MainFormCenterPos, QString(), msg, defaultMonitor);
}

void ErrorDialogAt(QPoint pos, const QString &caption, const QString &msg, TDefaultMonitor defaultMonitor)
{
    MessageDialogAt(caption, msg, mtError, mbOK, mbOK, pos, 0, defaultMonitor);
}

void ErrorDialogAt(QPoint pos, const QString &msg, TDefaultMonitor defaultMonitor)
{
    ErrorDialogAt(pos, QString(), msg, defaultMonitor);
}

void ErrorDialog(const QString &caption, const QString &msg, TDefaultMonitor defaultMonitor)
{
    ErrorDialogAt(MainFormCenterPos, caption, msg, defaultMonitor);
}

void ErrorDialog(const QString &msg, TDefaultMonitor defaultMonitor)
{
    ErrorDialogAt(MainFormCenterPos, QString(), msg, defaultMonitor);
}
