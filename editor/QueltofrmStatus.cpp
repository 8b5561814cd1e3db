// The status bar and the enabling of the document commands.
#include "editor/Queltofrm.h"

#include "editor/ExplorerPane.h"
#include "editor/SynEditSpell.h"
#include "foundation/GnuGetText.h"
#include "foundation/PathUtils.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>

// Used for the status hint, which names a file as seen from the root path.
QString THauptForm::RelativeToRoot(const QString &fileName) const
{
    return RelativePath(HtmPath(), fileName);
}

// Brings tabs, status panels and commands in line with the active document, or with there being
// none. Actions whose pointer is tested may be missing; the others have to exist before the first
// call.
void THauptForm::ShowStatus(bool updateTabs)
{
    TMDIForm *doc = ActiveDocument();
    m_fileTabs->UpdateTabs(doc, updateTabs);
    const bool any = doc != nullptr;
    bool anyModified = false;
    // Goes through all the documents, since "save all" depends on each of them, while ActionSave
    // follows the active one alone.
    for (TMDIForm *f : Documents())
        anyModified = anyModified || f->TextBuffer()->Modified();
    if (doc) {
        const TBufferCoord caret = doc->TextBuffer()->CaretXY();
        m_panels[1]->setText(QString::asprintf("%6d:%3d", caret.Line, caret.Char));
        m_panels[2]->setText(doc->TextBuffer()->InsertMode() ? _("Insert") : _("Overwrite"));
        m_panels[3]->setText(TSynEditSpellCheck::LanguageNameOf(quint16(doc->TextLangId())));
        // Indexed by the document's encoding, so the order has to match that enumeration and a new
        // encoding needs its entry here.
        static const char *const encodings[] = {"UTF-8", "UTF-16LE", "UTF-16BE", "ANSI Latin 1"};
        m_panels[4]->setText(QLatin1Char('[') + QString::fromLatin1(encodings[doc->Encoding()]) + QLatin1Char(']'));
        const QString desc = FileTypeRow(doc->FileType()).Desc;
        m_actHint = desc + QStringLiteral(": ") + RelativeToRoot(doc->TextName());
        // While the mouse hint of a tab is shown, its text stays; ShowFileHint puts m_actHint back
        // afterwards.
        if (m_fileTabs->HintIndex() < 0)
            m_panels[5]->setText(m_actHint);
        const bool html = doc->FileType() == ftHtml;
        // By the file name as it is now: a window saved as a template is one, whatever it was made as.
        const QString suffix = QFileInfo(doc->TextName()).suffix();
        Action("ActionSaveHtml")->setEnabled(FileTypeOfExt(suffix, doc->FileType()) == ftHtml
                                             && suffix.compare(QLatin1String("htt"), Qt::CaseInsensitive) == 0);
        Action("ActionSave")->setEnabled(doc->TextBuffer()->Modified());
        Action("ActionPreview")->setEnabled(html);
        if (QAction *a = Action("ActionExtPreview"))
            a->setEnabled(html);
    } else {
        for (int i : {1, 3, 4, 5})
            m_panels[i]->clear();
        m_actHint.clear();
        Action("ActionSaveHtml")->setEnabled(false);
        Action("ActionSave")->setEnabled(false);
        Action("ActionPreview")->setEnabled(false);
        if (QAction *a = Action("ActionExtPreview"))
            a->setEnabled(false);
    }
    Action("ActionReference")->setEnabled(m_preview->RefEnabled());
    Action("ActionSaveAs")->setEnabled(any);
    if (QAction *a = Action("ActionSaveTemplate"))
        a->setEnabled(any);
    Action("ActionClose")->setEnabled(any);
    Action("ActionSelectDoc")->setEnabled(any);
    Action("ActionSaveAll")->setEnabled(anyModified);
    // Measured after the texts are set, with 10 pixels to spare.
    for (int i : {3, 4})
        m_panels[i]->setMinimumWidth(m_panels[i]->fontMetrics().horizontalAdvance(m_panels[i]->text()) + 10);
    const QString root = _("Root-Path") + QStringLiteral(": ") + HtmPath();
    // Cut in the middle, so both the start and the end of a long path stay readable.
    m_panels[0]->setText(m_panels[0]->fontMetrics().elidedText(root, Qt::ElideMiddle, qMax(100, m_pnlButtons->width())));
    m_explorer->ShowPath(qMax(80, m_pcLeft->width() - 10));
    // Sent last, so receivers find panels and commands already up to date.
    emit m_services->statusUpdated();
}
