/*
 * Recognises, by file name alone, the copies of the database that syncing tools leave after a
 * conflict, and lists those found on disk. FindConflictCopies walks the folder, and also the
 * folder of the real file when the database is a symbolic link, passing each entry's name to
 * ConflictCopyTool. That matches the name against one pattern per tool and then checks the date
 * and time digits, so a name of the right shape with an impossible date is turned down. No file is
 * opened.
 */
#include "maint/conflicts.h"

#include "store/datasets.h"

#include <algorithm>
#include <filesystem>
#include <regex>

namespace {

// The text must have digits at `at`, since std::stoi throws otherwise; callers pass only what a
// pattern has matched.
int Number(const std::string& text, size_t at, size_t size) {
    return std::stoi(text.substr(at, size));
}

// YYYYMMDD or YYYY-MM-DD (`dashes`), a day of the calendar's months.
bool IsDate(const std::string& text, bool dashes) {
    // Each dash moves the later fields by one: in 2026-12-15 the month is at 5 and the day at 8,
    // in 20261215 at 4 and 6.
    const size_t step = dashes ? 1 : 0;
    const int month = Number(text, 4 + step, 2);
    const int day = Number(text, 6 + 2 * step, 2);
    return Number(text, 0, 4) >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// HHMMSS.
bool IsTime(const std::string& text) {
    return Number(text, 0, 2) < 24 && Number(text, 2, 2) < 60 && Number(text, 4, 2) < 60;
}

} // namespace

std::optional<ConflictTool> ConflictCopyTool(std::string_view name) {
    static const std::regex syncthing(R"(Milebook\.sync-conflict-([0-9]{8})-([0-9]{6})-[A-Z2-7]{7}\.dbf)");
    static const std::regex nextcloud(
        R"(Milebook \(conflicted copy ([0-9]{4}-[0-9]{2}-[0-9]{2}) ([0-9]{6})\)\.dbf)");
    // The user's or the computer's name: any text on one line without a slash.
    static const std::regex dropbox(
        R"(Milebook \(([^/]+)'s conflicted copy ([0-9]{4}-[0-9]{2}-[0-9]{2})( \([1-9][0-9]{0,3}\))?\)\.dbf)");
    const std::string text(name);
    // [^/]+ in the Dropbox pattern would also match a line break, so control characters are
    // refused first. The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from
    // counting as below 0x20.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        return std::nullopt;
    }
    std::smatch m;
    if (std::regex_match(text, m, syncthing)) {
        if (IsDate(m[1].str(), false) && IsTime(m[2].str())) {
            return ConflictTool::Syncthing;
        }
    } else if (std::regex_match(text, m, nextcloud)) {
        if (IsDate(m[1].str(), true) && IsTime(m[2].str())) {
            return ConflictTool::Nextcloud;
        }
    } else if (std::regex_match(text, m, dropbox)) {
        if (IsDate(m[2].str(), true)) {
            return ConflictTool::Dropbox;
        }
    }
    return std::nullopt;
}

const char* ConflictToolName(ConflictTool tool) {
    switch (tool) {
    case ConflictTool::Syncthing:
        return "Syncthing";
    case ConflictTool::Nextcloud:
        return "Nextcloud";
    case ConflictTool::Dropbox:
        return "Dropbox";
    }
    return "";
}

std::vector<ConflictCopy> FindConflictCopies(const std::string& folder) {
    std::vector<ConflictCopy> copies;
    auto look = [&copies](const std::string& in) {
        std::error_code error;
        // Stepped with the error code: a folder that cannot be read on (a failing disk) ends the list.
        for (std::filesystem::directory_iterator it(in.empty() ? "." : in, error), end; !error && it != end;
             it.increment(error)) {
            const std::filesystem::directory_entry& entry = *it;
            const std::string name = entry.path().filename().string();
            const std::optional<ConflictTool> tool = ConflictCopyTool(name);
            // Separate from `error`, so that one entry whose type cannot be read is skipped
            // without ending the loop.
            std::error_code typeError;
            if (tool && entry.is_regular_file(typeError)) {
                copies.push_back({name, in.empty() ? name : in + "/" + name, *tool});
            }
        }
    };
    look(folder);
    // A log linked in from a synced folder has its copies beside the file the link names.
    const std::filesystem::path database =
        std::filesystem::path(folder.empty() ? "." : folder) / DatabaseFileName;
    std::error_code error;
    if (std::filesystem::is_symlink(database, error)) {
        const std::filesystem::path real = std::filesystem::canonical(database, error);
        const std::filesystem::path here = std::filesystem::canonical(folder.empty() ? "." : folder, error);
        // `real` is empty when the link's target does not exist. A link within the same folder is
        // not followed, or its copies would be listed twice.
        if (!real.empty() && real.parent_path() != here) {
            look(real.parent_path().string());
        }
    }
    // Directory order is unspecified, and two folders may have been joined here.
    std::sort(copies.begin(), copies.end(),
              [](const ConflictCopy& a, const ConflictCopy& b) { return a.path < b.path; });
    return copies;
}
