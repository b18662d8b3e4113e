/*
 * Keeps the list of vehicles as a tab-separated text file in the user's configuration folder, and
 * reads the logs it points to for summaries and household totals. Load and Read parse the file
 * into a Garage; Apply and Rebuild take the lock, read the list again, stage the whole new text in
 * a ChangeSet and commit it. These changes return an empty string for success and otherwise the
 * reason. The log readers give each Database a SummarySeam, so that an error ends up as text in a
 * summary or a note.
 */
#include "garage/garage.h"

#include "store/changeset.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/quietseam.h"
#include "store/replace.h"
#include "store/units.h"
#include "trends/trendscore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

namespace {

// A name as names are compared: decomposed, case folded in full, composed again. Text that is not UTF-8
// (never a listed name) is compared as it is.
std::string Folded(std::string_view name) {
    utf8proc_uint8_t* folded = nullptr;
    // Full case folding can change the length: "Straße" and "STRASSE" both become "strasse". The
    // size returned is the length to use, since no terminator is asked for, and the buffer comes
    // from malloc, so it is released with free.
    const utf8proc_ssize_t size = utf8proc_map(
        reinterpret_cast<const utf8proc_uint8_t*>(name.data()), static_cast<utf8proc_ssize_t>(name.size()),
        &folded, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_CASEFOLD));
    if (size < 0) {
        return std::string(name);
    }
    std::string text(reinterpret_cast<const char*>(folded), static_cast<size_t>(size));
    std::free(folded);
    return text;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        // A line with n tabs gives n + 1 fields, empty ones included, so even an empty line has a
        // fields[0]. The views point into the caller's text and must not outlive it.
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// The lock beside the list, held while a change reads and writes it.
class GarageLock {
public:
    // Waits until any other holder lets go, as LOCK_NB is not given. A failure is kept for
    // Error(), which the caller must check before relying on the lock. O_CLOEXEC keeps a started
    // program from inheriting the descriptor and with it the lock.
    GarageLock(FileIo& io, const std::string& path) : io_(io) {
        fd_ = io_.Open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        if (io_.Flock(fd_, LOCK_EX) != 0) {
            error_ = errno;
        }
    }
    ~GarageLock() {
        // Closing the descriptor releases the lock. The lock file itself stays in the folder for
        // the next holder.
        if (fd_ >= 0) {
            io_.Close(fd_);
        }
    }
    GarageLock(const GarageLock&) = delete;
    GarageLock& operator=(const GarageLock&) = delete;
    int Error() const { return error_; }

private:
    FileIo& io_;
    int fd_ = -1;
    int error_ = 0;
};

// Makes `folder` and the folders above it that are missing.
int MakeFolders(FileIo& io, const std::string& folder) {
    // Returns 0 or an errno value. It climbs until it meets a folder that exists, then makes the
    // missing ones on the way back: with /home/u there, /home/u/.config/milebook makes .config
    // first and milebook second.
    struct stat st {};
    if (io.Stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    if (errno != ENOENT) {
        return errno;
    }
    const size_t slash = folder.find_last_of('/');
    // A slash at position 0 means the parent is the root, which needs no making.
    if (slash != std::string::npos && slash > 0) {
        if (const int error = MakeFolders(io, folder.substr(0, slash)); error != 0) {
            return error;
        }
    }
    // EEXIST is no failure: another process may have made the folder since the Stat above.
    if (io.Mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    return 0;
}

// Where a vehicle stands on disk before its log is read: its folder gone, a folder without a log, or a
// log there (Present; whether it can be read is up to the reader).
VehicleStatus OnDisk(const Vehicle& vehicle) {
    struct stat st {};
    if (stat(vehicle.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return VehicleStatus::Missing;
    }
    // Only ENOENT means that there is no log. Any other failure, such as a refused permission,
    // passes as Present, so that opening the log gives the real reason.
    if (stat((vehicle.folder + "/" + DatabaseFileName).c_str(), &st) != 0 && errno == ENOENT) {
        return VehicleStatus::NoDatabase;
    }
    return VehicleStatus::Present;
}

// A seam that keeps the first error it was shown, for a summary to say.
class SummarySeam : public QuietSeam {
public:
    SummarySeam() { printErrors = false; }
    void ShowErrorBox(const std::string& text) override {
        if (error.empty()) {
            error = text;
        }
    }
    std::string error;
};

} // namespace

// Equal bytes need no folding, so the common case is settled by the first comparison.
bool SameVehicleName(std::string_view a, std::string_view b) {
    return a == b || Folded(a) == Folded(b);
}

bool NameTaken(const Garage& garage, std::string_view name) {
    const std::string folded = Folded(name);
    for (const Vehicle& v : garage.vehicles) {
        if (Folded(v.name) == folded) {
            return true;
        }
    }
    return false;
}

// An exact match wins. Without one, a match that ignores case counts only if it is the single one;
// two such names give null rather than a guess. The pointer leads into `vehicles` and is invalid
// once that vector is changed.
const Vehicle* Garage::Find(std::string_view name) const {
    for (const Vehicle& v : vehicles) {
        if (v.name == name) {
            return &v;
        }
    }
    const std::string folded = Folded(name);
    const Vehicle* found = nullptr;
    for (const Vehicle& v : vehicles) {
        if (Folded(v.name) == folded) {
            if (found != nullptr) {
                return nullptr;
            }
            found = &v;
        }
    }
    return found;
}

// Compares the path as text and does not look at the disk, so reading a list gives the same result
// whether or not its folders are there. SameFolder is the one that sees through links.
const Vehicle* Garage::InFolder(std::string_view folder) const {
    for (const Vehicle& v : vehicles) {
        if (v.folder == folder) {
            return &v;
        }
    }
    return nullptr;
}

// Resolves both sides on disk, so a folder reached through a symbolic link is found too. The plain
// comparison comes first and spares resolving an entry whose text already matches.
const Vehicle* Garage::SameFolder(std::string_view folder) const {
    const std::string real = RealFolder(std::string(folder));
    for (const Vehicle& v : vehicles) {
        if (v.folder == folder || RealFolder(v.folder) == real) {
            return &v;
        }
    }
    return nullptr;
}

// Returns an empty string for a usable name, otherwise the reason. The UTF-8 check must come
// before the loop, which decodes the text, and the empty check before front() and back() are used.
std::string VehicleNameProblem(std::string_view name) {
    if (name.empty()) {
        return "a vehicle name cannot be empty";
    }
    if (!IsValidUtf8(name)) {
        return "a vehicle name must be UTF-8 text";
    }
    size_t chars = 0;
    for (size_t i = 0; i < name.size();) {
        char32_t c = 0;
        NextUtf8(name, i, c);
        // Counts code points, not bytes, so an accented letter stored in two bytes takes one place
        // of the limit.
        ++chars;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            return "a vehicle name cannot hold a tab or another control character";
        }
    }
    if (chars > MaxVehicleNameChars) {
        return "a vehicle name has at most " + std::to_string(MaxVehicleNameChars) + " characters";
    }
    if (name.front() == ' ' || name.back() == ' ') {
        return "a vehicle name cannot start or end with a space";
    }
    return {};
}

// Judges the text alone; the folder need not exist. Tabs and line breaks are refused because they
// separate the fields and lines of the list, where nothing is escaped.
std::string VehicleFolderProblem(std::string_view folder) {
    if (folder.empty() || folder.front() != '/') {
        return "the folder is not an absolute path";
    }
    if (!IsValidUtf8(folder)) {
        return "the folder is not UTF-8";
    }
    for (size_t i = 0; i < folder.size();) {
        char32_t c = 0;
        NextUtf8(folder, i, c);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
            return "the folder holds a tab, a line break or another control character";
        }
    }
    return {};
}

std::string GarageText(const Garage& garage) {
    std::string text = "# Milebook's vehicles. Each line: vehicle, a tab, its name, a tab, its data folder.\n"
                       "# The line \"last\", a tab and a name: the vehicle opened at the next start.\n";
    // Names and folders go out unescaped, so the text reads back correctly only if they hold no
    // tab or line break. StageList checks that before it writes.
    for (const Vehicle& v : garage.vehicles) {
        text += "vehicle\t" + v.name + "\t" + v.folder + "\n";
    }
    if (!garage.last.empty()) {
        text += "last\t" + garage.last + "\n";
    }
    return text;
}

// Fills `garage` and returns the first fault with its line number, or an empty string. Lines after
// a fault are still read, so the entries that are in order end up in `garage` even when the list
// as a whole is damaged.
std::string ParseGarage(std::string_view text, Garage& garage) {
    garage = {};
    std::string fault;
    std::string lastName;
    int lastLine = 0;
    int lineNo = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNo;
        // Lines ended by CR LF are accepted: the CR would otherwise become part of the folder or
        // the last name.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        auto fail = [&](const std::string& why) {
            if (fault.empty()) {
                fault = "line " + std::to_string(lineNo) + ": " + why;
            }
        };
        const std::vector<std::string_view> fields = SplitTabs(line);
        if (fields[0] == "vehicle") {
            if (fields.size() != 3) {
                fail("a vehicle line is \"vehicle\", its name and its folder, split by tabs");
                continue;
            }
            if (const std::string why = VehicleNameProblem(fields[1]); !why.empty()) {
                fail(why);
                continue;
            }
            if (const std::string why = VehicleFolderProblem(fields[2]); !why.empty()) {
                fail(why);
                continue;
            }
            // Checked against the entries taken so far and without regard to case, so "Golf"
            // followed by "GOLF" is a fault.
            if (NameTaken(garage, fields[1])) {
                fail("the name " + std::string(fields[1]) + " is listed twice");
                continue;
            }
            if (garage.InFolder(fields[2]) != nullptr) {
                fail("the folder " + std::string(fields[2]) + " is listed twice");
                continue;
            }
            garage.vehicles.push_back({std::string(fields[1]), std::string(fields[2])});
        } else if (fields[0] == "last") {
            if (fields.size() != 2 || !lastName.empty()) {
                fail(fields.size() != 2 ? "a last line is \"last\" and a vehicle's name, split by a tab"
                                        : "the last vehicle is named twice");
                continue;
            }
            lastName = std::string(fields[1]);
            lastLine = lineNo;
        } else {
            fail("not a line of the vehicle list");
        }
    }
    // Checked after the loop, because the last line may stand above the vehicle it names.
    if (!lastName.empty()) {
        const Vehicle* v = garage.Find(lastName);
        // Find also matches without regard to case, but here the spelling must be the same: "last"
        // with GOLF is a fault when the list has Golf.
        if (v == nullptr || v->name != lastName) {
            if (fault.empty()) {
                fault =
                    "line " + std::to_string(lastLine) + ": the last vehicle " + lastName + " is not listed";
            }
        } else {
            garage.last = lastName;
        }
    }
    return fault;
}

