/*
 * Hands the command line to RunQuelto and returns its exit code.
 */
#include "editor/QueltoApp.h"

int main(int argc, char *argv[])
{
    return RunQuelto(argc, argv);
}
