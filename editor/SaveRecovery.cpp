#include "editor/SaveRecovery.h"

#include "foundation/GnuGetText.h"
#include "foundation/MsgDialogs.h"
#include "platform/SaveFile.h"

#include <QStringList>

namespace SaveRecovery {

void OfferPending()
{
    const QString br = QStringLiteral("\r\n");
    for (const TSaveRecovery &r : PendingSaveRecoveries()) {
        const QStringList lines = {
            _("The program ended while it was writing \"%s\"; the file may be incomplete."),
            _("Its earlier content was kept in \"%s\"."), QString(), _("Put the earlier content back?"),
            _("No keeps the file as it is and removes the copy; Cancel asks again at the next start.")};
        const TModalResult answer = MessageDialog(_("Quelto"), MsgFormat(lines.join(br), r.FileName, r.CopyName),
                                                  mtWarning, mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            QString reason;
            if (!RestoreSaveRecovery(r, &reason))
                ErrorDialog(MsgFormat(_("The earlier content of \"%s\" could not be put back:") + br + QStringLiteral("%s")
                                          + br + _("It stays in \"%s\"."),
                                      r.FileName, reason, r.CopyName));
        } else if (answer == mrNo) {
            DiscardSaveRecovery(r);
        }
    }
}

} // namespace SaveRecovery