// A relative or empty XDG_CONFIG_HOME is passed over, and HOME is tried next: /home/u gives
// /home/u/.config/milebook. With neither usable the result is empty, which Lock refuses.
std::string GarageFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/milebook";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/milebook";
    }
    return {};
}

// path_ is built from folder_, as the parameter has been moved from by then. This needs folder_ to
// be declared before path_ in the class.
GarageFile::GarageFile(std::string folder, FileIo& io)
    : folder_(std::move(folder)), path_(folder_ + "/" + GarageFileName), io_(io) {}

// Wraps the lock in a type that the class can name without knowing GarageLock, which is local to
// this file.
struct GarageFile::Held {
    Held(FileIo& io, const std::string& path) : lock(io, path) {}
    GarageLock lock;
};

// Defaulted here, after Held is defined, because destroying what held_ owns needs the complete
// type.
GarageFile::~GarageFile() = default;
GarageFile::GarageFile(GarageFile&& other) noexcept = default;

GarageLoad GarageFile::Load() const {
    // A change cut short after its commit point is finished before the list is read, as a data folder's
    // is at its open; where the lock cannot be had (a read-only folder) the list is read as it is.
    struct stat st {};
    // Skipped while this object holds the lock: flock sees a second open of the file as another
    // holder, so taking it again would wait for ever. Lock has finished any pending change by then
    // anyway.
    if (!held_ && !folder_.empty() && io_.Lstat((folder_ + "/" + IntentFileName).c_str(), &st) == 0) {
        GarageLock lock(io_, folder_ + "/" + GarageLockName);
        if (lock.Error() == 0) {
            FinishPendingChange(io_, folder_);
        }
    }
    return Read();
}

