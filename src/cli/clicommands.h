#pragma once

// The milebook command line: runs one command on a database folder and returns the exit status
// (0 done, 1 refused or failed, 2 usage).
int RunCli(int argc, char** argv);
