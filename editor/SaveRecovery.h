#pragma once

// What an interrupted in-place save of an earlier run left: its file may hold a mix of old
// and new bytes, the old ones wait in the recovery folder.
namespace SaveRecovery {

// Asks for each such file whether its earlier content goes back (Yes), the file stays as it
// is and the copy goes (No), or the question comes again at the next start (Cancel).
// Runs at the start before any file is read.
void OfferPending();

} // namespace SaveRecovery
