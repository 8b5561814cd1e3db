#pragma once

#include "platform/ftp/FtpTransport.h"

#include <QString>

#include <optional>

namespace KeyFilePassword {

// What the password command knows so far; each answer of the user or of the key file
// check fills one more field.
struct TEntryState {
    bool Stored = false;       // the settings hold a password already
    QString Entered;           // the first entry
    QString StorageProblem;    // why the entry cannot be stored, empty when it can
    std::optional<Ftp::TClientKeyState> KeyState; // the key file checked with the entry
    std::optional<QString> Again;                 // the second entry
};

enum TNextStep : int {
    nsCancel,         // nothing changes
    nsConfirmForget,  // an empty entry with a stored password: ask before forgetting it
    nsRefuse,         // StorageProblem says why
    nsCheckKeyFile,   // check the entry against the key file, then ask again
    nsAskAgain,       // no key file to check it against: the entry a second time
    nsDiffer,         // the two entries differ
    nsWrongPassword,  // the entry does not open the key file
    nsUnreadable,     // the key file cannot be read
    nsStore,          // the entry is the new password (empty: forget it, once confirmed)
};

// The decision of the password command: ({Stored}, "") -> nsConfirmForget;
// ({}, "pw", "", ckNone) -> nsAskAgain; then Again "pw" -> nsStore.
TNextStep NextStep(const TEntryState &state);

} // namespace KeyFilePassword
