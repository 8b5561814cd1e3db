/*
 * Turns what is known about a password entry into one next step, so the caller can fill in one
 * more field and call again.
 */
#include "editor/KeyFilePasswordRules.h"

namespace KeyFilePassword {

TNextStep NextStep(const TEntryState &state)
{
    if (state.Entered.isEmpty())
        return state.Stored ? nsConfirmForget : nsCancel;
    // Tested before the key file, so an entry that cannot be stored is never checked against it.
    if (!state.StorageProblem.isEmpty())
        return nsRefuse;
    if (!state.KeyState)
        return nsCheckKeyFile;
    switch (*state.KeyState) {
    case Ftp::ckNone:
        if (!state.Again)
            return nsAskAgain;
        return *state.Again == state.Entered ? nsStore : nsDiffer;
    case Ftp::ckLoaded:
        return nsStore;
    case Ftp::ckWrongPassword:
        return nsWrongPassword;
    default:
        break;
    }
    return nsUnreadable;
}

} // namespace KeyFilePassword
