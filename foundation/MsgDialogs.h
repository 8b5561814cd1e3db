#pragma once

#include "platform/DialogTypes.h"

#include <QPoint>
#include <QString>

// Screen points with a meaning of their own.
inline const QPoint ScreenCenterPos(-1, 0);
inline const QPoint MainFormCenterPos(-1, -1);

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