GarageLoad GarageFile::Read() const {
    GarageLoad load;
    const int fd = io_.Open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No file is not an error: the load goes back as constructed, with an empty garage and no
        // problem text.
        if (errno == ENOENT) {
            return load;
        }
        load.state = GarageState::Unreadable;
        load.problem = "cannot open " + path_ + ": " + ErrorText(errno);
        return load;
    }
    struct stat st {};
    std::string text;
    int error = 0;
    if (io_.Fstat(fd, &st) != 0) {
        // The type and size are checked before the buffer is sized, so a device or a huge file is
        // not read into memory.
        error = errno;
    } else if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(MaxGarageBytes)) {
        load.state = GarageState::Damaged;
        load.problem = path_ + " is not a vehicle list (not a file, or larger than 1 MB)";
    } else {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            // One read may return fewer bytes than asked for, so the loop goes on from `got`. Zero
            // means the file became shorter after Fstat; the text is cut there, or it would end in
            // zero bytes.
            const ssize_t n = io_.Pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
            if (n < 0) {
                error = errno;
                break;
            }
            if (n == 0) {
                text.resize(got);
                break;
            }
            got += static_cast<size_t>(n);
        }
    }
    io_.Close(fd);
    if (error != 0) {
        load.state = GarageState::Unreadable;
        load.problem = "cannot read " + path_ + ": " + ErrorText(error);
        return load;
    }
    if (load.state == GarageState::Damaged) {
        return load;
    }
    const std::string fault = ParseGarage(text, load.garage);
    load.state = fault.empty() ? GarageState::Read : GarageState::Damaged;
    if (!fault.empty()) {
        load.problem = path_ + " is damaged: " + fault;
    }
    return load;
}

