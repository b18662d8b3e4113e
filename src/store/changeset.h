#pragma once

#include "store/fileio.h"
#include "store/replace.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// A change of several files made as one: the one way a command replaces, adds or removes files of a data
// folder (and of folders beside it, such as the vehicle list's). Every new file is staged under a fresh
// name beside the file it becomes and flushed; Commit then writes a small intent record into the data
// folder, naming every rename, removal and in-place write to come. That record, flushed and renamed into
// place, is the commit point: before it a failure removes what was staged and nothing has changed; after
// it the change is made, and whatever could not be done at once is done by the next Milebook that opens
// the folder under its lock (FinishPendingChange).

// How a change ended.
struct ChangeEnd {
    enum class Kind {
        Failed,          // before the commit point: nothing changed; the FileFailure says why
        Done,            // every step done and flushed
        DoneWithWarning, // the change is made; `remains` says what is left for the next open to finish
    };
    Kind kind = Kind::Failed;
    std::string remains;  // "cannot rename A to B: Read-only file system."
    bool pending = false; // the intent record stays: the next open of the folder finishes the change
    // The disk failed at the commit point itself: the intent record is in place but could be neither
    // flushed nor taken away, and what follows it failed too. After a restart the change may be made
    // (the record lasted: the next open finishes it) or not (it was lost with the disk's cache).
    bool inDoubt = false;
    std::string doubt; // why: "cannot flush the folder D: Input/output error."
    bool Made() const { return kind != Kind::Failed; }
};

// "<done>, but it is not finished yet: <remains>\nIt will be finished when the data folder is next
// opened." for a change that ended DoneWithWarning ("<done>, but <remains>" when nothing is pending: an
// old copy that could not be pruned); "" otherwise.
// For a change in doubt: that it may or may not have been made (`done` if it was), why, and to look
// before running the command again.
std::string UnfinishedText(const std::string& done, const ChangeEnd& end);
// Says UnfinishedText through `seam`: a notice for a change made, an error (ShowInDoubt) for one in
// doubt; nothing for a change done whole.
class Seam;
void ReportUnfinished(Seam& seam, const std::string& done, const ChangeEnd& end);

class ChangeSet {
public:
    // `dataFolder` holds the intent record ("" is the working directory).
    ChangeSet(FileIo& io, std::string dataFolder);
    ~ChangeSet(); // an uncommitted set is abandoned
    ChangeSet(const ChangeSet&) = delete;
    ChangeSet& operator=(const ChangeSet&) = delete;

    FileIo& Io() const { return io_; }

    // A new file to take the place of `target` (created when there is none): a descriptor to write
    // through Io(), or -1 (`failure` says why). The file is made beside the file the target names (a
    // link at the target is followed, and stays a link), exclusively under a fresh name, with the mode,
    // owner, group and ACL of the file it replaces, else `newMode` (0: 0600) less the umask. It is
    // flushed and closed by Commit; do not close it.
    int Stage(const std::string& target, FileFailure& failure, mode_t newMode = 0);
    // A file staged for `target` that is a copy of the file open as `in` (`from` names it): its whole
    // records, or with `asIs` every byte. A target other than the log is a copy: never more readable
    // than `from` (at most its mode, with its group and ACL). The records (bytes) copied, or -1.
    long long StageCopy(int in, const std::string& from, const std::string& target, FileFailure& failure,
                        bool asIs = false, mode_t newMode = 0);
    // The descriptor of the file staged last (-1 for a second name).
    int LastStaged() const;
    // `target` becomes a second name of the file `from` (a copy where the file system has no second
    // names).
    bool StageLink(const std::string& from, const std::string& target, FileFailure& failure);
    // A folder the change puts files in, made now (0700 less the umask) when it does not exist (and
    // removed again when the change fails). False when it could not be made.
    bool MakeFolder(const std::string& folder, FileFailure& failure);
    // A change that reaches into other data folders (a new vehicle's, each vehicle's of an import) also
    // keeps a copy of its intent record in each of them, written and flushed before the record of the
    // set's own folder, naming the whole change and that record: whoever next opens any of the folders
    // finishes the change before reading. The set's own record stays the commit point: a copy found
    // without it (a crash before it, or a change finished from there) is only removed.
    void AlsoRecordIn(const std::string& folder);
    // After the commit point: `path` is removed (pruning). Never a failure of the change.
    void Remove(const std::string& path);
    // After the renames: `bytes` written at `offset` of the file `path` in place (a header field).
    void Patch(const std::string& path, long long offset, std::string bytes);

    // Flushes what was staged, writes the intent record and does the change. A failure before the commit
    // point (set in `failure`) removes everything staged: Failed. A set that failed while it was staged
    // (a Stage that returned -1) is not committed: call Abandon instead.
    ChangeEnd Commit(FileFailure& failure);
    // Removes whatever was staged; nothing changes.
    void Abandon();

    struct Step {
        // R: rename `from` to `to`; D: remove `to`; P: write `bytes` at `offset` of `to`; H (in a copy of
        // the record kept in another folder): `to` is the record that commits the change, `bytes` its hash
        char kind = 'R';
        std::string from; // the staged file
        std::string to;   // the file it becomes
        long long offset = 0;
        std::string bytes;
    };

private:
    struct Staged {
        std::string fresh;
        std::string final;
        int fd = -1;
    };
    // The staged name beside `final`.
    int CreateFresh(const std::string& final, std::string& fresh, int& error);
    std::string Resolve(const std::string& target, int& error);
    // The file a copy is made of.
    struct Origin {
        int fd = -1;
        const std::string& name;
        struct stat st;
    };
    // Stage; with `of`, the file is a copy of that file and never more readable than it.
    int StageFile(const std::string& target, FileFailure& failure, mode_t newMode, const Origin* of);

    FileIo& io_;
    std::string folder_;
    std::vector<Staged> staged_;
    std::vector<std::string> madeFolders_;
    std::vector<Step> later_;                // removals and patches
    std::vector<std::string> recordFolders_; // the other folders that keep the intent record
    std::vector<std::string> placedRecords_; // their records in place, taken away when the change fails
};

// What the next open of a data folder found of an earlier change.
struct PendingChange {
    bool found = false;      // the folder held a committed intent record
    bool finished = true;    // it has been finished (or there was none)
    std::string remains;     // when not finished: the first step that failed
    bool unreadable = false; // the intent record could not be opened or read: whether one waits is unknown
};
// Finishes the change whose intent record `dataFolder` holds, as the Database does when it opens the
// folder under its lock, before anything else. A record that is not whole (a torn write) was never
// committed: it is removed. Every call through `io`.
PendingChange FinishPendingChange(FileIo& io, const std::string& dataFolder);
