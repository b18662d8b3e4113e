#pragma once

#include "store/seam.h"

#include <deque>
#include <string>

// The seam of the command line: messages go to standard error, questions take their answers from a
// queue (the command line has already said what it wants), and nothing is ever shown in a window.
class ConsoleSeam : public Seam {
public:
    explicit ConsoleSeam(std::string folder) : folder_(std::move(folder)) {}

    // Answers to the next questions; an empty queue answers "Yes".
    std::deque<std::string> answers;
    // Messages with these codes are warnings, not refusals (ShowInfo's "OK" line).
    bool failed = false;     // an error box or a refusal was shown
    bool inDoubt = false;    // a change may or may not have been made (ShowInDoubt)
    bool fileError = false;  // a transfer failed (ShowFileError)
    std::string lastMessage; // the last message shown
    int lastCode = -1;

    void ShowInfo(const std::string& text, int code) override;
    std::string AskYesNo(const std::string& text, int code) override;
    void ShowErrorBox(const std::string& text) override;
    void ShowInDoubt(const std::string& text) override;
    // The file-error text, and the system's reason on the next line.
    void ShowFileError(int recordNo, const std::string& reason) override;
    void ShowCreatePrompt(Database& db) override;
    void Beep(BeepKind) override {}
    void SetClipboardText(const std::string& text) override;
    std::optional<std::string> AskSaveFileName(const SaveFileRequest&) override { return std::nullopt; }
    std::optional<std::string> AskOpenFileName(const OpenFileRequest&) override { return std::nullopt; }
    // Prints the details and answers from the queue like AskYesNo.
    std::string AskYesNoDetails(const std::string& text, const std::string& details) override;
    bool OpenDocument(const std::string&, const std::string&) override { return false; }
    CivilDate Today() override;

    // Prints a report (Windows-1252, CR LF lines) to standard output as UTF-8; on a terminal the lines
    // end in a plain line feed. A control character within a line is printed escaped.
    static void PrintReport(const std::string& report);
    // A stored vehicle name as a report prints it: Windows-1252, its control characters and backslashes
    // escaped (see EscapedText).
    static std::string ReportName(const std::string& storedName);

private:
    std::string folder_;
};
