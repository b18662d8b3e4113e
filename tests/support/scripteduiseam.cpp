/*
 * Plays the user in window tests: queued handlers work the modal windows, while choices and
 * refused imports are recorded in messages and answered from the inherited queue.
 */
#include "support/scripteduiseam.h"

#include <QApplication>

void ScriptedUiSeam::ShowModal(QDialog& window) {
    modalWindows << window.objectName();
    window.show();
    QApplication::processEvents();
    if (!modalHandlers.empty()) {
        // The handler leaves the queue before it runs, so a window opened from inside it takes the
        // next handler.
        auto handler = std::move(modalHandlers.front());
        modalHandlers.pop_front();
        handler(window);
    }
    if (window.isVisible()) {
        window.close();
    }
    // Lets events posted by the handler or the close run before the caller goes on.
    QApplication::processEvents();
}

std::string ScriptedUiSeam::AskChoice(const std::string& text, const std::string& details,
                                      const std::vector<std::string>& choices) {
    std::string shown = text + "\n" + details + "\n";
    for (size_t i = 0; i < choices.size(); ++i) {
        shown += (i == 0 ? "" : "|") + choices[i];
    }
    messages.push_back({"choice", shown, 0});
    if (answers.empty()) {
        return {};
    }
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string ScriptedUiSeam::AskRefusedImport(const std::string& text, const std::string& details) {
    messages.push_back({"error", details.empty() ? text : text + "\n\n" + details, 0});
    // An answer meant for a later question stays at the front.
    if (answers.empty() || answers.front() != "Columns") {
        return {};
    }
    answers.pop_front();
    return "Columns";
}
