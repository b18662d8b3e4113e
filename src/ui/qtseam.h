#pragma once

#include "ui/uiseam.h"

class TCreateForm;
class TMessForm;

// The seam the program installs: the message dialog, the prompt, Qt's boxes, sound, clipboard, file
// dialog and desktop services. The message dialog is made at start and handed over with SetWindows; the
// missing-database prompt is made the first time it is needed (most starts never need it), as a child of
// the main window, unless one was handed over.
class QtSeam : public UiSeam {
public:
    void SetWindows(TMessForm* messForm, TCreateForm* createForm = nullptr);

    void ShowInfo(const std::string& text, int code) override;
    std::string AskYesNo(const std::string& text, int code) override;
    std::string AskYesNoNoFirst(const std::string& text, int code) override;
    void ShowErrorBox(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void ShowCreatePrompt(Database& db) override;
    void Beep(BeepKind kind) override;
    void SetClipboardText(const std::string& text) override;
    std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) override;
    std::optional<std::string> AskOpenFileName(const OpenFileRequest& request) override;
    std::string AskYesNoDetails(const std::string& text, const std::string& details) override;
    bool OpenDocument(const std::string& path, const std::string& section) override;
    CivilDate Today() override;
    void ShowModal(QDialog& window) override;
    std::string AskChoice(const std::string& text, const std::string& details,
                          const std::vector<std::string>& choices) override;
    std::string AskImportSummary(const std::string& text, const std::string& details) override;
    std::string AskRefusedImport(const std::string& text, const std::string& details) override;

private:
    TMessForm* messForm_ = nullptr;
    TCreateForm* createForm_ = nullptr;
};
