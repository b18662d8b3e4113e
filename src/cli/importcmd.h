#pragma once

#include "import/importcore.h"

#include <string>

class ConsoleSeam;
class Database;

// milebook-cli import FILE with its options, read once by CLI11. Returns the exit status (0 done, 1
// refused or failed).
int CmdImport(Database& db, ConsoleSeam& seam, const std::string& file, const ImportOptions& options,
              bool dryRun);