// Takes the lock and finishes a change that was cut short, so that what follows starts from a
// settled list. Calling it while the lock is held does nothing and succeeds.
std::string GarageFile::Lock() {
    if (held_) {
        return {};
    }
    if (folder_.empty()) {
        return "no configuration folder for the vehicle list: set HOME or XDG_CONFIG_HOME";
    }
    if (const int error = MakeFolders(io_, folder_); error != 0) {
        return "cannot make the folder " + folder_ + ": " + ErrorText(error) + "; nothing has been changed";
    }
    // Kept in a local until the pending change is finished: each return before the end then
    // releases the lock by itself.
    auto held = std::make_unique<Held>(io_, folder_ + "/" + GarageLockName);
    if (held->lock.Error() != 0) {
        return "cannot lock the vehicle list " + path_ + ": " + ErrorText(held->lock.Error()) +
               "; nothing has been changed";
    }
    const PendingChange pending = FinishPendingChange(io_, folder_);
    if (!pending.finished) {
        std::string remains = pending.remains;
        // The text is put inside a longer sentence, so its own full stop is dropped.
        if (remains.ends_with(".")) {
            remains.pop_back();
        }
        return "the last change of the vehicle list is not finished yet (" + remains +
               "); nothing has been changed";
    }
    held_ = std::move(held);
    return {};
}

