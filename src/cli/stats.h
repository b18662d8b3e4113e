#pragma once

#include <string>

class Database;
struct AveragesState;

// milebook-cli stats: after the averages' Apply has found records in `state`, prints the statistics of
// that range as lines for a person to read or as JSON. Returns the exit status.
int PrintStats(Database& db, const AveragesState& state, const std::string& fromText,
               const std::string& toText, bool json);
