// milebook-cli: the fuel log from a shell, on the same file and the same lock as the program.
#include "cli/clicommands.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Asked for by package tools and scripts before anything else, so it never opens a database.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        return std::printf("milebook-cli " MILEBOOK_VERSION "\n") > 0 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    return RunCli(argc, argv);
}