void GarageFile::Unlock() {
    held_.reset();
}

namespace {

// Stages `garage` as the new list at `path`: "" or why not.
std::string StageList(ChangeSet& set, const std::string& path, const Garage& garage) {
    // A list that would not read back would lock every later run out: refused before anything is written.
    Garage again;
    const std::string text = GarageText(garage);
    if (const std::string fault = ParseGarage(text, again); !fault.empty()) {
        return "the vehicle list cannot take this change (" + fault.substr(fault.find(": ") + 2) +
               "); the vehicle list is as it was";
    }
    FileFailure failure;
    const int fd = set.Stage(path, failure);
    if (fd >= 0) {
        WriteOut(set.Io(), fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), path, failure);
    }
    if (failure.Failed()) {
        std::string reason = failure.Reason();
        if (reason.ends_with(".")) {
            reason.pop_back();
        }
        return reason + "; nothing has been changed";
    }
    return {};
}

} // namespace

// Puts the changed list into the caller's `set` without committing it. A lock taken here stays
// held on return, since it must last until the commit; the caller then has to call Unlock.
std::string GarageFile::StageChange(ChangeSet& set, const Change& change,
                                    const std::optional<Vehicle>& first) {
    if (!held_) {
        if (const std::string error = Lock(); !error.empty()) {
            return error;
        }
    }
    // The list is read again under the lock, so `change` works on what is on disk now and does not
    // undo what another process wrote meanwhile.
    GarageLoad load = Read();
    if (load.state == GarageState::Damaged || load.state == GarageState::Unreadable) {
        return load.problem + "; nothing has been changed";
    }
    // With no list yet, `first` becomes its first entry before `change` runs, so the change can
    // already find that vehicle.
    if (load.state == GarageState::Missing && first) {
        load.garage.vehicles.push_back(*first);
    }
    if (const std::string refused = change(load.garage); !refused.empty()) {
        return refused;
    }
    return StageList(set, path_, load.garage);
}

std::string GarageFile::Commit(ChangeSet& set) {
    FileFailure failure;
    const ChangeEnd end = set.Commit(failure);
    if (!end.Made()) {
        std::string reason = failure.Reason();
        if (reason.ends_with(".")) {
            reason.pop_back();
        }
        return reason + "; nothing has been changed";
    }
    // The returned text is not empty here although the change was made, so a caller must not take
    // every non-empty result as "nothing has been changed".
    if (end.inDoubt) {
        return UnfinishedText("the vehicle list has been changed", end);
    }
    // The change stands, so this counts as success; what is left to say is kept in warning_.
    if (end.kind == ChangeEnd::Kind::DoneWithWarning) {
        warning_ = "the vehicle list has been changed, but " + end.remains +
                   (end.pending ? " It will be finished when the vehicle list is next read." : "");
    }
    return {};
}

// Runs one whole change: lock, read, `change`, stage, commit. `change` edits the Garage it is
// given and returns an empty string, or the reason to refuse, in which case the staged work is
// abandoned.
std::string GarageFile::Apply(const Change& change, const std::optional<Vehicle>& first) {
    warning_.clear();
    const bool wasHeld = held_ != nullptr;
    if (const std::string error = Lock(); !error.empty()) {
        return error;
    }
    ChangeSet set(io_, folder_);
    std::string error = StageChange(set, change, first);
    if (error.empty()) {
        error = Commit(set);
    } else {
        set.Abandon();
    }
    // Only a lock taken by this call is released; a caller that had locked for several steps keeps
    // its lock.
    if (!wasHeld) {
        Unlock();
    }
    return error;
}

