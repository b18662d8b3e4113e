#pragma once

#include "store/seam.h"

#include <string>
#include <vector>

class QDialog;

// The seam as the windows see it: the plain seam plus showing another window modally, so that tests can
// drive a window that another one opens.
class UiSeam : public virtual Seam {
public:
    // Shows the window modally and returns when it has been closed.
    virtual void ShowModal(QDialog& window) = 0;
    // A question answered by one of `choices` (button captions) or by Cancel; returns the chosen caption,
    // or "" for Cancel.
    virtual std::string AskChoice(const std::string& text, const std::string& details,
                                  const std::vector<std::string>& choices) = 0;
    // An import's summary as a question: "Yes", "No", or "Columns" for changing what the columns hold
    // and seeing the summary again. A seam without the third button asks Yes or No.
    virtual std::string AskImportSummary(const std::string& text, const std::string& details) {
        return AskYesNoDetails(text, details);
    }
    // A refused import's error box: "Columns" when the user asks to change what the columns hold and plan
    // the file again, "" for OK. A seam without that button shows the error box.
    virtual std::string AskRefusedImport(const std::string& text, const std::string& details) {
        ShowErrorBox(details.empty() ? text : text + "\n\n" + details);
        return {};
    }
};
