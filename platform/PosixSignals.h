#pragma once

#include <functional>

// Calls handler on the GUI thread when the process gets SIGTERM, SIGINT or SIGHUP,
// so that a logout or Ctrl+C ends the program as its close button does.
void OnTerminationSignal(std::function<void()> handler);