// Replaces a damaged list by `confirmed`, and refuses when the present list reads well, so that a
// good list is not overwritten. It locks and unlocks in the same way as Apply.
std::string GarageFile::Rebuild(const Garage& confirmed) {
    warning_.clear();
    const bool wasHeld = held_ != nullptr;
    if (const std::string error = Lock(); !error.empty()) {
        return error;
    }
    ChangeSet set(io_, folder_);
    std::string error;
    const GarageLoad load = Read();
    if (load.state == GarageState::Damaged) {
        // The damaged list is kept, as it is, for the user to look at; an older one gives way.
        const std::string kept = folder_ + "/garage.damaged";
        FileFailure failure;
        // Staged in the same set as the new list, so one commit covers both. If the old list
        // cannot be kept, the new one is not staged either.
        if (!set.StageLink(path_, kept, failure)) {
            std::string reason = failure.Reason();
            if (reason.ends_with(".")) {
                reason.pop_back();
            }
            error = "cannot keep the damaged list as " + kept + " (" + reason + "); nothing has been changed";
        }
    } else if (load.state == GarageState::Read) {
        error = "the vehicle list " + path_ + " is not damaged; nothing has been changed";
    }
    if (error.empty()) {
        error = StageList(set, path_, confirmed);
    }
    if (error.empty()) {
        error = Commit(set);
    } else {
        set.Abandon();
    }
    if (!wasHeld) {
        Unlock();
    }
    return error;
}

// Falls back to "Vehicle" when the log's name is empty or breaks a rule of the list. It does not
// check whether the name is already on the list.
std::string LogVehicleName(const HeaderRecord& header) {
    const std::string name = Cp1252ToUtf8(header.VehicleName());
    return VehicleNameProblem(name).empty() ? name : std::string("Vehicle");
}

// Carries a new name in a vehicle's log over to the list. An empty result also covers the cases
// with nothing to do: no readable list, a folder that is not on it, or a name that is already the
// same.
std::string FollowLogRename(GarageFile& garage, const std::string& folder, const std::string& name) {
    const GarageLoad load = garage.Load();
    const Vehicle* listed = load.state == GarageState::Read ? load.garage.InFolder(folder) : nullptr;
    if (listed == nullptr || listed->name == name) {
        return {};
    }
    if (const std::string why = VehicleNameProblem(name); !why.empty()) {
        return "the name cannot be used: " + why;
    }
    return garage.Apply([&folder, &name](Garage& g) -> std::string {
        // Searched for again, because Apply passes a freshly read list that may have changed since
        // the Load above.
        auto self = std::find_if(g.vehicles.begin(), g.vehicles.end(),
                                 [&folder](const Vehicle& v) { return v.folder == folder; });
        if (self == g.vehicles.end()) {
            return "the vehicle is no longer on the list";
        }
        for (const Vehicle& other : g.vehicles) {
            // The vehicle itself is left out, or changing golf to Golf would clash with its own
            // old name.
            if (&other != &*self && SameVehicleName(other.name, name)) {
                return "another vehicle of the list is named " + other.name;
            }
        }
        // Must come before the rename, while the old name can still be compared. A `last` left
        // with the old name would not be on the list, and StageList would refuse the change.
        if (g.last == self->name) {
            g.last = name;
        }
        self->name = name;
        return {};
    });
}

