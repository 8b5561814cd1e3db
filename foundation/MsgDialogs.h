#pragma once

#include "foundation/WinUtils.h" // ScreenCenterPos, MainFormCenterPos
#include "platform/DialogTypes.h"
#include "platform/Format.h"

#include <QPoint>
#include <QString>

// The text of a message box: its caption (may be empty) and the message.
// A plain text carries its caption before the first "|": "Save|Really?" -> {"Save", "Really?"},
// "a|b|c" -> {"a", "b|c"}. A text that holds values (file names, typed text) must come from
// MsgFormat or Plain, so that a "|" in a value never becomes a caption.
struct TMsgText {
    TMsgText() = default;
    TMsgText(const QString &text);
    static TMsgText Plain(const QString &message);

    QString caption;
    QString message;
};

// Only the format's own first "|" splits off the caption; the values are filled in after.
// MsgFormat("Find|\"%s\" not found!", {"a|b"}) -> {"Find", "\"a|b\" not found!"}
TMsgText MsgFormat(const QString &fmt, const Format::TFormatArgs &args);
template<typename... Args>
TMsgText MsgFormat(const QString &fmt, const Args &...args)
{
    return MsgFormat(fmt, Format::TFormatArgs{Format::TFormatArg(args)...});
}

// The caption and message shown: a non-empty caption argument wins over the text's own.
// ("", "Save|Really?") -> {"Save", "Really?"}; ("Given", "x|y") -> {"Given", "y"}.
TMsgText SplitMessageText(const QString &caption, const TMsgText &msg);
// OK if the set holds OK, else Yes, else Retry; 0 when it holds none of them.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons buttons);
// What Escape and the window's close button give: Cancel, else No, else OK.
TModalResult EscapeResultOf(TMsgDlgButtons buttons);
// The client width of a dialog whose caption needs captionWidth pixels of text.
int WidenedClientWidth(int clientWidth, int captionWidth);
// The button caption of the platform, translated in the domain "Runtime10": mbYes -> "&Ja".
QString ButtonCaption(TMsgDlgBtn button);

// While the program ends on a termination request nobody may be there to answer: every
// message box is skipped, its caption and text go to standard error and the call returns what
// Escape gives (EscapeResultOf). The boxes open at that moment are answered so too. Switched
// off again when the end does not come about (a document that could not be saved).
void SetProgramEnding(bool ending);
bool ProgramEnding();

// Every message box of the editor. A message may carry its caption before the first "|".
TModalResult MessageDialogAt(const QString &caption, const TMsgText &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, TMsgDlgBtn defaultButton, QPoint pos,
                             int timeout, TDefaultMonitor defaultMonitor = dmActiveForm);
TModalResult MessageDialogAt(const QString &caption, const TMsgText &msg, TMsgDlgType dlgType,
                             TMsgDlgButtons buttons, QPoint pos, int timeout,
                             TDefaultMonitor defaultMonitor = dmActiveForm);
TModalResult MessageDialog(const QString &caption, const TMsgText &msg, TMsgDlgType dlgType,
                           TMsgDlgButtons buttons);

bool ConfirmDialogAt(QPoint pos, const QString &caption, const TMsgText &msg,
                     TDefaultMonitor defaultMonitor = dmActiveForm);
bool ConfirmDialogAt(QPoint pos, const TMsgText &msg, TMsgDlgBtn defaultButton,
                     TDefaultMonitor defaultMonitor = dmActiveForm);
bool ConfirmDialog(const QString &caption, const TMsgText &msg,
                   TDefaultMonitor defaultMonitor = dmActiveForm);
bool ConfirmDialog(const TMsgText &msg, TMsgDlgBtn defaultButton = mbYes,
                   TDefaultMonitor defaultMonitor = dmActiveForm);

void InfoDialogAt(QPoint pos, const QString &caption, const TMsgText &msg,
                  TDefaultMonitor defaultMonitor = dmActiveForm);
void InfoDialogAt(QPoint pos, const TMsgText &msg, TDefaultMonitor defaultMonitor = dmActiveForm);
void InfoDialog(const TMsgText &msg, TDefaultMonitor defaultMonitor = dmActiveForm);

void ErrorDialogAt(QPoint pos, const QString &caption, const TMsgText &msg,
                   TDefaultMonitor defaultMonitor = dmActiveForm);
void ErrorDialogAt(QPoint pos, const TMsgText &msg, TDefaultMonitor defaultMonitor = dmActiveForm);
void ErrorDialog(const QString &caption, const TMsgText &msg,
                 TDefaultMonitor defaultMonitor = dmActiveForm);
void ErrorDialog(const TMsgText &msg, TDefaultMonitor defaultMonitor = dmActiveForm);
