// milebook-cli: the fuel log from a shell, on the same file and the same lock as the program.
#include "cli/clicommands.h"

int main(int argc, char** argv) {
    return RunCli(argc, argv);
}