// Undoes the list's side of a switch that was declined: `last` goes back to the vehicle in
// `backTo`, and an entry just added is taken off again if its folder has no log.
std::string BackOutSwitch(GarageFile& garage, const Vehicle& declined, bool added,
                          const std::string& backTo) {
    struct stat st {};
    const std::string log = declined.folder + "/" + DatabaseFileName;
    // Only a log known to be absent counts. If Lstat fails in another way, the entry stays on the
    // list.
    const bool halfMade = added && garage.Io().Lstat(log.c_str(), &st) != 0 && errno == ENOENT;
    const GarageLoad load = garage.Load();
    if (load.state != GarageState::Read) {
        return {}; // no list to put right
    }
    const Vehicle* back = load.garage.InFolder(backTo);
    const std::string last = back != nullptr ? back->name : load.garage.last;
    // Nothing is written when `last` is already right and there is no entry to remove.
    if (load.garage.last == last && !(halfMade && load.garage.InFolder(declined.folder) != nullptr)) {
        return {};
    }
    return garage.Apply([&](Garage& g) -> std::string {
        if (halfMade) {
            std::erase_if(g.vehicles, [&declined](const Vehicle& v) { return v.folder == declined.folder; });
        }
        if (const Vehicle* v = g.InFolder(backTo)) {
            g.last = v->name;
        } else if (g.Find(g.last) == nullptr) {
            // The removed vehicle may have been the last one; a name that is no longer listed
            // would make the list unreadable.
            g.last.clear();
        }
        return std::string();
    });
}

// A name that cannot be stored leaves the header as it was.
void NameLog(HeaderRecord& header, std::string_view name) {
    std::string stored;
    if (VehicleNameToStore(name, stored)) {
        header.SetVehicleName(stored);
    }
}

// Problems are returned in the summary, not shown. Without `figures` the log is opened just for
// its record count, and the dates and totals keep their initial values.
VehicleSummary SummariseVehicle(const Vehicle& vehicle, bool figures) {
    VehicleSummary summary;
    summary.status = OnDisk(vehicle);
    if (summary.status != VehicleStatus::Present) {
        return summary;
    }
    SummarySeam seam;
    Database db(vehicle.folder, seam);
    if (!db.OpenForReading()) {
        summary.status = VehicleStatus::Unreadable;
        summary.problem = seam.error;
        return summary;
    }
    summary.status = VehicleStatus::Present;
    summary.records = db.LastRecordNumber();
    if (figures) {
        Trends trends;
        TripRecord buffer;
        if (!ReadTrends(db, {}, buffer, trends)) {
            summary.status = VehicleStatus::Unreadable;
            summary.problem = seam.error;
        } else {
            for (const FillUp& f : trends.FillUps) {
                if (IsValidDateWord(f.Date)) {
                    // Zero means no date found yet. These are the first and last valid dates in
                    // the order of FillUps, not the smallest and largest; fill-ups without a valid
                    // date are passed over.
                    summary.firstDate = summary.firstDate == 0 ? f.Date : summary.firstDate;
                    summary.lastDate = f.Date;
                }
            }
            summary.miles = trends.Miles;
            summary.litres = trends.Litres;
            summary.cost = trends.Cost;
            summary.milesPerGallon = trends.Figures.MilesPerGallon;
        }
    }
    db.CloseFile();
    return summary;
}

// Gathers each vehicle's trends over `range` for HouseholdOf. A missing folder or log adds a note
// but leaves the result true; it is false when a log that is there cannot be read.
bool ReadHousehold(const Garage& garage, TrendsRange range, Household& household,
                   std::vector<std::string>& notes) {
    std::vector<std::string> names;
    std::vector<Trends> all;
    std::vector<std::string> currencies; // each log's own: a household's money is never added across them
    bool ok = true;
    // Two entries for one folder on disk (written through a link, say) are one vehicle's log: counted once.
    std::vector<std::string> real;
    for (const Vehicle& vehicle : garage.vehicles) {
        real.push_back(RealFolder(vehicle.folder));
        // `real` gets an entry for each vehicle, skipped ones too, so a position in it is also a
        // position in garage.vehicles. If the third entry is a link to the first, `at` is position
        // 0 and the note names the first.
        if (const auto at = std::find(real.begin(), real.end() - 1, real.back()); at != real.end() - 1) {
            notes.push_back(vehicle.name + ": the same folder as " +
                            garage.vehicles[static_cast<size_t>(at - real.begin())].name + ", counted once");
            continue;
        }
        // These three lists run in step, so all are extended before the disk is looked at: a
        // vehicle without a log keeps its place, with empty trends and no currency.
        names.push_back(vehicle.name);
        all.push_back(Trends{range});
        currencies.emplace_back();
        const VehicleStatus status = OnDisk(vehicle);
        if (status == VehicleStatus::Missing) {
            notes.push_back(vehicle.name + ": Missing (" + vehicle.folder + ")");
            continue;
        }
        if (status == VehicleStatus::NoDatabase) {
            notes.push_back(vehicle.name + ": No database in " + vehicle.folder);
            continue;
        }
        SummarySeam seam;
        Database db(vehicle.folder, seam);
        TripRecord buffer;
        if (!db.OpenForReading() || !ReadTrends(db, range, buffer, all.back())) {
            notes.push_back(vehicle.name + ": " + (seam.error.empty() ? "cannot be read" : seam.error));
            ok = false;
        } else {
            currencies.back() = Cp1252ToUtf8(UnitsOf(db.Header).currency);
        }
        db.CloseFile();
    }
    household = HouseholdOf(range, std::move(names), std::move(all), std::move(currencies));
    return ok;
}

