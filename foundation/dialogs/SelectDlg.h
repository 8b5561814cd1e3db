#pragma once

#include "platform/DialogTypes.h"
#include "platform/SynHighlighter.h"

#include <QDialog>
#include <QList>
#include <QRect>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

using TButtonArray = QStringList;

// Font styles as the platform stores them (fsBold, fsItalic, fsUnderline, fsStrikeOut).
using TFontStyles = int;

// Inputs of the question dialog's layout, in pixels already scaled for the monitor.
struct TSelectLayoutInput {
    int scale96 = 96;       // monitor pixels per inch
    int buttonWidth = 0;    // 0 = 105
    int textWidth = 0;      // widest line of the question in its font
    int lineCount = 1;
    int fontHeight = 13;
    bool bold = false;
    int buttonCount = 0;    // without the closing button
    bool hasOption = false;
    int optionHeight = 20;
};

struct TSelectLayout {
    int clientWidth = 0;
    int clientHeight = 0;
    QRect question;
    QRect option;            // empty without option text
    QList<QRect> buttons;    // the given buttons, then the closing button
};

TSelectLayout SelectDialogLayout(const TSelectLayoutInput &in);
// The button that starts focused (index into the buttons with the closing one last) and
// whether the check box starts checked. 257 -> second button, checked.
int SelectDialogFocus(int preSelection, int buttonCount);
bool SelectDialogPreChecked(int preSelection);

// A question answered by one of several buttons, with an optional check box.
class TSelectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TSelectDialog(QWidget *parent = nullptr);

    // The 0-based number of the pressed button, plus 256 with the check box checked; -1 for the
    // closing button or a closed window (0 for the closing button when there are no buttons).
    int Execute(QPoint pos, const QString &title, const QString &caption, TMsgDlgType dlgType,
                TFontStyles captionFormat, const TButtonArray &buttons, const QString &option,
                int buttonWidth, int preSelection, const QString &defaultButton);

    // The buttons of the running dialog, the closing button last (for tests and callers).
    QList<QPushButton *> Buttons() const { return m_buttons; }
    QCheckBox *OptionBox() const { return m_option; }
    QLabel *CaptionLabel() const { return m_caption; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutForm(TMsgDlgType dlgType, TFontStyles captionFormat, const TButtonArray &buttons,
                    const QString &option, int buttonWidth, int preSelection,
                    const QString &defaultButton);

    QLabel *m_icon = nullptr;
    QLabel *m_caption = nullptr;
    QCheckBox *m_option = nullptr;
    QList<QPushButton *> m_buttons;
    int m_selection = -1;
};

int ExecuteSelectDialog(const QString &title, const QString &caption, TMsgDlgType dlgType,
                        TFontStyles captionFormat, const TButtonArray &buttons,
                        const QString &option = QString(), int buttonWidth = 0,
                        int preSelection = 0, const QString &defaultButton = QString());
