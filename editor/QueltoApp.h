#pragma once

// The program body of the editor: start, message loop, end. Returns the exit status.
int RunQuelto(int argc, char *argv[]);
