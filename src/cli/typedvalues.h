#pragma once

#include "store/calendar.h"

#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class App;
}
class Database;

// The checks of what is typed on the command line: dates, amounts, notes and record numbers, each
// admitted exactly as the windows' boxes admit it.

// Six decimal digits: the form every typed date takes (DDMMYY).
bool SixDigits(const std::string& text);
// A date as the regional settings write it, YYYY-MM-DD or DDMMYY (ParseTypedDate). `option` names it in the
// error.
std::optional<uint16_t> TypedDate(const std::string& option, const std::string& text, std::string& error);

// The record number N of a command: CLI11 refuses what is not a whole number.
void AddRecordNumber(CLI::App* command, std::string& number);
// Record N of the open database; said ("record 9 does not exist: the database holds records 1 to 3")
// and empty when the file has no such record.
std::optional<int> RecordInFile(Database& db, const std::string& number);

// A number typed as a window's number box admits it, key by key within `limit` and at most `maxChars`
// characters long (7 or 8). False with the reason in `error` otherwise.
bool BoxAmount(const std::string& name, const std::string& text, double limit, size_t maxChars,
               std::string& error);
// A number as the calculator's boxes admit it: key by key, at most seven characters.
bool TypedAmount(const std::string& name, const std::string& text, std::string& error);

// add and note: a note line as Milebook.dbf stores it (Windows-1252, at most 60 characters). False with
// the reason in `error` otherwise.
bool NoteToStore(const std::string& note, std::string& stored, std::string& error);
