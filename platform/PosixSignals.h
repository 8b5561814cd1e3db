#pragma once

#include <functional>

// Calls handler on the GUI thread when the process gets SIGTERM, SIGINT or SIGHUP,
// so that a logout or Ctrl+C ends the program as its close button does.
void OnTerminationSignal(std::function<void()> handler);

// Ignores SIGPIPE and SIGXFSZ (once per process), so a write to a closed peer or beyond
// a file-size limit (`ulimit -f`) fails with EPIPE or EFBIG and is reported instead of
// ending the program with every unsaved document.
void IgnoreWriteSignals();
