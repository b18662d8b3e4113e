#pragma once

#include "store/datasets.h"
#include "store/seam.h"

#include <cstdio>
#include <optional>
#include <string>

// A seam for programs with no user to ask (the benchmarks, the fuzz targets): it shows nothing, answers
// every question alike and never creates a database.
class QuietSeam : public Seam {
public:
    std::string answer = "No";
    bool printErrors = true;
    void ShowInfo(const std::string&, int) override {}
    std::string AskYesNo(const std::string&, int) override { return answer; }
    void ShowErrorBox(const std::string& text) override {
        if (printErrors) {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
    void ShowCreatePrompt(Database& db) override { db.CreateDeclined = true; }
    void Beep(BeepKind) override {}
    void SetClipboardText(const std::string&) override {}
    std::optional<std::string> AskSaveFileName(const SaveFileRequest&) override { return std::nullopt; }
    std::optional<std::string> AskOpenFileName(const OpenFileRequest&) override { return std::nullopt; }
    std::string AskYesNoDetails(const std::string&, const std::string&) override { return answer; }
    bool OpenDocument(const std::string&, const std::string&) override { return false; }
    CivilDate Today() override { return {2024, 3, 5}; }
};
