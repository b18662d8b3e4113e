// A linked log stays linked, and who may read the log and its copies stays as it was, for every command
// that writes the data folder's files: on real files, in this process.
#include "cli/clicommands.h"
#include "maint/datedcopies.h"
#include "maint/rebuildcore.h"
#include "store/datasets.h"
#include "support/faultyfileio.h"
#include "support/inprocesscli.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::vector<TripRecord> Trips(int count, const std::string& prefix) {
    std::vector<TripRecord> list;
    for (int i = 1; i <= count; ++i) {
        list.push_back(MakeTrip({.distance = 100.0 + i,
                                 .entryDate = PackDate(2024, 3, 20 - i),
                                 .note1 = prefix + std::to_string(i)}));
    }
    return list;
}

// A data folder as the commands start from: a log of four, a backup of two, one dated copy, a CSV.
void Prepare(const std::string& folder, const std::string& log) {
    fs::create_directories(folder + "/Backups");
    WriteDatabaseFile(log, Trips(4, "r"));
    WriteDatabaseFile(folder + "/Milebook.Bak", Trips(2, "b"));
    WriteDatabaseFile(folder + "/Backups/Milebook-20240101-120000.dbf", Trips(1, "c"));
    WriteFileBytes(folder + "/in.csv", "Date,Miles,Litres,Cost\r\n25/04/2024,200,30,45\r\n");
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t ModeOf(const std::string& path) {
    return StatOf(path).st_mode & 07777;
}

// A group this user may give a file other than its own primary one (root: any), else its primary.
gid_t OtherGroup() {
    if (::geteuid() == 0) {
        return 65534;
    }
    gid_t groups[64];
    const int n = ::getgroups(64, groups);
    for (int i = 0; i < n; ++i) {
        if (groups[i] != ::getegid()) {
            return groups[i];
        }
    }
    return ::getegid();
}

// An access list in the kernel's stored form: the owner rw, user 4242 r, the group r, mask r, others
// nothing.
std::string SampleAcl() {
    std::string acl;
    auto put32 = [&acl](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            acl += static_cast<char>((v >> (8 * i)) & 0xff);
        }
    };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        acl += static_cast<char>(tag & 0xff);
        acl += static_cast<char>(tag >> 8);
        acl += static_cast<char>(perm & 0xff);
        acl += static_cast<char>(perm >> 8);
        put32(id);
    };
    put32(2);
    entry(0x01, 6, 0xffffffff);
    entry(0x02, 4, 4242);
    entry(0x04, 4, 0xffffffff);
    entry(0x10, 4, 0xffffffff);
    entry(0x20, 0, 0xffffffff);
    return acl;
}

std::string AclOf(const std::string& path) {
    char buffer[512];
    const ssize_t got = ::getxattr(path.c_str(), "system.posix_acl_access", buffer, sizeof buffer);
    return got < 0 ? std::string() : std::string(buffer, static_cast<size_t>(got));
}

const std::vector<std::pair<const char*, std::vector<std::string>>>& Commands() {
    static const std::vector<std::pair<const char*, std::vector<std::string>>> commands = {
        {"add", {"add", "300", "40", "60", "--date", "050324"}},
        {"amend", {"amend", "1", "--distance", "310"}},
        {"note", {"note", "1", "2", "a note"}},
        {"mark", {"mark", "2", "--invalid"}},
        {"settings", {"settings", "vehicle=Kombi"}},
        {"backup", {"backup"}},
        {"import", {"import", "@/in.csv"}},
        {"rebuild", {"rebuild"}},
        {"restore", {"restore"}},
        {"restore --from", {"restore", "--from", "Milebook-20240101-120000.dbf"}},
    };
    return commands;
}

// Where a synced folder on another file system can be: /dev/shm when it is one.
std::string OtherFileSystem(const std::string& here) {
    struct stat a {};
    struct stat b {};
    if (::stat("/dev/shm", &b) != 0 || ::stat(here.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        return {};
    }
    return "/dev/shm";
}

std::time_t FixedClock() {
    return 1748779200; // 1 June 2025
}

class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

} // namespace

class TestKeptFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SetDatedCopyClock(FixedClock); }

    // Milebook.dbf, Milebook.Bak and Milebook.Sav links into a synced folder: each command writes the
    // synced files, the links stay links, and Milebook.Sav never names the new log.
    void LinkedLogStaysLinked_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("otherFileSystem");
        for (int i = 0; i < static_cast<int>(Commands().size()); ++i) {
            for (const bool other : {false, true}) {
                QTest::addRow("%s, %s", Commands()[static_cast<size_t>(i)].first,
                              other ? "another file system" : "another folder")
                    << i << other;
            }
        }
    }
    void LinkedLogStaysLinked() {
        QFETCH(int, command);
        QFETCH(bool, otherFileSystem);
        QTemporaryDir dir;
        QTemporaryDir* syncDir = &dir;
        std::unique_ptr<QTemporaryDir> elsewhere;
        if (otherFileSystem) {
            const std::string other = OtherFileSystem(dir.path().toStdString());
            if (other.empty()) {
                QSKIP("no writable file system other than the temporary folder's");
            }
            elsewhere = std::make_unique<QTemporaryDir>(QString::fromStdString(other + "/keptfiles-XXXXXX"));
            syncDir = elsewhere.get();
        }
        const std::string data = dir.path().toStdString() + "/Milebook";
        const std::string sync = syncDir->path().toStdString() + "/Sync";
        fs::create_directories(data);
        fs::create_directories(sync);
        Prepare(data, sync + "/Milebook.dbf");
        fs::copy_file(data + "/Milebook.Bak", sync + "/Milebook.Bak");
        fs::remove(data + "/Milebook.Bak");
        fs::create_symlink(sync + "/Milebook.dbf", data + "/Milebook.dbf");
        fs::create_symlink(sync + "/Milebook.Bak", data + "/Milebook.Bak");
        // As an older version left it: Milebook.Sav a link to the synced log.
        fs::create_symlink(sync + "/Milebook.dbf", data + "/Milebook.Sav");
        const std::string before = ReadFileBytes(sync + "/Milebook.dbf");
        const std::string backupBefore = ReadFileBytes(sync + "/Milebook.Bak");

        const auto& [name, args] = Commands()[static_cast<size_t>(command)];
        const Outcome o = RunCli(data, args);
        QVERIFY2(o.status == 0, o.err.c_str());

        for (const char* file : {"Milebook.dbf", "Milebook.Bak"}) {
            QVERIFY2(IsLink(data + "/" + file), file);
            QCOMPARE(fs::read_symlink(data + "/" + file).string(), sync + "/" + file);
        }
        QVERIFY(ReadFileBytes(sync + "/Milebook.dbf") != before);
        if (std::string(name) == "backup") {
            QCOMPARE(ReadFileBytes(sync + "/Milebook.Bak").substr(256), before.substr(256));
        } else if (!std::string(name).starts_with("restore")) {
            QCOMPARE(ReadFileBytes(sync + "/Milebook.Bak"), backupBefore);
        }
        // The file a rebuild or an import replaced becomes Milebook.Sav, never a way to the new log.
        if (std::string(name) == "rebuild" || std::string(name) == "import") {
            const struct stat log = StatOf(data + "/Milebook.dbf");
            const struct stat sav = StatOf(data + "/Milebook.Sav");
            QVERIFY(!(log.st_dev == sav.st_dev && log.st_ino == sav.st_ino));
            QVERIFY(!IsLink(data + "/Milebook.Sav"));
            QCOMPARE(ReadFileBytes(data + "/Milebook.Sav"), before);
        }
        // The dated copies stay in the data folder; nothing staged is left anywhere.
        QVERIFY(!fs::exists(sync + "/Backups"));
        for (const std::string& folder : {data, sync}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                QVERIFY2(entry.path().filename().string().find(".staged-") == std::string::npos,
                         entry.path().c_str());
            }
        }
    }

    // init through a link to nothing names the link's target and makes nothing; through a link to an
    // existing file it says the log exists.
    void InitThroughADanglingLink() {
        QTemporaryDir dir;
        const std::string data = dir.path().toStdString() + "/Milebook";
        const std::string sync = dir.path().toStdString() + "/Sync";
        fs::create_directories(data);
        fs::create_directories(sync);
        fs::create_symlink(sync + "/Milebook.dbf", data + "/Milebook.dbf");
        const Outcome o = RunCli(data, {"init"});
        QVERIFY(o.status != 0);
        QVERIFY2(o.err.find("is a link to " + sync + "/Milebook.dbf, which does not exist") !=
                     std::string::npos,
                 o.err.c_str());
        QVERIFY(!fs::exists(sync + "/Milebook.dbf"));
        QVERIFY(IsLink(data + "/Milebook.dbf"));
        WriteDatabaseFile(sync + "/Milebook.dbf", {});
        const Outcome again = RunCli(data, {"init"});
        QVERIFY(again.status != 0);
        QVERIFY2(again.err.find("already exists") != std::string::npos, again.err.c_str());
    }

    // What is new is private under each umask (or more so, where the umask says).
    void NewFilesArePrivate_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::newRow("022") << 0022 << 0600 << 0700;
        QTest::newRow("077") << 0077 << 0600 << 0700;
        QTest::newRow("027") << 0027 << 0600 << 0700;
        QTest::newRow("000") << 0000 << 0600 << 0700;
        QTest::newRow("277: stricter than 0600") << 0277 << 0400 << 0500;
    }
    void NewFilesArePrivate() {
        QFETCH(int, mask);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QTemporaryDir dir;
        const std::string data = dir.path().toStdString();
        {
            const Umask umask(static_cast<mode_t>(mask));
            QCOMPARE(RunCli(data, {"init"}).status, 0);
            QCOMPARE(ModeOf(data + "/Milebook.dbf"), static_cast<mode_t>(fileMode));
            if ((fileMode & 0200) == 0) {
                return; // a log this user may not write takes no backup
            }
            const Outcome o = RunCli(data, {"backup"});
            QVERIFY2(o.status == 0, o.err.c_str());
        }
        QCOMPARE(ModeOf(data + "/Milebook.Bak"), static_cast<mode_t>(fileMode));
        QCOMPARE(ModeOf(data + "/Backups"), static_cast<mode_t>(folderMode));
        for (const auto& entry : fs::directory_iterator(data + "/Backups")) {
            QCOMPARE(ModeOf(entry.path().string()), static_cast<mode_t>(fileMode));
        }
    }

    // Each replacement keeps the log's mode and group, whatever the copy it comes from had; each copy
    // is at most as readable as the log, in its group.
    void ReplacementKeepsModeAndGroup_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("logMode");
        for (int i = 0; i < static_cast<int>(Commands().size()); ++i) {
            for (const int mode : {0600, 0640, 0660}) {
                QTest::addRow("%s, %o", Commands()[static_cast<size_t>(i)].first, mode) << i << mode;
            }
        }
    }
    void ReplacementKeepsModeAndGroup() {
        QFETCH(int, command);
        QFETCH(int, logMode);
        QTemporaryDir dir;
        const std::string data = dir.path().toStdString();
        const std::string log = data + "/Milebook.dbf";
        Prepare(data, log);
        const gid_t group = OtherGroup();
        QCOMPARE(::chown(log.c_str(), static_cast<uid_t>(-1), group), 0);
        QCOMPARE(::chmod(log.c_str(), static_cast<mode_t>(logMode)), 0);
        // Copies more readable than the log, as an older version left them.
        for (const char* copy : {"/Milebook.Bak", "/Backups/Milebook-20240101-120000.dbf"}) {
            QCOMPARE(::chmod((data + copy).c_str(), 0666), 0);
        }
        const Outcome o = RunCli(data, Commands()[static_cast<size_t>(command)].second);
        QVERIFY2(o.status == 0, o.err.c_str());
        QCOMPARE(ModeOf(log), static_cast<mode_t>(logMode));
        QCOMPARE(StatOf(log).st_gid, group);
        std::vector<std::string> copies = {data + "/Milebook.Sav"};
        if (Commands()[static_cast<size_t>(command)].first == std::string("backup")) {
            copies.push_back(data + "/Milebook.Bak");
        }
        for (const auto& entry : fs::directory_iterator(data + "/Backups")) {
            if (entry.path().filename() != "Milebook-20240101-120000.dbf") {
                copies.push_back(entry.path().string());
            }
        }
        for (const std::string& copy : copies) {
            if (fs::exists(copy)) {
                QVERIFY2((ModeOf(copy) & ~static_cast<mode_t>(logMode)) == 0, copy.c_str());
                QVERIFY2(StatOf(copy).st_gid == group || (ModeOf(copy) & 070) == 0, copy.c_str());
            }
        }
    }

    // The access list of the log goes with every replacement, and with its copies.
    void AccessListIsKept() {
        QTemporaryDir dir;
        const std::string data = dir.path().toStdString();
        const std::string log = data + "/Milebook.dbf";
        Prepare(data, log);
        const std::string acl = SampleAcl();
        if (::setxattr(log.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
            QSKIP("no access lists on this file system");
        }
        const mode_t mode = ModeOf(log);
        for (const char* command : {"rebuild", "backup", "restore"}) {
            const Outcome o = RunCli(data, {command});
            QVERIFY2(o.status == 0, o.err.c_str());
            QVERIFY2(AclOf(log) == acl, command);
            QCOMPARE(ModeOf(log), mode);
        }
        QCOMPARE(AclOf(data + "/Milebook.Bak"), acl);
        QVERIFY((ModeOf(data + "/Milebook.Bak") & ~mode) == 0);
    }

    // A fault at each file call added for these: the change fails whole, says why, and the log is as it
    // was.
    void FaultAtEachCallKeepsTheLog_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("said");
        QTest::newRow("getxattr, rebuild") << "getxattr"
                                           << "rebuild"
                                           << "cannot read the access list";
        QTest::newRow("fgetxattr, backup") << "fgetxattr"
                                           << "backup"
                                           << "cannot read the access list";
        QTest::newRow("fsetxattr, rebuild") << "fsetxattr"
                                            << "rebuild"
                                            << "cannot set the access list";
        QTest::newRow("fchown, import") << "fchown"
                                        << "import"
                                        << "cannot set the group";
    }
    void FaultAtEachCallKeepsTheLog() {
        QFETCH(QString, call);
        QFETCH(QString, command);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const std::string data = dir.path().toStdString();
        const std::string log = data + "/Milebook.dbf";
        Prepare(data, log);
        const std::string acl = SampleAcl();
        if (call == "fsetxattr" &&
            ::setxattr(log.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
            QSKIP("no access lists on this file system");
        }
        const std::string before = ReadFileBytes(log);
        const std::string backup = ReadFileBytes(data + "/Milebook.Bak");
        FaultyFileIo io;
        io.FailAlways(call.toStdString(), EIO);
        SetProcessFileIo(&io);
        std::vector<std::string> args = {command.toStdString()};
        if (command == "import") {
            args.push_back("@/in.csv");
        }
        const Outcome o = RunCli(data, args);
        SetProcessFileIo(nullptr);
        QVERIFY2(!io.injected.empty(), "the call was never made");
        QVERIFY2(o.status != 0, o.err.c_str());
        QVERIFY2(o.err.find(said.toStdString()) != std::string::npos, o.err.c_str());
        QCOMPARE(ReadFileBytes(log), before);
        QCOMPARE(ReadFileBytes(data + "/Milebook.Bak"), backup);
        QVERIFY(!fs::exists(data + "/Milebook.Sav"));
    }

    // A log with a second name: said once a run, before the first replacement.
    void HardLinksAreNamedOnce() {
        QTemporaryDir dir;
        const std::string data = dir.path().toStdString();
        const std::string log = data + "/Milebook.dbf";
        Prepare(data, log);
        QCOMPARE(::link(log.c_str(), (data + "/second.dbf").c_str()), 0);
        ScriptedSeam seam;
        Database db(data, seam);
        db.OpenDatabase();
        MaintCounts counts;
        QVERIFY(RebuildData(db, false, counts));
        QCOMPARE(::link(log.c_str(), (data + "/third.dbf").c_str()), 0);
        QVERIFY(RebuildData(db, false, counts));
        int told = 0;
        for (const std::string& text : seam.Texts()) {
            told += text.find("names (hard links)") != std::string::npos ? 1 : 0;
        }
        QCOMPARE(told, 1);
        db.CloseDatabase();
        // The rebuilds left the log with its own name only; the shell says it too, on its error output.
        QCOMPARE(StatOf(log).st_nlink, nlink_t{1});
        QCOMPARE(::link(log.c_str(), (data + "/fourth.dbf").c_str()), 0);
        const Outcome o = RunCli(data, {"rebuild"});
        QVERIFY2(o.status == 0, o.err.c_str());
        QVERIFY2(o.err.find("has 2 names (hard links)") != std::string::npos, o.err.c_str());
    }

    // Another user who may look into the folder holds the folder itself locked: the owner's change goes
    // on. The lock file follows the log's group and write permissions, and a second Milebook is kept out.
    void TheLockIsTheWritersOnly() {
        QTemporaryDir dir;
        const std::string data = dir.path().toStdString();
        const std::string log = data + "/Milebook.dbf";
        Prepare(data, log);
        const int folderFd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY);
        QCOMPARE(::flock(folderFd, LOCK_EX | LOCK_NB), 0);
        Outcome o = RunCli(data, {"add", "300", "40", "60", "--date", "050324"});
        QVERIFY2(o.status == 0, o.err.c_str());
        ::close(folderFd);
        QVERIFY(!fs::exists(data + "/" + LockFileName)); // removed as the writer let go

        const gid_t group = OtherGroup();
        QCOMPARE(::chown(log.c_str(), static_cast<uid_t>(-1), group), 0);
        for (const auto& [logMode, lockMode] : {std::pair{0640, 0600}, {0660, 0660}, {0600, 0600}}) {
            QCOMPARE(::chmod(log.c_str(), static_cast<mode_t>(logMode)), 0);
            ScriptedSeam seam;
            Database db(data, seam);
            db.OpenDatabase();
            QVERIFY(db.IsOpen());
            const std::string lock = data + "/" + LockFileName;
            QCOMPARE(ModeOf(lock), static_cast<mode_t>(lockMode));
            QCOMPARE(StatOf(lock).st_gid, group);
            o = RunCli(data, {"add", "300", "40", "60", "--date", "050324"});
            QVERIFY(o.status != 0);
            QVERIFY2(o.err.find("in use by another Milebook") != std::string::npos, o.err.c_str());
            db.CloseDatabase();
        }
        if (::geteuid() == 0) {
            // Another user may open the folder but not the lock file of a log only its owner may write.
            ScriptedSeam seam;
            Database db(data, seam);
            db.OpenDatabase();
            QCOMPARE(::chmod(data.c_str(), 0755), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                if (::setgid(65533) != 0 || ::setuid(65533) != 0) {
                    ::_exit(2);
                }
                const int fd = ::open((data + "/" + LockFileName).c_str(), O_RDONLY);
                ::_exit(fd < 0 && errno == EACCES ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            QCOMPARE(WEXITSTATUS(status), 0);
            db.CloseDatabase();
        }
    }
};

QTEST_APPLESS_MAIN(TestKeptFiles)
#include "test_keptfiles.moc"
