#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The copies of Milebook.dbf that a file-syncing tool leaves beside it when two computers changed the log
// between two syncs. Each tool names its copy its own way; only those exact names count, so that a
// leftover of our own or of an editor (Milebook.dbf.orig, Milebook (copy).dbf) is never taken for one.

enum class ConflictTool { Syncthing, Nextcloud, Dropbox };

// The tool whose conflict copy of Milebook.dbf the name is:
//   Syncthing  Milebook.sync-conflict-20261215-101010-ABCDEFG.dbf (date, time, the device's short id)
//   Nextcloud  Milebook (conflicted copy 2026-12-15 101010).dbf
//   Dropbox    Milebook (Alice's conflicted copy 2026-12-15).dbf, a second one of the day with " (1)"
//              before the closing parenthesis
// nothing for any other name. Dates and times must be ones a clock can show.
std::optional<ConflictTool> ConflictCopyTool(std::string_view name);
const char* ConflictToolName(ConflictTool tool);

struct ConflictCopy {
    std::string name; // the file name, as the folder holds it
    std::string path; // the folder's path and the name
    ConflictTool tool = ConflictTool::Syncthing;
};
// The conflict copies beside Milebook.dbf in `folder` ("" is the working directory), and beside the file
// it names when it is a link; plain files only, sorted by path. A folder that cannot be read has none.
std::vector<ConflictCopy> FindConflictCopies(const std::string& folder);
