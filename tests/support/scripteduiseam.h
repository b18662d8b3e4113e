#pragma once

#include "support/scriptedseam.h"
#include "ui/uiseam.h"

#include <QDialog>
#include <QString>

#include <deque>
#include <functional>

// The scripted seam for window tests. ShowModal shows the window (so its show handler runs), hands it to
// the next queued handler, which may click and type in it, and then closes it if it is still open.
class ScriptedUiSeam : public ScriptedSeam, public UiSeam {
public:
    std::deque<std::function<void(QDialog&)>> modalHandlers;
    QStringList modalWindows; // objectName of every window shown, in order

    void ShowModal(QDialog& window) override;
    // Recorded as a "choice" message (the question, a line feed, the details, a line feed and the choices
    // between bars); answered from `answers`, where an empty queue or "" is Cancel.
    std::string AskChoice(const std::string& text, const std::string& details,
                          const std::vector<std::string>& choices) override;
    // Recorded as an "error" message (the text, then an empty line and the details when there are some);
    // answered "Columns" only when that is the next of `answers`, which it then takes; else OK, leaving
    // the queue as it is.
    std::string AskRefusedImport(const std::string& text, const std::string& details) override;
};
