// What one line of milebook-cli means: one command, its help that touches nothing, and the log it works on
// when no folder is named (the working directory's, else the window's: the vehicle used last, else
// ~/Milebook).
#include "cli/clicommands.h"
#include "store/datasets.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
};

QStringList Words(const std::string& command) {
    return QString::fromStdString(command).split(' ');
}

} // namespace

class TestCliLine : public QObject {
    Q_OBJECT

    // root/home is HOME (its config/ the vehicle list's folder), root/work the working directory,
    // root/golf a second vehicle's folder.
    QTemporaryDir root_;
    std::string Root() const { return root_.path().toStdString(); }
    std::string Work() const { return Root() + "/work"; }
    std::string Home() const { return Root() + "/home"; }
    std::string HomeLog() const { return Home() + "/Milebook"; }
    std::string Golf() const { return Root() + "/golf"; }
    std::string ListFile() const { return Home() + "/config/milebook/garage"; }

    Run Cli(const QStringList& args) const {
        QProcess p;
        p.setWorkingDirectory(QString::fromStdString(Work()));
        p.start(QStringLiteral(MILEBOOK_CLI), args);
        if (!p.waitForFinished(30000)) {
            qFatal("milebook-cli did not finish");
        }
        Run r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // A log of one fill-up whose note names the folder, so that a listing shows which log was read.
    static void WriteLog(const std::string& folder, const std::string& note) {
        std::filesystem::create_directories(folder);
        WriteDatabaseFile(folder + "/" + DatabaseFileName, {MakeTrip({.note1 = note})});
    }

    void WriteList(const std::string& text) const {
        std::filesystem::create_directories(Home() + "/config/milebook");
        WriteFileBytes(ListFile(), text);
    }

    // Every place a run could use: a log in the working directory, in ~/Milebook and in Golf's folder,
    // which the list names as the vehicle used last.
    void Everywhere() const {
        WriteLog(Work(), "work");
        WriteLog(HomeLog(), "home");
        WriteLog(Golf(), "golf");
        WriteList("vehicle\tCivic\t" + HomeLog() + "\nvehicle\tGolf\t" + Golf() + "\nlast\tGolf\n");
    }

private slots:
    void initTestCase() {
        QVERIFY(root_.isValid());
        PinHomeAndConfig(Home());
    }

    void init() {
        std::filesystem::remove_all(Work());
        std::filesystem::remove_all(Home());
        std::filesystem::remove_all(Golf());
        std::filesystem::create_directories(Work());
        std::filesystem::create_directories(Home());
    }

    // Every command's help, asked either way, prints its usage, its options and an example, and changes
    // nothing in any folder a run could use, nor in the vehicle list's.
    void HelpTouchesNothing_data() {
        QTest::addColumn<QString>("command");
        for (const std::string& name : CliCommandNames()) {
            QTest::newRow(name.c_str()) << QString::fromStdString(name);
        }
    }
    void HelpTouchesNothing() {
        QFETCH(QString, command);
        Everywhere();
        const auto before = TreeSnapshot(Root());
        const Run asked = Cli(QStringList{"help"} + command.split(' '));
        const Run option = Cli(command.split(' ') + QStringList{"--help"});
        QCOMPARE(TreeSnapshot(Root()), before);
        QCOMPARE(asked.status, 0);
        QCOMPARE(option.status, 0);
        QCOMPARE(asked.out, option.out);
        QVERIFY(asked.err.isEmpty() && option.err.isEmpty());
        QVERIFY2(asked.out.contains("usage: milebook-cli [-C DIR | --vehicle NAME] " + command),
                 qPrintable(asked.out));
        QVERIFY2(asked.out.contains("Options:\n  -h,--help"), qPrintable(asked.out));
        QVERIFY2(asked.out.contains("Example:\n  milebook-cli " + command), qPrintable(asked.out));
    }

    // The overview, and help of what is no command: a slip, with nothing changed.
    void HelpOfTheLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("help") << QStringList{"help"} << 0 << "Commands:";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Commands:";
        QTest::newRow("help with -C a folder not there")
            << QStringList{"-C", "nosuch", "help", "list"} << 1 << "the data folder nosuch does not exist";
        QTest::newRow("help NOSUCH") << QStringList{"help", "nosuch"} << 2 << "help: unknown command nosuch";
        QTest::newRow("help of a command of a command not there")
            << QStringList{"help", "vehicles", "rename"} << 2 << "help: unknown command vehicles rename";
        QTest::newRow("help of two commands")
            << QStringList{"help", "list", "add"} << 2 << "help: unknown command list add";
        QTest::newRow("help of help") << QStringList{"help", "help"} << 2 << "help: unknown command help";
        QTest::newRow("three words") << QStringList{"help", "vehicles", "add", "Golf"} << 2 << "Golf";
    }
    void HelpOfTheLine() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, text);
        Everywhere();
        const auto before = TreeSnapshot(Root());
        const Run r = Cli(args);
        QCOMPARE(TreeSnapshot(Root()), before);
        QCOMPARE(r.status, status);
        QVERIFY2((status == 0 ? r.out : r.err).contains(text), qPrintable(r.out + r.err));
    }

    // A command's name after a command is never a second command: "list add 50 5 7" does not add,
    // "help restore" does not restore, "export backup" neither exports nor backs up.
    void OneCommandPerLine_data() {
        QTest::addColumn<QStringList>("args");
        const std::vector<std::string> names = CliCommandNames();
        std::vector<std::string> words = {"help"};
        for (const std::string& name : names) {
            if (name.find(' ') == std::string::npos) {
                words.push_back(name);
            }
        }
        for (const std::string& first : names) {
            for (const std::string& second : words) {
                const std::string line = first + " " + second;
                QTest::newRow(line.c_str()) << Words(line);
            }
        }
        QTest::newRow("list add 50 5 7") << QStringList{"list", "add", "50", "5", "7"};
        QTest::newRow("show 1 rebuild") << QStringList{"show", "1", "rebuild"};
        QTest::newRow("export --header backup") << QStringList{"export", "--header", "backup"};
        QTest::newRow("rebuild --delete-garbage init") << QStringList{"rebuild", "--delete-garbage", "init"};
    }
    void OneCommandPerLine() {
        QFETCH(QStringList, args);
        Everywhere();
        // Held as the window holds it: a command that opened it for writing would be refused (status 1).
        ScriptedSeam seam;
        Database held(Work(), seam);
        held.OpenDatabase();
        QVERIFY(held.IsOpen());
        const auto before = TreeSnapshot(Root());
        const Run r = Cli(args);
        QCOMPARE(TreeSnapshot(Root()), before);
        QVERIFY2(r.status == 2, qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.endsWith("Try 'milebook-cli --help'.\n"), qPrintable(r.err));
    }

    // A file named like a command is still reached by a path.
    void AFileNamedLikeACommand() {
        Everywhere();
        const Run r = Cli({"export", "./backup"});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(QFile::exists(QString::fromStdString(Work() + "/backup")));
    }

    // Without -C or --vehicle: the working directory's log; else the vehicle used last, as the window
    // opens it; else ~/Milebook, the window's own; else nothing, said with every place looked in.
    void FindsTheWindowsLog_data() {
        QTest::addColumn<bool>("workLog");
        QTest::addColumn<QString>("list"); // "": none; GOLF and HOME stand for the folders
        QTest::addColumn<bool>("golfLog"); // Golf's folder holds a log (else it holds nothing)
        QTest::addColumn<bool>("homeLog");
        QTest::addColumn<QString>("found"); // the note of the log listed; "" for none
        const QString both = "vehicle\tCivic\tHOME\nvehicle\tGolf\tGOLF\n";
        QTest::newRow("the working directory has a log") << true << both + "last\tGolf\n"
                                                         << true << true << "work";
        QTest::newRow("a damaged list is not read while the working directory has a log")
            << true << "vehicle\tGolf\n"
            << true << true << "work";
        QTest::newRow("none there: the vehicle used last") << false << both + "last\tGolf\n"
                                                           << true << true << "golf";
        QTest::newRow("the vehicle used last is Civic") << false << both + "last\tCivic\n"
                                                        << true << true << "home";
        QTest::newRow("a list without a vehicle used last: ~/Milebook")
            << false << both << true << true << "home";
        QTest::newRow("no list: ~/Milebook") << false << "" << true << true << "home";
        QTest::newRow("the vehicle used last has no folder: ~/Milebook, as the window opens")
            << false << "vehicle\tCivic\tHOME\nvehicle\tGolf\tGONE\nlast\tGolf\n"
            << true << true << "home";
        QTest::newRow("nothing anywhere") << false << "" << false << false << "";
        QTest::newRow("the vehicle used last has no log, as the window would find it")
            << false << both + "last\tGolf\n"
            << false << true << "";
    }
    void FindsTheWindowsLog() {
        QFETCH(bool, workLog);
        QFETCH(QString, list);
        QFETCH(bool, golfLog);
        QFETCH(bool, homeLog);
        QFETCH(QString, found);
        if (workLog) {
            WriteLog(Work(), "work");
        }
        if (golfLog) {
            WriteLog(Golf(), "golf");
        }
        std::filesystem::create_directories(Golf());
        if (homeLog) {
            WriteLog(HomeLog(), "home");
        }
        if (!list.isEmpty()) {
            list.replace("GONE", QString::fromStdString(Root() + "/gone"));
            list.replace("HOME", QString::fromStdString(HomeLog()))
                .replace("GOLF", QString::fromStdString(Golf()));
            WriteList(list.toStdString());
        }
        const auto before = TreeSnapshot(Root());
        const Run r = Cli({"list"});
        QCOMPARE(TreeSnapshot(Root()), before);
        if (!found.isEmpty()) {
            QVERIFY2(r.status == 0, qPrintable(r.err));
            QVERIFY2(r.out.contains(found), qPrintable(r.out));
            return;
        }
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        // Every place looked in is named, and the advice names the folder a new log would go to.
        QVERIFY2(
            r.err.contains("no database: looked in the working directory " + QString::fromStdString(Work())),
            qPrintable(r.err));
        const std::string chosen = list.isEmpty() ? HomeLog() : Golf();
        if (list.isEmpty()) {
            QVERIFY2(r.err.contains(QString::fromStdString(ListFile()) + " (there is none)"),
                     qPrintable(r.err));
        }
        QVERIFY2(r.err.contains(QString::fromStdString(chosen)), qPrintable(r.err));
        QVERIFY2(r.err.contains("milebook-cli -C " + QString::fromStdString(chosen) + " init"),
                 qPrintable(r.err));
    }

    // A working directory that lost its log but keeps its backup stays the data folder: a restore there
    // never brings back the window's log from the window's own backup.
    void ABackupKeepsTheWorkingDirectory() {
        WriteDatabaseFile(Work() + "/" + BackupFileName, {MakeTrip({.note1 = "backup"})});
        WriteLog(HomeLog(), "home");
        WriteDatabaseFile(HomeLog() + "/" + BackupFileName, {});
        const auto before = TreeSnapshot(Root());
        const Run r = Cli({"restore"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QString("no database: ./Milebook.dbf does not exist (milebook-cli init")),
                 qPrintable(r.err));
        QCOMPARE(TreeSnapshot(Root()), before);
    }

    // A command that changes the log says which one when it is not the working directory's; init without
    // -C still makes its log in the working directory.
    void ChangesSayWhereAndInitStaysHere() {
        WriteLog(HomeLog(), "home");
        const std::string homeBefore = ReadFileBytes(HomeLog() + "/" + DatabaseFileName);
        const Run added = Cli({"add", "310", "40", "60", "--date", "050324"});
        QVERIFY2(added.status == 0, qPrintable(added.err));
        QVERIFY2(
            added.err.contains("the log in " + QString::fromStdString(HomeLog()) + " (the window's folder"),
            qPrintable(added.err));
        QCOMPARE(ReadFileBytes(HomeLog() + "/" + DatabaseFileName).size(), homeBefore.size() + RecordSize);
        // A reader prints its listing and nothing else.
        const Run listed = Cli({"list"});
        QCOMPARE(listed.status, 0);
        QVERIFY2(listed.err.isEmpty(), qPrintable(listed.err));

        const std::string homeAfter = ReadFileBytes(HomeLog() + "/" + DatabaseFileName);
        QCOMPARE(Cli({"init"}).status, 0);
        QVERIFY(QFile::exists(QString::fromStdString(Work() + "/" + DatabaseFileName)));
        QCOMPARE(ReadFileBytes(HomeLog() + "/" + DatabaseFileName), homeAfter);
        // From here on the working directory's log is the one.
        const Run here = Cli({"add", "1", "1", "1"});
        QVERIFY2(here.status == 0 && !here.err.contains("the log in"), qPrintable(here.err));
    }

    // A damaged list is never passed over for another log, and --vehicle on it names the line at fault;
    // -C with --vehicle is a slip, whatever either names.
    void DamagedListAndTwoFolders_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("default on a damaged list") << QStringList{"list"} << true << 1 << "line 2:";
        QTest::newRow("a change on a damaged list") << QStringList{"add", "1", "1", "1"} << true << 1
                                                    << "mend the list, or name the folder with -C DIR";
        QTest::newRow("--vehicle on a damaged list")
            << QStringList{"--vehicle", "Civic", "list"} << true << 1 << "garage is damaged: line 2:";
        QTest::newRow("-C and --vehicle")
            << QStringList{"-C", ".", "--vehicle", "Golf", "list"} << false << 2 << "-C excludes --vehicle";
        QTest::newRow("--vehicle and -C")
            << QStringList{"--vehicle", "Golf", "-C", "../golf", "add", "1", "1", "1"} << false << 2
            << "--vehicle";
    }
    void DamagedListAndTwoFolders() {
        QFETCH(QStringList, args);
        QFETCH(bool, damaged);
        QFETCH(int, status);
        QFETCH(QString, err);
        WriteLog(HomeLog(), "home");
        WriteLog(Golf(), "golf");
        WriteList(damaged
                      ? "vehicle\tCivic\t" + HomeLog() + "\nvehicle\tGolf\nlast\tCivic\n"
                      : "vehicle\tCivic\t" + HomeLog() + "\nvehicle\tGolf\t" + Golf() + "\nlast\tCivic\n");
        const auto before = TreeSnapshot(Root());
        const Run r = Cli(args);
        QCOMPARE(TreeSnapshot(Root()), before);
        QCOMPARE(r.status, status);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }

    // A setting the line gets wrong is a slip found before the log is opened.
    void SettingsSlipOpensNothing() {
        WriteLog(Work(), "work");
        ScriptedSeam seam;
        Database held(Work(), seam);
        held.OpenDatabase();
        QVERIFY(held.IsOpen());
        const auto before = TreeSnapshot(Root());
        const Run r = Cli({"settings", "tank=40", "colour=red"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("unknown setting or value: colour=red"), qPrintable(r.err));
        QCOMPARE(TreeSnapshot(Root()), before);
    }
};

QTEST_GUILESS_MAIN(TestCliLine)
#include "test_cliline.moc"
