#pragma once

#include <string>
#include <vector>

class ConsoleSeam;
class Database;

inline constexpr const char* ImportUsage =
    "  import FILE [--dry-run] [--column NAME=FIELD]... [--gallons uk|us]\n"
    "                                add the fill-ups of a CSV file, all or none; --dry-run only\n"
    "                                shows what would be added\n";

// milebook-cli import: the words after the command name. Returns the exit status (0 done, 1 refused or
// failed, 2 usage).
int CmdImport(Database& db, ConsoleSeam& seam, const std::vector<std::string>& words);
