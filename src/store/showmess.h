#pragma once

#include <string>

// The fixed texts of the message dialog: its two titles and the second line chosen by a code.

inline constexpr const char* InfoTitle = " Information.";
inline constexpr const char* QuestionTitle = " Confirmation Required.";

enum class MessMode { Info = 1, Question = 2 };

// ShowInfo's second line for a code; "System Error." outside 0 to 6.
const char* InfoLine(int code);
// AskYesNo's second line for a code; "System Error." outside 0 to 3.
const char* QuestionLine(int code);

// The "File Error:" box text for a record number: two lines, joined by a line feed and a carriage return.
std::string FileErrorText(int recordNo);
