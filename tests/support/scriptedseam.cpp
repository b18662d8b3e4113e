/*
 * Stands in for the user: calls are recorded in public vectors, and questions, prompts and file
 * dialogs take their replies from the front of queues filled by the test. Each reply is used once,
 * so queue order must follow the order in which the code under test asks. Beyond the queues, only
 * the create prompt acts on something, the database it is given.
 */
#include "support/scriptedseam.h"

void ScriptedSeam::ShowInfo(const std::string& text, int code) {
    messages.push_back({"info", text, code});
}

std::string ScriptedSeam::AskYesNo(const std::string& text, int code) {
    messages.push_back({"ask", text, code});
    if (answers.empty()) {
        return "Yes";
    }
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedSeam::ShowErrorBox(const std::string& text) {
    messages.push_back({"error", text, 0});
}

void ScriptedSeam::ShowCreatePrompt(Database& db) {
    ++prompts;
    // Declined is the starting point, and only a "Create" whose CreateDatabase succeeds clears it.
    // "Close", an empty queue or a failed creation leaves it set.
    db.CreateDeclined = true;
    std::string choice;
    if (!promptChoices.empty()) {
        choice = promptChoices.front();
        promptChoices.pop_front();
    }
    if (choice == "Create") {
        db.CreateDeclined = !db.CreateDatabase();
    }
}

void ScriptedSeam::Beep(BeepKind kind) {
    beeps.push_back(kind);
}

void ScriptedSeam::SetClipboardText(const std::string& text) {
    clipboard.push_back(text);
}

std::optional<std::string> ScriptedSeam::AskSaveFileName(const SaveFileRequest& request) {
    saveRequests.push_back(request);
    // An empty name is a cancel and is used up, while an empty queue has nothing to remove. With
    // "" and "b.csv" queued, the first call cancels and the second returns "b.csv".
    if (saveNames.empty() || saveNames.front().empty()) {
        if (!saveNames.empty()) {
            saveNames.pop_front();
        }
        return std::nullopt;
    }
    std::string name = saveNames.front();
    saveNames.pop_front();
    return name;
}

std::optional<std::string> ScriptedSeam::AskOpenFileName(const OpenFileRequest& request) {
    openRequests.push_back(request);
    std::string name;
    if (!openNames.empty()) {
        name = openNames.front();
        openNames.pop_front();
    }
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

std::string ScriptedSeam::AskYesNoDetails(const std::string& text, const std::string& details) {
    // Going through AskYesNo means the reply comes from the same answers queue, in turn with plain
    // questions.
    const std::string answer = AskYesNo(text + "\n" + details, 0);
    return answer;
}

bool ScriptedSeam::OpenDocument(const std::string& path, const std::string& section) {
    // Path and section are added together to keep the two lists aligned, even when documentsOpen
    // makes the call report failure.
    documents.push_back(path);
    documentSections.push_back(section);
    return documentsOpen;
}

std::vector<std::string> ScriptedSeam::Texts() const {
    std::vector<std::string> out;
    for (const Message& m : messages) {
        out.push_back(m.text);
    }
    return out;
}

// Forgets only what was recorded. Unused replies, today and documentsOpen stay, so leftover
// answers carry into the next step of a test.
void ScriptedSeam::Clear() {
    messages.clear();
    beeps.clear();
    clipboard.clear();
    documents.clear();
    documentSections.clear();
    saveRequests.clear();
    openRequests.clear();
    prompts = 0;
}
