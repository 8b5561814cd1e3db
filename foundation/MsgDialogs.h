#pragma once

#include "foundation/WinUtils.h" // ScreenCenterPos, MainFormCenterPos
#include "platform/DialogTypes.h"

#include <QPoint>
#include <QString>

// Caption and message of a text "Caption|Message"; a non-empty caption argument wins.
// ("", "Save|Really?") -> {"Save", "Really?"}; ("", "a|b|c") -> {"a", "b|c"}.
struct TMsgText {
    QString caption;
    QString message;
};
TMsgText SplitMessageText(const QString &caption, const QString &msg);
// OK if the set holds OK, else Yes, else Retry; 0 when it holds none of them.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons);
// What Escape and the window's close button give: Cancel, else No, else OK.
TModalResult EscapeResultOf(TMsgDlgButtons buttons);
// The client width of a dialog whose caption needs captionWidth pixels of text.
int WidenedClientWidth(int clientWidth, int captionWidth);
// The button caption of the platform, translated in the domain "Runtime10": mbYes -> "&Ja".
QString ButtonCaption(TMsgDlgBtn button);

// Every message box of the editor. A message may carry its caption before the first "|".
TModalResult MessageDialogAt(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, QPoint pos,
                             int timeout, TDefaultMonitor defaultMonitor = dmActiveForm);
TModalResult MessageDialogAt(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, QPoint pos, int timeout,
                             TDefaultMonitor defaultMonitor = dmActiveForm);
TModalResult MessageDialog(const QString &caption, const QString &msg, TMsgDlgType dlgType,
                           TMsgDlgButtons buttons);

bool ConfirmDialogAt(QPoint pos, const QString &caption, const QString &msg,
                     TDefaultMonitor defaultMonitor = dmActiveForm);
bool ConfirmDialogAt(QPoint pos, const QString &msg, TMsgDlgBtn defaultButton,
                     TDefaultMonitor defaultMonitor = dmActiveForm);
bool ConfirmDialog(const QString &caption, const QString &msg,
                   TDefaultMonitor defaultMonitor = dmActiveForm);
bool ConfirmDialog(const QString &msg, TMsgDlgBtn defaultButton = mbYes,
                   TDefaultMonitor defaultMonitor = dmActiveForm);

void InfoDialogAt(QPoint pos, const QString &caption, const QString &msg,
                  TDefaultMonitor defaultMonitor = dmActiveForm);
void InfoDialogAt(QPoint pos, const QString &msg, TDefaultMonitor defaultMonitor = dmActiveForm);
void InfoDialog(const QString &msg, TDefaultMonitor defaultMonitor = dmActiveForm);

void ErrorDialogAt(QPoint pos, const QString &caption, const QString &msg,
                   TDefaultMonitor defaultMonitor = dmActiveForm);
void ErrorDialogAt(QPoint pos, const QString &msg, TDefaultMonitor defaultMonitor = dmActiveForm);
void ErrorDialog(const QString &caption, const QString &msg,
                 TDefaultMonitor defaultMonitor = dmActiveForm);
void ErrorDialog(const QString &msg, TDefaultMonitor defaultMonitor = dmActiveForm);
