#pragma once

#include "store/records.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class Database;

// Everything the logic asks of the world outside it: messages, questions, the file-error box, the
// missing-database prompt, sounds, the clipboard, the save dialog, the help viewer and today's date.
// The program installs the Qt implementation; tests install a scripted one; the command line its own.
// All texts are UTF-8.
enum class BeepKind {
    Default,     // a rejected key or a refused button
    Exclamation, // before an information message
    Stop,        // before a question
};

struct SaveFileRequest {
    std::string defaultExtension; // without the dot: "csv"
    std::string initialName;      // "Average.csv", or the last file chosen
    std::string initialFolder;    // absolute
    std::vector<std::pair<std::string, std::string>>
        filters; // caption, pattern: {"CSV Files  (*.csv)", "*.csv"}
};

struct OpenFileRequest {
    std::string title;
    std::string initialFolder;                                // absolute
    std::vector<std::pair<std::string, std::string>> filters; // as for the save dialog
};

class Seam {
public:
    virtual ~Seam() = default;

    // The message dialog: an information message whose second line is chosen by code.
    virtual void ShowInfo(const std::string& text, int code) = 0;
    // The message dialog as a question; returns "Yes" or "No".
    virtual std::string AskYesNo(const std::string& text, int code) = 0;
    // A question of whether the user meant what they typed (a date in the future, the same fill-up
    // again): No is the button Enter presses, so that a hurried Enter stores nothing.
    virtual std::string AskYesNoNoFirst(const std::string& text, int code) { return AskYesNo(text, code); }
    // A note of several lines in the platform's information box, for what the message dialog's one
    // line cannot hold. Where no such box exists it goes as an information message.
    virtual void ShowNotice(const std::string& text) { ShowInfo(text, 0); }
    // The platform's standard error box: title "Error", error icon, one OK button.
    virtual void ShowErrorBox(const std::string& text) = 0;
    // A change whose commit point the disk failed at: it may or may not have been made. An error, so
    // that nobody goes on as if it were made.
    virtual void ShowInDoubt(const std::string& text) { ShowErrorBox(text); }
    // The file-error box of a failed transfer at a record: "File Error: At Record No: N". `reason` is
    // the system's text of the error, for a seam that has room for it (the command line prints it on
    // the next line); the window shows the box as it is.
    virtual void ShowFileError(int recordNo, const std::string& reason);
    // The missing-database prompt, modal. It sets db.CreateDeclined on showing and runs
    // db.CreateDatabase() when the user chooses Create.
    virtual void ShowCreatePrompt(Database& db) = 0;
    virtual void Beep(BeepKind kind) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    // The chosen absolute path, or nothing when the user cancels.
    virtual std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) = 0;
    // The chosen absolute path of an existing file, or nothing when the user cancels.
    virtual std::optional<std::string> AskOpenFileName(const OpenFileRequest& request) = 0;
    // A question whose details run to several lines (a summary), too long for the message dialog;
    // returns "Yes" or "No".
    virtual std::string AskYesNoDetails(const std::string& text, const std::string& details) = 0;
    // Opens a document with the desktop's default viewer, at `section` (a fragment of its URL) when the
    // section is not empty and the viewer can go there; false when there is no program to ask.
    virtual bool OpenDocument(const std::string& path, const std::string& section) = 0;
    virtual CivilDate Today() = 0;
};
