#include "cli/consoleseam.h"

#include "cli/clirun.h"

#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/safetext.h"
#include "store/showmess.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <unistd.h>

namespace {

// "File Error:" and its record number are one message on a terminal.
std::string OneLine(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            // A line feed followed by a carriage return counts as one break, so "Error:\n\r5"
            // becomes "Error: 5" with a single blank.
            if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r') {
                ++i;
            }
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Notices of success: standard error is for warnings and errors only. The maintenance commands print
// their counts instead of their notice.
bool IsSuccessNotice(const std::string& text) {
    // The text must be longer than this ending, so something has to stand before it. "12 Records
    // Imported." has 20 characters and the ending 18, so the comparison starts at position 2.
    constexpr std::string_view imported = " Records Imported.";
    return text == "New Database Created." ||
           (text.size() > imported.size() &&
            text.compare(text.size() - imported.size(), imported.size(), imported) == 0);
}
bool IsQuietNotice(const std::string& text) {
    return text == "Backup File Created." || text == "Backup File Restored." ||
           text == "Database Rebuild Complete.";
}

} // namespace

void ConsoleSeam::ShowInfo(const std::string& text, int code) {
    lastMessage = text;
    lastCode = code;
    // Code 0 ("OK") carries notices and warnings; every other code refuses the input.
    if (code != 0) {
        failed = true;
    } else if (IsSuccessNotice(text)) {
        std::printf("%s\n", text.c_str());
        return;
    } else if (IsQuietNotice(text)) {
        return;
    }
    std::fprintf(stderr, "milebook-cli: %s\n", ControlsShown(OneLine(text)).c_str());
}

std::string ConsoleSeam::AskYesNo(const std::string&, int) {
    if (answers.empty()) {
        return "Yes";
    }
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string ConsoleSeam::AskYesNoDetails(const std::string& text, const std::string& details) {
    std::fprintf(stderr, "milebook-cli: %s\n%s", ControlsShown(OneLine(text)).c_str(),
                 ControlsShown(details, true).c_str());
    return AskYesNo(text, 0);
}

void ConsoleSeam::ShowErrorBox(const std::string& text) {
    failed = true;
    // A transfer's failure, shown with its reason (ShowFileError) or without it (a scan).
    fileError = fileError || text.starts_with(FileErrorText(0).substr(0, 10));
    lastMessage = text;
    std::fprintf(stderr, "milebook-cli: %s\n", ControlsShown(OneLine(text)).c_str());
}

void ConsoleSeam::ShowInDoubt(const std::string& text) {
    inDoubt = true;
    ShowErrorBox(text);
}

void ConsoleSeam::ShowFileError(int recordNo, const std::string& reason) {
    fileError = true;
    ShowErrorBox(FileErrorText(recordNo));
    std::fprintf(stderr, "milebook-cli: %s\n", ControlsShown(reason).c_str());
}

void ConsoleSeam::ShowCreatePrompt(Database& db) {
    // Only init creates a database.
    db.CreateDeclined = true;
    failed = true;
    // init without -C makes its log in the working directory, so the advice names any other folder.
    std::fprintf(stderr, "milebook-cli: no database: %s does not exist (milebook-cli %s%sinit creates one)\n",
                 db.PathOf(DatabaseFileName).c_str(), folder_ == "." ? "" : "-C ",
                 folder_ == "." ? "" : (folder_ + " ").c_str());
}

void ConsoleSeam::SetClipboardText(const std::string& text) {
    std::fputs(text.c_str(), stdout);
}

CivilDate ConsoleSeam::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void ConsoleSeam::PrintReport(const std::string& report) {
    const std::string utf8 = Cp1252ToUtf8(report);
    const std::string_view lineEnd = isatty(STDOUT_FILENO) ? "\n" : "\r\n";
    std::string text;
    for (size_t at = 0; at < utf8.size();) {
        const size_t end = std::min(utf8.find("\r\n", at), utf8.size());
        text += ControlsShown(std::string_view(utf8).substr(at, end - at));
        if (end < utf8.size()) {
            text += lineEnd;
        }
        at = end + 2;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string ConsoleSeam::ReportName(const std::string& storedName) {
    // The escaped text holds only printable Windows-1252 characters and ASCII escapes.
    std::string name;
    Utf8ToCp1252(EscapedStored(storedName), name);
    return name;
}