// False also covers a log that is not there or cannot be opened, so it does not prove that the log
// can be used.
bool VehicleInUse(const Vehicle& vehicle) {
    if (OnDisk(vehicle) != VehicleStatus::Present) {
        return false;
    }
    SummarySeam seam;
    Database db(vehicle.folder, seam);
    const bool inUse = db.OpenForReading() && db.LockedByOther();
    db.CloseFile();
    return inUse;
}

std::string VehicleStatusText(const VehicleSummary& summary) {
    switch (summary.status) {
    case VehicleStatus::Present:
        return std::to_string(summary.records) + (summary.records == 1 ? " record" : " records");
    case VehicleStatus::NoDatabase:
        return "No database";
    case VehicleStatus::Missing:
        return "Missing";
    case VehicleStatus::Unreadable:
        return "Unreadable";
    }
    return {};
}

// Makes one spelling of a path: relative ones start at the current folder, "." and ".." are
// resolved as text, and trailing slashes go, so /cars/golf/ becomes /cars/golf. The root keeps its
// slash.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code error;
    std::string path = std::filesystem::absolute(folder, error).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Resolves symbolic links in the part of the path that exists and keeps the rest as text, so a
// folder not made yet still gets a comparable path. On an error the unresolved absolute path is
// used.
std::string RealFolder(const std::string& folder) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::weakly_canonical(AbsoluteFolder(folder), error);
    if (error) {
        return AbsoluteFolder(folder);
    }
    std::string path = real.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Picks a free folder name next to `besideFolder` and creates nothing. The name is replaced byte
// by byte, so ä gives two underscores: "Käfer 2" beside /home/u/Milebook gives
// /home/u/Milebook-K__fer_2, and if that is taken, the same with -2, then -3.
std::string NewVehicleFolder(const std::string& besideFolder, std::string_view name, const Garage& garage) {
    std::string safe;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        safe += keep ? c : '_';
    }
    std::string parent = besideFolder;
    const size_t slash = parent.find_last_of('/');
    parent = slash == std::string::npos || slash == 0 ? std::string("/") : parent.substr(0, slash);
    const std::string base = (parent == "/" ? std::string() : parent) + "/Milebook-" + safe;
    // A name is free when nothing has it, or an empty folder (one made for a vehicle by a run that was cut
    // short).
    auto taken = [&garage](const std::string& path) {
        // A listed folder is taken even when it is missing on disk, since its drive may just not
        // be mounted.
        if (garage.SameFolder(path) != nullptr) {
            return true;
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) {
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            return true;
        }
        std::error_code error;
        // A folder that cannot be looked into counts as taken.
        return !std::filesystem::is_empty(path, error) || error;
    };
    std::string candidate = base;
    for (int n = 2; taken(candidate); ++n) {
        candidate = base + "-" + std::to_string(n);
    }
    return candidate;
}
