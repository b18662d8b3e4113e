#pragma once

#include "store/datasets.h"
#include "store/seam.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The seam that tests install: records every message, question, box, beep, clipboard text and document
// opened, and answers questions, prompts and save dialogs from queues.
class ScriptedSeam : public virtual Seam {
public:
    struct Message {
        std::string kind; // "info", "ask", "error"
        std::string text;
        int code = 0;
        bool operator==(const Message&) const = default;
    };

    // Answers to AskYesNo in order; an empty queue answers "Yes".
    std::deque<std::string> answers;
    // The missing-database prompt's buttons in order: "Create" or "Close"; empty closes it.
    std::deque<std::string> promptChoices;
    // Save dialog results in order: a path, or "" to cancel; empty cancels.
    std::deque<std::string> saveNames;
    // Open dialog results in order: a path, or "" to cancel; empty cancels.
    std::deque<std::string> openNames;
    CivilDate today{2024, 3, 5};
    // False: there is no program to open documents with.
    bool documentsOpen = true;

    std::vector<Message> messages;
    std::vector<BeepKind> beeps;
    std::vector<std::string> clipboard;
    std::vector<std::string> documents;
    std::vector<std::string> documentSections; // one for each of documents
    std::vector<SaveFileRequest> saveRequests;
    std::vector<OpenFileRequest> openRequests;
    int prompts = 0;

    void ShowInfo(const std::string& text, int code) override;
    std::string AskYesNo(const std::string& text, int code) override;
    void ShowErrorBox(const std::string& text) override;
    void ShowNotice(const std::string& text) override { messages.push_back({"notice", text, 0}); }
    void ShowCreatePrompt(Database& db) override;
    void Beep(BeepKind kind) override;
    void SetClipboardText(const std::string& text) override;
    std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) override;
    std::optional<std::string> AskOpenFileName(const OpenFileRequest& request) override;
    // Recorded as an "ask" message whose text is the question, a line feed and the details.
    std::string AskYesNoDetails(const std::string& text, const std::string& details) override;
    bool OpenDocument(const std::string& path, const std::string& section) override;
    CivilDate Today() override { return today; }

    // The texts of all messages, in order.
    std::vector<std::string> Texts() const;
    void Clear();
};
