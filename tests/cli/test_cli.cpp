/*
 * Runs the built milebook-cli against a temporary data folder and checks its exit status, what it
 * prints and the bytes it leaves in Milebook.dbf. Most tests write a sample database, start the
 * program through Cli and compare the Run it gives back with literal text or with records decoded
 * from the file. Status 2 stands for a command line that cannot be understood, 1 for a command
 * that was refused or failed, 0 for success. Tests that need failing disk calls run the command
 * inside this process, where a faulty file seam can be installed. The folder is shared by the
 * tests, and its plain files are removed before each one.
 */
#include "average/averagecore.h"
#include "cli/clicommands.h"
#include "store/datasets.h"
#include "store/fileio.h"
#include "store/fillupstate.h"
#include "store/real48.h"
#include "store/safetext.h"
#include "support/faultyfileio.h"
#include "support/inprocesscli.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The result of one run of the program. The status stays -1 unless the process ended normally, so
// a crash cannot pass for one of the program's own exit codes.
struct Run {
    int status = -1;
    QString out;
    QString err;
    // Standard output before decoding, for checks on exact bytes such as CR LF or an escape
    // character, and for the JSON parser, which takes bytes.
    QByteArray rawOut;
};

// Decodes record n from the bytes of a whole database file. The header is record 0, so trip 1
// starts at byte 256 and trip 4 at byte 1024. Nothing checks the length: the caller must know that
// the file holds at least (n + 1) * RecordSize bytes.
TripRecord ReadTrip(const std::string& bytes, int n) {
    TripRecord r;
    std::memcpy(r.Data(), bytes.data() + n * RecordSize, RecordSize);
    return r;
}

// Decodes record 0, the first 256 bytes. A shorter string would be read past its end, so callers
// use it on files that have at least a header.
HeaderRecord ReadHeader(const std::string& bytes) {
    HeaderRecord h;
    std::memcpy(h.Data(), bytes.data(), RecordSize);
    return h;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table for the slot of the same name without that ending. A test with a table
// runs once for each row, with init() before each of those runs.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set as the home folder in initTestCase, before the first child process starts and inherits
    // the environment.
    QTemporaryDir home_; // HOME, so that a run without a log here never finds the user's own
    std::string Folder() const { return dir_.path().toStdString(); }
    // The path by which the tests themselves read the file. The program, started inside the
    // folder, prints the same file as ./Milebook.dbf.
    std::string Db() const { return Folder() + "/Milebook.dbf"; }

    // Starts the real program and waits for its end. The working folder is the data folder, so
    // relative names in the arguments, such as log.csv, are looked up there and no -C is needed.
    // With an output file given, standard output goes to it and the Run has no output text.
    Run Cli(const QStringList& args, const QString& outputFile = {}) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        if (!outputFile.isEmpty()) {
            p.setStandardOutputFile(outputFile);
        }
        p.start(QStringLiteral(MILEBOOK_CLI), args);
        // A command that waits for ever, on a pipe for example, is stopped by this limit of 30
        // seconds. The whole test program ends then, because qFatal does not return. A program
        // that could not be started ends up here too.
        if (!p.waitForFinished(30000)) {
            qFatal("milebook-cli did not finish");
        }
        Run r;
        // After a crash exitCode() has no meaning, so -1 takes its place and fails a comparison
        // with 0, 1 or 2.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.rawOut = p.readAllStandardOutput();
        r.out = QString::fromUtf8(r.rawOut);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Runs a command inside this process, so that a test can install a faulty file seam.
    int RunInProcess(const QStringList& args) {
        // The test process has its own working folder, so the data folder has to be named with -C
        // here, unlike in Cli. Relative file names in the arguments are not resolved against the
        // data folder by this.
        std::vector<std::string> words = {"milebook-cli", "-C", Folder()};
        for (const QString& a : args) {
            words.push_back(a.toStdString());
        }
        // The pointers go straight into the strings of words, so they are collected only after the
        // last push_back: a later one could move the strings and leave the pointers dangling.
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        // An argument vector ends with a null pointer by convention. The count passed on is that
        // of words, so the null is not counted.
        argv.push_back(nullptr);
        return RunCliCommand(static_cast<int>(words.size()), argv.data());
    }

    // The lock file is there while a writer holds the folder.
    QStringList ListFolder() const {
        // Hidden files are listed as well, so a temporary file with a leading dot that a command
        // left behind shows up in the comparison.
        QStringList names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeAll(LockFileName);
        return names;
    }

    // The local calendar day in the packed form of the record's date fields, to compare with the
    // amend date that a changing command writes.
    static DateWord Today() {
        const QDate d = QDate::currentDate();
        return PackDate(d.year(), d.month(), d.day());
    }

    // Three fill-ups in March 2024 (one in kilometres), one invalid and one garbage record.
    void WriteSample() {
        // Many expected figures rest on these values and places. Record 3 is the invalid one and
        // record 5 the garbage one, so averages and exports use records 1, 2 and 4. With the
        // header the file has 6 records of 256 bytes, 1536 bytes in all. Changing a value here
        // means working out the expected texts of the tests again.
        WriteDatabaseFile(
            Db(),
            {MakeTrip({.distance = 300,
                       .litres = 40,
                       .cost = 60,
                       .entryDate = PackDate(2024, 3, 1),
                       .note1 = "first"}),
             MakeTrip(
                 {.distance = 480, .litres = 40, .cost = 60, .unit = 1, .entryDate = PackDate(2024, 3, 10)}),
             MakeTrip({.distance = 100, .entryDate = PackDate(2024, 3, 12), .invalid = 1}),
             MakeTrip({.distance = 250, .litres = 30, .cost = 43.5, .entryDate = PackDate(2024, 3, 20)}),
             MakeTrip({.distance = 10, .entryDate = PackDate(2024, 3, 2), .garbage = 1})});
    }

private slots:
    // Qt Test calls this once, before the first test. If either temporary folder could not be
    // made, the check fails and no test runs.
    void initTestCase() {
        QVERIFY(dir_.isValid() && home_.isValid());
        PinHomeAndConfig(home_.path().toStdString());
    }

    // Called before each test and each row of a table. It removes plain visible files, among them
    // the held fill-up file, which would otherwise carry a partial fill-up into the next test.
    // Hidden files, pipes and subfolders such as Backups stay, so a test that makes or depends on
    // these clears them itself.
    void init() {
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
            QFile::remove(dir_.filePath(name));
        }
    }

    // An empty line, an unknown command and an unknown option all end with status 2, while help
    // that was asked for is a success and goes to standard output.
    void UsageAndHelp() {
        const Run none = Cli({});
        QCOMPARE(none.status, 2);
        QVERIFY(none.err.contains("usage: milebook-cli"));
        QCOMPARE(Cli({"frobnicate"}).status, 2);
        QCOMPARE(Cli({"list", "--bogus"}).status, 2);
        const Run help = Cli({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.contains("export FILE"));
    }

    // A slip on the line is named in one line, followed by the pointer to --help; nothing else is printed.
    void UsageErrorsAreOneLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("problem");
        // Each row has a command line and a piece of text that must appear in the first line of
        // the error output. The test behind it writes a sample database first, so that a refusal
        // can be shown to leave the file alone.
        QTest::newRow("no command") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command frobnicate";
        QTest::newRow("unknown option") << QStringList{"list", "--bogus"} << "list: unknown option --bogus";
        // The record number is judged as text here, which makes it a usage error with status 2. A
        // number that reads well but has no record, such as 6 of 5, is status 1 in the show and
        // amend tests.
        QTest::newRow("not a record number") << QStringList{"show", "x"} << "'x' is not a record number";
        QTest::newRow("one argument too many") << QStringList{"show", "1", "2"} << "unexpected argument 2";
        QTest::newRow("an argument missing") << QStringList{"calc", "300", "40"} << "COST is required";
        QTest::newRow("an option without its value") << QStringList{"list", "--from"} << "--from";
        // The trip figures are valid, so the fourth note is the only thing wrong with this line. A
        // record has three note fields.
        QTest::newRow("four notes") << QStringList{"add",    "1", "1",      "1", "--note", "a",
                                                   "--note", "b", "--note", "c", "--note", "d"}
                                    << "at most three notes";
        QTest::newRow("import: a date order it does not know")
            << QStringList{"import", "log.csv", "--date-order", "dym"} << "--date-order";
        QTest::newRow("import: gallons of no kind")
            << QStringList{"import", "log.csv", "--gallons", "metric"} << "--gallons";
        QTest::newRow("import: gallons twice")
            << QStringList{"import", "log.csv", "--gallons", "uk", "--gallons", "us"} << "--gallons";
        QTest::newRow("import: a column without its field")
            << QStringList{"import", "log.csv", "--column", "Paid"}
            << "--column takes NAME=FIELD, not 'Paid'";
    }

    // What a file leaves open is named with the option that settles it; the option is taken as typed.
    void ImportAsksForWhatTheFileLeavesOpen() {
        // Goes through the questions an import can raise, one file after another: first the run
        // without the option, which must fail with status 1 and name it, then the run with the
        // option. Apart from one real import of the sample file with two vehicles, the accepted
        // runs are dry, so the size of the database tells at the end whether anything else was
        // written.
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        // Both dates can be read in two ways: 02/08 and 03/08 are 2 and 3 August with the day
        // first, or 8 February and 8 March with the month first. No row has a field above 12 to
        // settle it, so the program has to ask.
        WriteFileBytes(Folder() + "/log.csv",
                       "Date,Miles,Litres,Cost\n02/08/2024,300,40,60\n03/08/2024,310,41,61\n");
        const Run undecided = Cli({"import", "log.csv"});
        QCOMPARE(undecided.status, 1);
        QVERIFY2(undecided.err.contains("--date-order dmy|mdy|ymd; nothing imported"),
                 qPrintable(undecided.err));
        QCOMPARE(ReadFileBytes(Db()), before);
        // With the month first the same rows run from 8 February to 8 March, which shows that the
        // option was used and not merely accepted.
        const Run monthFirst = Cli({"import", "log.csv", "--date-order", "mdy", "--dry-run"});
        QCOMPARE(monthFirst.status, 0);
        QVERIFY2(monthFirst.out.contains("First date: 08 Feb 2024\nLast date: 08 Mar 2024\n"),
                 qPrintable(monthFirst.out));
        QCOMPARE(ReadFileBytes(Db()), before);

        const std::string fuelly = std::string(MILEBOOK_TEST_DATA_DIR) + "/import/fuelly.csv";
        // Two vehicles in one file cannot both go into one log. The message gives the number of
        // rows of each, so that the user can tell which one is meant.
        const Run two = Cli({"import", QString::fromStdString(fuelly), "--dry-run"});
        QCOMPARE(two.status, 1);
        QVERIFY2(two.err.contains("'Civic' (10 rows) and 'Vespa' (2 rows): choose one with --vehicle NAME"),
                 qPrintable(two.err));
        const Run one = Cli({"import", QString::fromStdString(fuelly), "--vehicle", "Civic"});
        QCOMPARE(one.status, 0);
        QVERIFY2(one.out.contains("Layout: Fuelly\nEncoding: UTF-8\nVehicle: Civic\n"), qPrintable(one.out));
        // The ten rows of the chosen vehicle add eight records, 8 * 256 = 2048 bytes. This is the
        // one import of the test that writes.
        QCOMPARE(ReadFileBytes(Db()).size(), before.size() + 8 * RecordSize);

        // Units that no header names, and the fill-ups of a vehicle other than the log's.
        WriteFileBytes(Folder() + "/units.csv",
                       "Date,Odometer,Fuel,Cost\n2024-09-01,1000,0,0\n2024-09-15,1300,40,60\n");
        // Neither Odometer nor Fuel says its unit. The distance is asked for first, and the fuel
        // only when the distance is settled, so it takes two refused runs before the third has
        // both answers.
        const Run distance = Cli({"import", "units.csv"});
        QVERIFY2(distance.status == 1 &&
                     distance.err.contains("say which with --distance miles or --distance km;"),
                 qPrintable(distance.err));
        const Run fuel = Cli({"import", "units.csv", "--distance", "km"});
        QVERIFY2(fuel.status == 1 &&
                     fuel.err.contains("--fuel litres, --fuel uk-gallons or --fuel us-gallons;"),
                 qPrintable(fuel.err));
        QCOMPARE(Cli({"import", "units.csv", "--distance", "km", "--fuel", "litres", "--dry-run"}).status, 0);
        // Here the file names one vehicle, but not the one the log is for. Naming it with
        // --vehicle confirms the choice, and the same file is accepted below.
        WriteFileBytes(Folder() + "/jazz.csv", "vehicle,Date,Miles,Litres,Cost\nJazz,2024-09-01,300,40,60\n");
        const Run jazz = Cli({"import", "jazz.csv"});
        QVERIFY2(jazz.status == 1 && jazz.err.contains("are of 'Jazz', while this log's") &&
                     jazz.err.contains("name the file's vehicle with --vehicle NAME"),
                 qPrintable(jazz.err));
        QCOMPARE(Cli({"import", "jazz.csv", "--vehicle", "Jazz", "--dry-run"}).status, 0);

        // A price column of amounts paid, a file with no costs, a full-tank mark never used.
        const std::string paid = std::string(MILEBOOK_TEST_DATA_DIR) + "/import/trip_total.csv";
        const Run price = Cli({"import", QString::fromStdString(paid), "--dry-run"});
        // A price column may hold the amount paid or the price of one unit of fuel. A wrong guess
        // would store wrong costs without a sign, so the message offers both readings, each with
        // the option to type.
        QVERIFY2(price.status == 1 &&
                     price.err.contains("if it is the amount paid, say so with --column "
                                        "'Price=cost'; if it is the price of a litre or "
                                        "gallon, with --column 'Price=price'; nothing imported"),
                 qPrintable(price.err));
        QCOMPARE(Cli({"import", QString::fromStdString(paid), "--column", "Price=cost", "--dry-run"}).status,
                 0);
        WriteFileBytes(Folder() + "/nocost.csv", "Date,Miles,Litres\n2024-09-01,300,40\n");
        const Run noCost = Cli({"import", "nocost.csv", "--dry-run"});
        // Costs are not quietly set to zero: the user has to agree with --no-cost before fill-ups
        // without a cost are taken.
        QVERIFY2(noCost.status == 1 && noCost.err.contains("each fill-up at cost 0, give --no-cost"),
                 qPrintable(noCost.err));
        QCOMPARE(Cli({"import", "nocost.csv", "--no-cost", "--dry-run"}).status, 0);
        // Both rows are marked as partial, so the file has no full fill-up at which a partial one
        // could be counted. The --all-full option tells the import to take the rows as full.
        WriteFileBytes(Folder() + "/partial.csv", "Date,Miles,Litres,Cost,Partial\n2024-09-01,300,40,60,yes\n"
                                                  "2024-09-15,310,41,61,yes\n");
        const Run partial = Cli({"import", "partial.csv", "--dry-run"});
        QVERIFY2(partial.status == 1 && partial.err.contains("give --all-full"), qPrintable(partial.err));
        QCOMPARE(Cli({"import", "partial.csv", "--all-full", "--dry-run"}).status, 0);
        // The same size as after the one real import: the refused and the dry runs since then have
        // added no record.
        QCOMPARE(ReadFileBytes(Db()).size(), before.size() + 8 * RecordSize);
    }
    // Checks each row of the table three slots above. Standard output has to stay empty and the
    // database unchanged, so a script never mistakes a slip on the line for a result.
    void UsageErrorsAreOneLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, problem);
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        const Run r = Cli(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        const QStringList lines = r.err.split('\n');
        QCOMPARE(lines.size(), 3); // two lines, each ended by a line feed
        QVERIFY2(lines[0].startsWith("milebook-cli: ") && lines[0].contains(problem), qPrintable(lines[0]));
        QCOMPARE(lines[1], QString("Try 'milebook-cli --help'."));
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // The help of add must have its own options and must not mention another command such as
    // rebuild, which would mean that the general text was printed. The word help and the option
    // --help have to give the same text.
    void EachCommandHasItsOwnHelp() {
        const Run r = Cli({"add", "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("usage: milebook-cli [-C DIR | --vehicle NAME] add DIST FUEL COST"),
                 qPrintable(r.out));
        QVERIFY(r.out.contains("--note"));
        QVERIFY(!r.out.contains("rebuild"));
        QCOMPARE(Cli({"help"}).out, Cli({"--help"}).out);
    }

    // Output that cannot be written is a failure with its reason, never status 0.
    void OutputThatCannotBeWrittenFails_data() {
        // One row for each kind of output: tables, JSON, reports, CSV on standard output and the
        // help text, which needs no database.
        QTest::addColumn<QStringList>("args");
        QTest::newRow("list") << QStringList{"list"};
        QTest::newRow("list --json") << QStringList{"list", "--json"};
        QTest::newRow("show") << QStringList{"show", "1"};
        QTest::newRow("average") << QStringList{"average"};
        QTest::newRow("settings") << QStringList{"settings"};
        QTest::newRow("calc") << QStringList{"calc", "300", "40", "60"};
        QTest::newRow("export -") << QStringList{"export", "-"};
        QTest::newRow("check") << QStringList{"check"};
        QTest::newRow("help") << QStringList{"--help"};
    }
    // Opening /dev/full succeeds and each write to it fails with ENOSPC. A command that ignored
    // the result of its last flush would still end with status 0, which is what the first
    // comparison catches.
    void OutputThatCannotBeWrittenFails() {
        QFETCH(QStringList, args);
        WriteSample();
        const Run r = Cli(args, "/dev/full");
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("No space left on device"), qPrintable(r.err));
    }

    // Every command refuses a data folder that is not there, or is not a folder, by its name and before
    // anything else: never "File Error" or a missing database, never a folder made behind the user's back.
    void DataFolderThatIsNotThere_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("err");
        // The twenty commands are each tried with a folder that does not exist and with a plain
        // file in its place. Together with the row below a file this makes 41 rows.
        const QList<QStringList> commands = {{"init"},
                                             {"calc", "300", "40", "60"},
                                             {"add", "300", "40", "60"},
                                             {"list"},
                                             {"show", "1"},
                                             {"average"},
                                             {"stats"},
                                             {"export", "out.csv"},
                                             {"settings"},
                                             {"settings", "tank=40"},
                                             {"check"},
                                             {"backup"},
                                             {"backups"},
                                             {"restore"},
                                             {"rebuild"},
                                             {"mark", "1", "--invalid"},
                                             {"note", "1", "1", "x"},
                                             {"amend", "1", "--litres", "2"},
                                             {"import", "in.csv"},
                                             {"help"}};
        // A command that would change a file says that nothing has; one that only reads does not.
        const QStringList readers = {"calc",     "list",  "show",    "average", "stats",
                                     "settings", "check", "backups", "help"};
        for (const QStringList& command : commands) {
            // The first word decides whether a command is a reader, and the settings command with
            // an assignment is the exception: its first word is in the list, but it writes. Thus
            // "settings" gets no ending, "settings tank=40" gets "nothing has been changed", and
            // export to a file has a wording of its own, as it changes no database.
            const QString said = command == QStringList{"export", "out.csv"} ? "; nothing was written"
                                 : readers.contains(command.join(' ').section(' ', 0, 0)) &&
                                         command != QStringList{"settings", "tank=40"}
                                     ? ""
                                     : "; nothing has been changed";
            QTest::newRow(qPrintable(command.join(' ') + ", no such folder"))
                << "nosuch" << command << "milebook-cli: the data folder nosuch does not exist" + said + "\n";
            QTest::newRow(qPrintable(command.join(' ') + ", a file"))
                << "plain" << command << "milebook-cli: the data folder plain is not a folder" + said + "\n";
        }
        // The parent of the folder is a plain file, so the system answers ENOTDIR and not that the
        // name does not exist. The message passes on the system's words.
        QTest::newRow("below a file") << "plain/sub" << QStringList{"init"}
                                      << "milebook-cli: the data folder plain/sub cannot be used: Not a "
                                         "directory; nothing has been changed\n";
    }
    // Does not go through Cli, since that runs in the shared folder. A fresh folder holding one
    // file named plain makes it possible to compare the complete listing at the end.
    void DataFolderThatIsNotThere() {
        QFETCH(QString, folder);
        QFETCH(QStringList, command);
        QFETCH(QString, err);
        QTemporaryDir here;
        WriteFileBytes(QDir(here.path()).filePath("plain").toStdString(), "x");
        QProcess p;
        p.setWorkingDirectory(here.path());
        p.start(QStringLiteral(MILEBOOK_CLI), QStringList{"-C", folder} + command);
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        // The whole error text is compared, not a part of it, so a second message about a database
        // or a file error would fail the row.
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // Nothing but the file made above may be there, so no command, init included, has created
        // the folder nosuch.
        QCOMPARE(QDir(here.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"plain"});
    }

    // A command that finds no database has to fail and must not make one as a side effect; init
    // makes it, and refuses when one is there already.
    void InitCreatesOnceAndNothingElseCreates() {
        for (const char* command : {"list", "calc", "settings", "backup", "check"}) {
            // Calc needs its three figures. Without them it would end as a usage error with status
            // 2 and never get as far as looking for the database.
            const Run r = command == std::string("calc") ? Cli({command, "1", "1", "1"}) : Cli({command});
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains("no database"), qPrintable(r.err));
        }
        QVERIFY(!QFile::exists(QString::fromStdString(Db())));
        QCOMPARE(Cli({"init"}).status, 0);
        // A new database is a header and nothing else: exactly one record of 256 bytes with the
        // default settings.
        HeaderRecord expected = HeaderRecord::Defaults();
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(Db())),
                 QByteArray(reinterpret_cast<const char*>(expected.Data()), RecordSize));
        const Run again = Cli({"init"});
        QCOMPARE(again.status, 1);
        QVERIFY(again.err.contains("already exists"));
        // -C names another folder.
        QVERIFY(QDir(dir_.path()).mkdir("other"));
        // The folder after -C is relative to the working folder. It is made just before, because
        // init does not make folders.
        QCOMPARE(Cli({"-C", "other", "init"}).status, 0);
        QVERIFY(QFile::exists(dir_.filePath("other/Milebook.dbf")));
    }

    // Calc works out a report from figures on the command line with the vehicle's settings, but
    // stores nothing, as the comparison of the file's bytes shows.
    void CalcPrintsTheReportAndWarns() {
        Cli({"init"});
        const std::string before = ReadFileBytes(Db());
        // 90 pounds for 40 litres is 2.25 a litre, above the default upper limit of 2.00, so a
        // warning is expected. It goes to the error output and leaves the status at 0 and the
        // report as it is. The economy is 300 / 40 * 4.546092 = 34.10 miles per gallon.
        const Run r = Cli({"calc", "300", "40", "90"});
        QCOMPARE(r.status, 0);
        const QStringList lines = r.out.split("\r\n");
        QCOMPARE(lines.size(), 16); // fifteen lines, each ended by CR LF
        QVERIFY(lines[0].startsWith("Mazda Bongo  Fuel: "));
        QCOMPARE(lines[4], QString("Fuel Cost Pounds:        90.00"));
        QCOMPARE(lines[7], QString("Miles Per Gallon:        34.10"));
        QVERIFY(r.err.contains("Cost per Litre is Above Expected Range."));
        QCOMPARE(ReadFileBytes(Db()), before);

        // 480 kilometres are 298.26 miles, and 298.26 / 40 * 4.546092 gives 33.90 miles per
        // gallon. The distance itself is still shown in kilometres.
        const Run km = Cli({"calc", "480", "40", "60", "--km"});
        QVERIFY(km.out.contains("Trip Kilometres:        480.00"));
        QVERIFY(km.out.contains("Miles Per Gallon:        33.90"));
        // With --per-litre the last figure is a price: 30 litres at 1.45 make a total of 43.50.
        const Run perLitre = Cli({"calc", "250", "30", "1.45", "--per-litre"});
        QVERIFY(perLitre.out.contains("Fuel Cost Pounds:        43.50"));
    }

    // A US driver in the shell: the settings name the units, the limits follow them, calc and add take
    // gallons and dollars, and an ordinary fill-up gives no warning.
    void UsDriverInTheShell() {
        Cli({"init"});
        QCOMPARE(Cli({"settings", "fuel-unit=us-gallons", "economy=us-mpg", "currency=$"}).status, 0);
        // Only three settings were typed. The tank is the default of 55 litres shown in US
        // gallons, 55 / 3.785 = 14.53, and the four limits have moved to values that suit miles
        // per US gallon and the price of a gallon.
        const QString settings = Cli({"settings"}).out;
        for (const char* line : {"fuel-unit=us-gallons", "economy=us-mpg", "currency=$", "tank=14.53",
                                 "mpg-high=40.00", "mpg-low=15.00", "cost-high=6.00", "cost-low=2.00"}) {
            QVERIFY2(settings.contains(QString::fromLatin1(line) + "\n"), line);
        }

        // 300 miles on 12 gallons are 25 miles per gallon, between the limits 15 and 40, and 42 /
        // 12 = 3.50 a gallon lies between 2 and 6. An empty error output proves that the new
        // limits are the ones in use.
        const Run calc = Cli({"calc", "300", "12", "42"});
        QCOMPARE(calc.status, 0);
        QCOMPARE(calc.err, QString());
        const QStringList lines = calc.out.split("\r\n");
        QCOMPARE(lines[3], QString("Fuel Used US Gal:        12.00"));
        QCOMPARE(lines[4], QString("Fuel Cost $:             42.00"));
        QCOMPARE(lines[7], QString("Miles Per US Gal:        25.00"));

        // The option --per-litre means a price for one unit of the chosen fuel unit, here a
        // gallon: 12 * 3.50 = 42.00.
        const Run add = Cli({"add", "300", "12", "3.50", "--per-litre"});
        QCOMPARE(add.status, 0);
        QCOMPARE(add.err, QString());
        const TripRecord stored = ReadTrip(ReadFileBytes(Db()), 1);
        // The record holds litres whatever the user types, here 12 US gallons or about 45.42
        // litres. The expected value goes through Round48 so that it has the precision of the
        // stored number.
        QCOMPARE(stored.FuelLitres(), Round48(12 * UsGallonLitres));
        QCOMPARE(stored.FuelCost(), 42.0);
        QVERIFY2(Cli({"list"}).out.contains(QRegularExpression(" 12\\.00 G +42\\.00 +25\\.00 ")),
                 qPrintable(Cli({"list"}).out));
        const QString stats = Cli({"stats"}).out;
        QVERIFY2(stats.contains("Best US MPG:         25.00") && stats.contains("Lowest price/gal:    3.500"),
                 qPrintable(stats));
        // The table of stats is in gallons and miles per US gallon, but keeps a column of litres
        // per 100 kilometres: 25 miles per US gallon are 9.41.
        QVERIFY2(stats.contains("    US Gal       Cost  US MPG  L/100km\n") &&
                     stats.contains("      12.00      42.00   25.00     9.41\n"),
                 qPrintable(stats));

        // Limits named on the same line are taken as typed; the others follow the new unit.
        QCOMPARE(Cli({"settings", "economy=l/100km", "mpg-high=10"}).status, 0);
        // The upper limit is the typed 10, and the lower one, which was not named, has become 4 to
        // go with litres per 100 kilometres.
        const HeaderRecord h = ReadHeader(ReadFileBytes(Db()));
        QCOMPARE(h.MpgHigh(), 10.0);
        QCOMPARE(h.MpgLow(), 4.0);

        // The tank is stored in litres, and a change of unit only changes how it is shown. Had the
        // displayed 14.53 gallons been converted back, the file would now hold about 55.002.
        QCOMPARE(h.TankSize(), 55.0);
        // The tank is typed in gallons too, and refused below five litres.
        QCOMPARE(Cli({"settings", "tank=15"}).status, 0);
        QCOMPARE(ReadHeader(ReadFileBytes(Db())).TankSize(), Round48(15 * UsGallonLitres));
        // 1.32 US gallons are about 4.997 litres, just under the limit of five. The message gives
        // the lowest tank in gallons, rounded up to 1.33, so that the figure it names is itself
        // accepted.
        const Run small = Cli({"settings", "tank=1.32"});
        QCOMPARE(small.status, 1);
        QVERIFY2(small.err.contains("Tank Size must be 1.33 to 999.99"), qPrintable(small.err));

        const std::string before = ReadFileBytes(Db());
        // A currency text that is not accepted is a refused value with status 1, while a fuel unit
        // that is none of the known words is a usage error with status 2. Neither changes a byte.
        const Run refused = Cli({"settings", "currency=US$1"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("currency 'US$1' is refused"), qPrintable(refused.err));
        QCOMPARE(Cli({"settings", "fuel-unit=barrels"}).status, 2);
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // The rows for text differ in what is wrong: 3x0 has a character that no figure has, while a
    // point alone has a permitted character but is no number. Each has its own message.
    void CalcRefusesBadInput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero distance") << QStringList{"0", "40", "60"} << "No Trip Distance Entered.";
        QTest::newRow("zero fuel") << QStringList{"300", "0", "60"} << "No Fuel Used Entered.";
        QTest::newRow("not a number") << QStringList{"3x0", "40", "60"} << "'3x0' is not accepted";
        QTest::newRow("point alone") << QStringList{"300", ".", "60"}
                                     << "'.' is not a valid floating point value";
        QTest::newRow("over the limit") << QStringList{"10000", "40", "60"} << "at most 9999.99";
    }
    // Bad figures are status 1, not 2, because the line itself has the right form. The empty
    // output shows that no part of the report is printed before the figures are checked.
    void CalcRefusesBadInput() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Cli({"init"});
        const Run r = Cli(QStringList{"calc"} + args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // A fill-up as it happened, in the US date order: the odometer reading starts the count, a partial
    // fill-up is held and merged, a lower reading and a date that does not read whole are refused, and the
    // fill-up after a missed one counts in the totals only.
    void AddAFillUpAsItHappened() {
        Cli({"init"});
        // Child processes inherit this, so the program reads and prints dates with the month first
        // until the variable is removed again below.
        qputenv("LC_ALL", "en_US.UTF-8");
        // The first reading has nothing to be compared with, so there is no trip to store and no
        // record number to print. The 40 litres and 60 pounds typed with it do not enter the
        // totals either, as the averages at the end show.
        const Run first = Cli({"add", "--odometer", "12000", "40", "60", "--date", "03/01/2024"});
        QCOMPARE(first.status, 0);
        QCOMPARE(first.out, QString());
        QVERIFY2(first.err.contains("Odometer reading 12000.00 kept: the next trip counts from it"),
                 qPrintable(first.err));
        // 12150 - 12000 gives 150 miles. A partial fill-up does not tell the fuel used, so it is
        // held outside the log until a full one follows.
        const Run partial =
            Cli({"add", "--odometer", "12150", "20", "30", "--partial", "--date", "03/05/2024"});
        QCOMPARE(partial.status, 0);
        QVERIFY2(
            partial.err.contains("Partial fill-up of 03/05/2024 held (1 partial fill-up held: 150.00 miles"),
            qPrintable(partial.err));
        // The trip since the partial is 12400 - 12150 = 250 miles with 30 litres. With the held
        // 150 miles and 20 litres, record 1 becomes 400 miles and 50 litres. The date is typed
        // with the year first and still printed in the regional order.
        const Run full = Cli({"add", "--odometer", "12400", "30", "45", "--date", "2024-03-09"});
        QCOMPARE(full.out, QString("1\n"));
        QVERIFY2(full.err.contains("Stored as record 1, 03/09/2024, the held partial fill-up merged into it"),
                 qPrintable(full.err));
        // A reading below the last one would give a negative trip. It is refused, and the reading
        // kept stays at 12400.
        const Run lower = Cli({"add", "--odometer", "12300", "30", "45", "--date", "2024-03-10"});
        QCOMPARE(lower.status, 1);
        QVERIFY2(
            lower.err.contains("The odometer reading 12300.00 is lower than the last one, 12400.00. Nothing "
                               "was stored."),
            qPrintable(lower.err));
        // With the month first, 16 would be the month. The program does not swap the fields to
        // make the date fit, it refuses and says which part is wrong.
        const Run monthFirst = Cli({"add", "250", "25", "40", "--date", "16.03.24"});
        QCOMPARE(monthFirst.status, 1);
        QVERIFY2(monthFirst.err.contains("--date 16.03.24: not a valid date: there is no month 16"),
                 qPrintable(monthFirst.err));
        // This trip is given as a distance, not as a reading. It becomes record 2, marked as
        // following a missed fill-up, since its fuel does not match its distance.
        QCOMPARE(Cli({"add", "250", "25", "40", "--missed", "--date", "3/16/24"}).out, QString("2\n"));
        qunsetenv("LC_ALL");
        // JSON is read back with the variable unset. The merged record and the one after a missed
        // fill-up each carry their own flag, and neither has the other's.
        const QJsonArray list = QJsonDocument::fromJson(Cli({"list", "--json"}).rawOut).array();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].toObject()["distance"].toDouble(), 400.0);
        QCOMPARE(list[0].toObject()["litres"].toDouble(), 50.0);
        QCOMPARE(list[0].toObject()["mergedPartial"].toBool(), true);
        QCOMPARE(list[0].toObject()["afterMissed"].toBool(), false);
        QCOMPARE(list[1].toObject()["afterMissed"].toBool(), true);
        const QStringList lines = Cli({"list"}).out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2 && !lines[0].contains("missed") && lines[1].contains("  missed  "),
                 qPrintable(lines.join('\n')));
        QVERIFY(!Cli({"show", "1"}).out.contains("missed"));
        QVERIFY2(
            Cli({"show", "2"}).out.contains("Record 2 follows a missed fill-up: its economy is left out"),
            qPrintable(Cli({"show", "2"}).out));
        // 650 miles, 75 litres in the totals; the economy of record 1 alone: 400 / 50 x 4.546092.
        const Run average = Cli({"average"});
        QVERIFY2(average.out.contains("Total Miles:            650.00"), qPrintable(average.out));
        QVERIFY2(average.out.contains("Total Fuel Litres:       75.00"), qPrintable(average.out));
        QVERIFY2(average.out.contains("Miles per Gallon:        36.37"), qPrintable(average.out));
    }

    // held shows what waits beside the log; --take-back gives the partial back and the odometer count
    // returns to the reading before it, so the next full fill-up counts its trip from there.
    void HeldShownAndTakenBack() {
        Cli({"init"});
        // Nothing is held yet, so there is nothing to take back and the command fails.
        QCOMPARE(Cli({"held", "--take-back"}).status, 1);
        QCOMPARE(Cli({"add", "--odometer", "12000", "40", "60", "--date", "2024-03-01"}).status, 0);
        QCOMPARE(Cli({"add", "--odometer", "12150", "20", "30", "--partial", "--date", "2024-03-05"}).status,
                 0);
        const Run shown = Cli({"held"});
        QCOMPARE(shown.status, 0);
        // The last reading shown is that of the partial, 12150, because the partial moved the
        // count on when it was held.
        QCOMPARE(shown.out, QString("1 partial fill-up held: 150.00 miles, 20.00 litres.\n"
                                    "Last odometer reading: 12150.00 miles.\n"));
        const Run back = Cli({"held", "--take-back"});
        QCOMPARE(back.status, 0);
        QCOMPARE(back.out, QString("The held partial fill-up is taken back.\n"));
        QCOMPARE(Cli({"held"}).out,
                 QString("No partial fill-up held.\nLast odometer reading: 12000.00 miles.\n"));
        const Run again = Cli({"held", "--take-back"});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains("no partial fill-up is held; nothing has been changed"),
                 qPrintable(again.err));
        // The trip counts from 12000 again, so it is 400 miles with only the 30 litres typed here.
        // Had the partial left a trace, the distance would be 250 or the fuel 50.
        QCOMPARE(Cli({"add", "--odometer", "12400", "30", "45", "--date", "2024-03-09"}).out, QString("1\n"));
        const QJsonArray list = QJsonDocument::fromJson(Cli({"list", "--json"}).rawOut).array();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].toObject()["distance"].toDouble(), 400.0);
        QCOMPARE(list[0].toObject()["litres"].toDouble(), 30.0);
        QCOMPARE(list[0].toObject()["mergedPartial"].toBool(), false);
    }

    // --date under each installed locale, in its own order, both sides of the day-month boundary: a
    // first field of 12 or 13, and the forms every locale reads alike.
    void AddReadsTheRegionalDateOrder_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "" for refused
        // Each pair of rows differs in a field of 12 or 13, where a date stops being readable in
        // both orders: 12/01/2024 is 12 January for Germany and 1 December for the United States.
        const QString de = "de_DE.UTF-8", gb = "en_GB.UTF-8", us = "en_US.UTF-8";
        QTest::newRow("de day 12") << de << "12.01.2024"
                                   << "2024-01-12";
        QTest::newRow("de day 13") << de << "13.01.2024"
                                   << "2024-01-13";
        QTest::newRow("de month 12") << de << "01.12.2024"
                                     << "2024-12-01";
        QTest::newRow("de month 13") << de << "01.13.2024"
                                     << "";
        QTest::newRow("de slashes day first") << de << "12/01/2024"
                                              << "2024-01-12";
        QTest::newRow("gb day 13") << gb << "13/01/2024"
                                   << "2024-01-13";
        QTest::newRow("gb month 13") << gb << "01/13/2024"
                                     << "";
        QTest::newRow("us month 12") << us << "12/01/2024"
                                     << "2024-12-01";
        QTest::newRow("us month 13") << us << "13/01/2024"
                                     << "";
        QTest::newRow("us day 13") << us << "01/13/2024"
                                   << "2024-01-13";
        // The separator does not change the order: points under the US locale still mean month
        // first, as slashes under the German one still mean day first.
        QTest::newRow("us points month first") << us << "01.13.2024"
                                               << "2024-01-13";
        QTest::newRow("us year first") << us << "2024-01-13"
                                       << "2024-01-13";
        // Six digits without separators are the program's own form and are read day first under
        // the US locale too: 130124 is 13 January 2024.
        QTest::newRow("us six digits day first") << us << "130124"
                                                 << "2024-01-13";
        // A year of three digits is refused and not completed, since it is more likely a slip than
        // a year.
        QTest::newRow("de cut year") << de << "13.01.202"
                                     << "";
    }
    void AddReadsTheRegionalDateOrder() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Asks the C library whether the locale is installed. Without it the program would run
        // with another date order and the row would fail for a reason that has nothing to do with
        // the code, so the row is skipped.
        const locale_t installed =
            newlocale(LC_TIME_MASK, locale.toUtf8().constData(), static_cast<locale_t>(nullptr));
        if (installed == static_cast<locale_t>(nullptr)) {
            QSKIP("locale not installed");
        }
        freelocale(installed);
        Cli({"init"});
        // Only the add below runs under the locale. The variable is removed before the list is
        // read back.
        qputenv("LC_ALL", locale.toUtf8());
        const Run r = Cli({"add", "300", "40", "60", "--date", typed});
        qunsetenv("LC_ALL");
        QCOMPARE(r.status, stored.isEmpty() ? 1 : 0);
        const QJsonArray list = QJsonDocument::fromJson(Cli({"list", "--json"}).rawOut).array();
        if (stored.isEmpty()) {
            QVERIFY2(r.err.contains("--date " + typed + ": not a valid date"), qPrintable(r.err));
            // A refused date must not fall back to today: the log stays empty.
            QCOMPARE(list.size(), 0);
        } else {
            QCOMPARE(list.size(), 1);
            QCOMPARE(list[0].toObject()["entryDate"].toString(), stored);
        }
    }

    // Follows two added fill-ups down to their bytes, then shows that bad figures, dates and notes
    // leave the file as it was.
    void AddStoresTheRecord() {
        Cli({"init"});
        const Run r =
            Cli({"add", "300", "40", "60", "--date", "050324", "--note", "Full tank £", "--note", "M6"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QString("1\n"));
        // A cost of zero is accepted, but the record is stored with its invalid flag set, and a
        // word on the error output says so. The status is still 0 and the record number is
        // printed.
        const Run zero = Cli({"add", "120", "40", "0"});
        QCOMPARE(zero.status, 0);
        QCOMPARE(zero.out, QString("2\n"));
        QVERIFY(zero.err.contains("invalid"));
        const std::string bytes = ReadFileBytes(Db());
        QCOMPARE(bytes.size(), size_t{3 * RecordSize});
        // The header counts itself, so two trips make 3. The current record is the number of the
        // one added last.
        QCOMPARE(int(ReadHeader(bytes).RecordCount()), 3);
        QCOMPARE(int(ReadHeader(bytes).CurrentRecord()), 2);
        const TripRecord first = ReadTrip(bytes, 1);
        QVERIFY(first.Distance() == 300 && first.FuelLitres() == 40 && first.FuelCost() == 60);
        QCOMPARE(first.EntryDate(), PackDate(2024, 3, 5));
        // The pound sign is two bytes in UTF-8 on the command line and the single byte A3 in the
        // file, so a note takes one byte for each character.
        QCOMPARE(first.Note(1), std::string("Full tank \xA3"));
        QCOMPARE(first.Note(2), std::string("M6"));
        QCOMPARE(int(first.InvalidFlag()), 0);
        QCOMPARE(int(ReadTrip(bytes, 2).InvalidFlag()), 1);

        // Bad input changes nothing.
        const std::string before = ReadFileBytes(Db());
        // 310404 is 31 April, which does not exist. A note of 61 characters is one over the limit
        // of 60.
        QCOMPARE(Cli({"add", "300", "40", "60", "--date", "310404"}).status, 1);
        QCOMPARE(Cli({"add", "300", "abc", "60"}).status, 1);
        QCOMPARE(Cli({"add", "300", "40", "60", "--note", QString(61, 'x')}).status, 1);
        QCOMPARE(Cli({"add", "300", "40", "60", "--note", "a", "--note", "b", "--note", "c", "--note", "d"})
                     .status,
                 2);
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    void ListsAndShows() {
        WriteSample();
        const Run list = Cli({"list"});
        QCOMPARE(list.status, 0);
        const QStringList lines = list.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].contains("01 Mar 2024") && lines[0].contains("34.10") && lines[0].endsWith("first"));
        QVERIFY(lines[1].contains("480.00 Kms"));
        QVERIFY(lines[2].contains(" I- "));
        QVERIFY(lines[4].contains(" -G "));
        // The records of 10 and 12 March lie between 5 and 15 March. The second of them is
        // invalid, so a range leaves records out by date and not by flag.
        QCOMPARE(
            Cli({"list", "--from", "050324", "--to", "150324"}).out.split('\n', Qt::SkipEmptyParts).size(),
            2);

        const QJsonArray json = QJsonDocument::fromJson(Cli({"list", "--json"}).rawOut).array();
        QCOMPARE(json.size(), 5);
        QCOMPARE(json[1].toObject()["unit"].toString(), QString("km"));
        QCOMPARE(json[0].toObject()["figures"].toObject()["milesPerGallon"].toDouble(), 34.10);
        QCOMPARE(json[0].toObject()["entryDate"].toString(), QString("2024-03-01"));

        const Run show = Cli({"show", "4"});
        QCOMPARE(show.status, 0);
        // 250 / 30 * 4.546092 = 37.88, worked out from record 4.
        QVERIFY(show.out.contains("Miles Per Gallon:      37.88"));
        const QJsonObject one = QJsonDocument::fromJson(Cli({"show", "1", "--json"}).rawOut).object();
        QCOMPARE(one["notes"].toArray()[0].toString(), QString("first"));
        // The limits on both sides: 0 is the header and no trip, and 6 is one beyond the last of
        // five. The message names the range that can be used.
        for (const char* bad : {"0", "6"}) {
            const Run r = Cli({"show", bad});
            QCOMPARE(r.status, 1);
            QVERIFY(r.err.contains("records 1 to 5"));
        }
    }

    // Every --json of one record, of the averages and of the settings is one line in the same layout,
    // figures with the reports' decimals.
    void JsonLayout() {
        WriteSample();
        // The figures follow from 300 miles, 40 litres and 60 pounds: 7.50 miles a litre, 7.50 *
        // 1.609344 = 12.07 kilometres, and 55 * 7.50 = 412.5, which is shown as 413 miles on a
        // tank. The exact text is compared because scripts may depend on the order of the keys and
        // the number of decimals.
        QCOMPARE(Cli({"show", "1", "--json"}).out,
                 QString("{\"record\": 1, \"entryDate\": \"2024-03-01\", \"amendDate\": \"2024-03-01\", "
                         "\"distance\": 300.00, \"unit\": \"miles\", \"litres\": 40.00, \"cost\": 60.00, "
                         "\"invalid\": false, \"garbage\": false, \"mergedPartial\": false, \"afterMissed\": "
                         "false, \"notes\": [\"first\", \"\", \"\"], \"figures\": "
                         "{\"milesPerGallon\": 34.10, \"milesPerLitre\": 7.50, \"kmPerLitre\": 12.07, "
                         "\"costPer100Miles\": 20.00, \"costPer100Km\": 12.43, \"maxMilesPerTank\": 413, "
                         "\"maxKmPerTank\": 664}}\n"));
        // The invalid and the garbage record are left out, so 3 records remain: 300 + 298.26 + 250
        // = 848.26 miles and 40 + 40 + 30 = 110 litres. The economy comes from these sums, 848.26
        // / 110 * 4.546092 = 35.06, and is not the mean of the three single figures.
        QCOMPARE(Cli({"average", "--json"}).out,
                 QString("{\"from\": \"2024-03-01\", \"to\": \"2024-03-20\", \"records\": 3, \"distance\": "
                         "848.26, \"distanceUnit\": \"miles\", \"litres\": 110.00, \"cost\": 163.50, "
                         "\"milesPerGallon\": 35.06, \"milesPerLitre\": 7.71, \"kmPerLitre\": 12.41, "
                         "\"costPer100Miles\": 19.27, \"costPer100Km\": 11.98, \"maxMilesPerTank\": 424, "
                         "\"maxKmPerTank\": 683, \"costPerLitre\": 1.486}\n"));
        // Here records counts trips, 5, and not the header's own count of 6. A database never
        // backed up has null for the backup date.
        QCOMPARE(
            Cli({"settings", "--json"}).out,
            QString("{\"vehicle\": \"Mazda Bongo\", \"tankSize\": 55.00, \"mpgHigh\": 40.00, \"mpgLow\": "
                    "20.00, \"costHigh\": 2.00, \"costLow\": 1.00, \"distUnit\": \"miles\", \"costMode\": "
                    "\"total\", \"totalsInKm\": false, \"fuelUnit\": \"litres\", \"economy\": \"uk-mpg\", "
                    "\"currency\": \"\u00a3\", \"lastBackupDate\": null, \"currentRecord\": 1, "
                    "\"records\": 5}\n"));
        // With no fuel there is nothing to divide by, so the figures are null as a whole instead
        // of zeros or infinities.
        WriteDatabaseFile(Db(), {MakeTrip({.litres = 0})});
        QVERIFY(Cli({"show", "1", "--json"}).out.endsWith(", \"figures\": null}\n"));
    }

    // A stored date that no calendar has (a damaged file) is null in every JSON, as stats writes it; the
    // last real day of each month is still a date.
    void JsonDatesAreCalendarDays_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("json");
        // The rows lie on both sides of the end of a month: 30 and 31 April, and 29 February in
        // 2024, which has that day, and in 2023, which does not.
        QTest::newRow("30 April") << 2024 << 4 << 30 << "\"2024-04-30\"";
        QTest::newRow("31 April") << 2024 << 4 << 31 << "null";
        QTest::newRow("29 February, leap year") << 2024 << 2 << 29 << "\"2024-02-29\"";
        QTest::newRow("29 February, common year") << 2023 << 2 << 29 << "null";
        QTest::newRow("month 13") << 2024 << 13 << 1 << "null";
    }
    // The date word can hold a month of 13 or a 31 April, so such a record can be written for the
    // test. With one record in the file the averages start and end on the same date, and both
    // fields are checked against it.
    void JsonDatesAreCalendarDays() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, json);
        WriteDatabaseFile(Db(), {MakeTrip({.entryDate = PackDate(year, month, day)})});
        const QString field = "\"entryDate\": " + json + ",";
        QVERIFY2(Cli({"list", "--json"}).out.contains(field), qPrintable(field));
        QVERIFY2(Cli({"show", "1", "--json"}).out.contains(field), qPrintable(field));
        const QString average = Cli({"average", "--json"}).out;
        QVERIFY2(average.contains("\"from\": " + json + ",") && average.contains("\"to\": " + json + ","),
                 qPrintable(average));
    }

    // The average command takes the same date range as list. A range without records is a failure,
    // not a report of zeros.
    void Averages() {
        WriteSample();
        const Run r = Cli({"average"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("Records Found:               3"));
        QVERIFY(r.out.contains("Records From:      01 Mar 2024"));
        const QJsonObject json = QJsonDocument::fromJson(Cli({"average", "--json"}).rawOut).object();
        QCOMPARE(json["records"].toInt(), 3);
        QCOMPARE(json["from"].toString(), QString("2024-03-01"));
        // The sample has no fill-up in 2025, hence status 1. In the next line of checks 320324
        // would be day 32.
        const Run none = Cli({"average", "--from", "010125", "--to", "311225"});
        QCOMPARE(none.status, 1);
        QCOMPARE(Cli({"average", "--from", "320324"}).status, 1);
    }

    // The command line writes the same bytes as the window's export of the same range.
    void ExportMatchesTheWindow() {
        WriteSample();
        // From 2 to 20 March leaves out record 1, and the invalid and garbage records never count,
        // so two rows remain, those of records 2 and 4.
        QCOMPARE(Cli({"export", "cli.csv", "--from", "020324", "--to", "200324", "--header"}).status, 0);
        const std::string cli = ReadFileBytes(Folder() + "/cli.csv");
        {
            // The same export made with the window's own functions in this process. The database
            // object lives in this block only, so it has let go of the folder before the program
            // is started again.
            ScriptedSeam seam;
            seam.answers = {"Yes"};
            Database db(Folder(), seam);
            db.OpenDatabase();
            AveragesState state;
            QVERIFY(ApplyAverages(db, state, "020324", "200324") == ApplyEnd::Done);
            // The result is the number of rows filed, two as in the command's own file.
            QCOMPARE(FileResults(db, state, Folder() + "/window.csv"), 2);
        }
        QCOMPARE(QByteArray::fromStdString(cli),
                 QByteArray::fromStdString(ReadFileBytes(Folder() + "/window.csv")));
        // The first row is the trip of 480 kilometres, written as 298.26 under the heading Miles.
        QVERIFY(cli.starts_with("Date,Miles,Litres,Fcost,MPG\r\n10-Mar-24,298.26,"));
        const Run out = Cli({"export", "-"});
        QCOMPARE(out.status, 0);
        // A dash writes to standard output. Without a range and without --header there are three
        // lines, one for each record that counts, each ended by CR LF.
        QCOMPARE(out.rawOut.count("\r\n"), 3);
        // A target folder that does not exist is an error, and the export does not create it.
        QCOMPARE(Cli({"export", "nowhere/x.csv"}).status, 1);
        QVERIFY(!QFile::exists(dir_.filePath("nowhere")));
    }

    // The window's own check guards the command line's export (its table is in the averages tests).
    void ExportNeverReplacesTheDatabase() {
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        // Two spellings of the same file, so a comparison of the names as typed would not be
        // enough.
        for (const char* target : {"Milebook.dbf", "./Milebook.dbf"}) {
            const Run r = Cli({"export", target});
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains("Milebook.dbf, one of the database's own files"), qPrintable(r.err));
        }
        // A link beside the target, named like a temporary file and pointing at the database. An
        // export that wrote its data through that name would overwrite the log; the comparison of
        // the bytes below shows that it does not.
        QVERIFY(QFile::link("Milebook.dbf", dir_.filePath("r.csv.part")));
        const Run planted = Cli({"export", "r.csv"});
        QCOMPARE(planted.status, 0);
        QCOMPARE(planted.out, QString("3 Selected Results Filed.\n"));
        QVERIFY(planted.err.isEmpty());
        QCOMPARE(ReadFileBytes(Db()), before);
        QCOMPARE(ReadFileBytes(Folder() + "/r.csv").substr(0, 10), std::string("01-Mar-24,"));
    }

    // A fresh file that a failing disk kept an earlier export from removing is gone after the next export
    // of the same file; one of a process still running is left alone.
    void ExportRemovesAnEarlierRunsFreshFile() {
        WriteSample();
        // Gives a process number that is no longer in use, for the name of a file that an ended
        // run would have left.
        const pid_t child = ::fork();
        // The child leaves with _exit, so it does not run the exit handlers of the test program or
        // write its copied output buffers a second time.
        if (child == 0) {
            ::_exit(0);
        }
        QVERIFY(child > 0);
        // Until it is waited for, an ended child still has its entry in the process table and
        // would look as if it were running.
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        const QString stale = dir_.filePath(QString(".out.csv.%1-1").arg(child));
        // The number of this test process, which is certainly alive while the export runs, so its
        // file must be left.
        const QString running = dir_.filePath(QString(".out.csv.%1-1").arg(::getpid()));
        // Has the dead process's number but no number after the dash, so it does not have the form
        // of the export's own temporary names and must be left as well.
        const QString other = dir_.filePath(QString(".out.csv.%1-x").arg(child));
        for (const QString& path : {stale, running, other}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("half a CSV");
        }
        QCOMPARE(Cli({"export", "out.csv"}).status, 0);
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(running));
        QVERIFY(QFile::exists(other));
        QVERIFY(ReadFileBytes(Folder() + "/out.csv").starts_with("01-Mar-24,"));
        // These two names start with a dot, and init() does not list hidden files. Left behind,
        // they would turn up in the listing that a later test compares with the single name
        // Milebook.dbf.
        for (const QString& path : {running, other, dir_.filePath("out.csv")}) {
            QVERIFY(QFile::remove(path));
        }
    }

    // The export's rename is its commit point: a folder flush that fails after it leaves the file written
    // (a warning, exit 0); a disk that failed there (an I/O error) may lose the new name, and says so.
    void ExportWhoseFolderCannotBeFlushed_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // EROFS means that the flush was refused while the disk still works, so the written file
        // counts and the status is 0. EIO puts in doubt what the disk has kept, so the same step
        // ends with status 1.
        QTest::newRow("refused") << int(EROFS) << 0
                                 << "out.csv has been written, but its folder could not be flushed";
        QTest::newRow("a disk that failed") << int(EIO) << 1 << "may or may not have been made";
    }
    void ExportWhoseFolderCannotBeFlushed() {
        QFETCH(int, error);
        QFETCH(int, status);
        QFETCH(QString, said);
        WriteSample();
        FaultyFileIo io;
        // Fails the first fsync made through the seam, which is the one for the folder, as the
        // expected messages show.
        io.FailAt("fsync", 1, error);
        SetProcessFileIo(&io);
        const Outcome o = RunCli(Folder(), {"export", "@/out.csv"});
        // The process gets its normal file access back before the first check. A failed check
        // returns from the test at once, and the seam is a local object that would be gone while
        // still in use.
        SetProcessFileIo(nullptr);
        QCOMPARE(o.status, status);
        QVERIFY2(QString::fromStdString(o.err).contains(said), o.err.c_str());
        // The success line appears exactly when the status is 0. The CSV file itself is there in
        // both cases, because the rename had been done.
        QCOMPARE(o.out.find("Selected Results Filed") != std::string::npos, status == 0);
        QVERIFY(ReadFileBytes(Folder() + "/out.csv").starts_with("01-Mar-24,"));
    }

    // Several settings can be given in one command, and a refused one leaves the file as it was.
    void Settings() {
        Cli({"init"});
        QVERIFY(Cli({"settings"}).out.contains("vehicle=Mazda Bongo\ntank=55.00\n"));
        QCOMPARE(Cli({"settings", "vehicle=Van", "tank=60", "dist-unit=km"}).status, 0);
        const QJsonObject json = QJsonDocument::fromJson(Cli({"settings", "--json"}).rawOut).object();
        QCOMPARE(json["vehicle"].toString(), QString("Van"));
        QCOMPARE(json["tankSize"].toDouble(), 60.0);
        QCOMPARE(json["distUnit"].toString(), QString("km"));
        const std::string before = ReadFileBytes(Db());
        // 50 would put the lower limit above the upper one, which is 40 by default. The value is a
        // good number by itself, so the check has to look at both limits together.
        const Run low = Cli({"settings", "mpg-low=50"});
        QCOMPARE(low.status, 1);
        QVERIFY(!low.err.isEmpty());
        QCOMPARE(Cli({"settings", "tank=abc"}).status, 1);
        // A name that is no setting is a usage error with status 2, while a bad value for a known
        // setting, as in the line above, is status 1.
        QCOMPARE(Cli({"settings", "colour=red"}).status, 2);
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // A rebuild leaves the held fill-up file as it is: the partial held for the log before it stays
    // held, check says so, and add asks (refuses without --yes) before it merges it. A damaged file is
    // damage to check, and it is left as it was.
    void HeldPartialAcrossARebuild() {
        WriteSample();
        // A held partial fill-up is kept in a file of its own. It prints no record, and the log
        // still has 5 records in the check that follows.
        QCOMPARE(Cli({"add", "120", "30", "45", "--partial", "--date", "210324"}).status, 0);
        QCOMPARE(Cli({"check"}).out, QString("./Milebook.dbf: 5 records, no damage found\n"));
        // Removing the one garbage record takes the log from 5 to 4. The held file still says that
        // it was made beside 5 records, and this difference is what check reports.
        QCOMPARE(Cli({"rebuild", "--delete-garbage"}).status, 0);
        const Run check = Cli({"check"});
        QCOMPARE(check.status, 0);
        QVERIFY2(
            check.out.startsWith("1 partial fill-up held: 120.00 miles, 30.00 litres, held while the log "
                                 "had 5 records; it has 4 now: the next full fill-up asks"),
            qPrintable(check.out));
        // The log is no longer the one the partial was held for, so adding its miles to this trip
        // could be wrong. With nobody to ask, the command refuses and stores nothing.
        const Run refused = Cli({"add", "300", "40", "60", "--date", "220324"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("The partial fill-up of 120.00 miles, 30.00 litres was held while the "
                                      "log had 5 records; it has 4 now. Nothing was stored."),
                 qPrintable(refused.err));
        // With --yes the merge is accepted. The log had 4 records after the rebuild, so the new
        // one is number 5, and the partial is no longer held afterwards.
        const Run merged = Cli({"add", "300", "40", "60", "--date", "220324", "--yes"});
        QCOMPARE(merged.out, QString("5\n"));
        QVERIFY(merged.err.contains("merged"));
        QVERIFY(!Cli({"check"}).out.contains("held"));

        // Starts like a held fill-up file but breaks off. The check must report it and end with
        // status 1 although the log itself is sound, and the last comparison makes sure that it
        // does not repair or delete the file.
        const std::string damaged = "Milebook held fill-up 1\nat 3\n";
        WriteFileBytes(Folder() + "/" + FillUpStateFileName, damaged);
        const Run bad = Cli({"check"});
        QCOMPARE(bad.status, 1);
        QVERIFY2(bad.out.contains("Milebook.Held is damaged (it is not a held fill-up file of Milebook)"),
                 qPrintable(bad.out));
        QVERIFY2(bad.err.contains("its held fill-up file is not"), qPrintable(bad.err));
        QCOMPARE(ReadFileBytes(Folder() + "/" + FillUpStateFileName), damaged);
    }

    // Takes one backup and then changes the log with a rebuild, so that the restore has a
    // different state to bring back.
    void BackupRestoreRebuild() {
        WriteSample();
        const Run backup = Cli({"backup"});
        QCOMPARE(backup.status, 0);
        QCOMPARE(backup.out, QString("Old Records: 5\n"));
        QVERIFY(QFile::exists(dir_.filePath("Milebook.Bak")));
        // The backup date reaches record 0 when the command ends.
        QVERIFY(IsValidDateWord(ReadHeader(ReadFileBytes(Db())).LastBackupDate()));

        // Of the 5 records the garbage one is dropped. The 4 that stay, the invalid one among
        // them, run from 1 to 20 March, and with the header make 5 * 256 = 1280 bytes.
        const Run rebuild = Cli({"rebuild", "--delete-garbage"});
        QCOMPARE(rebuild.status, 0);
        QCOMPARE(rebuild.out, QString("Old Records: 5\nNew Records: 4\nGarbage: 1\n"));
        const std::string sorted = ReadFileBytes(Db());
        QCOMPARE(sorted.size(), size_t{5 * RecordSize});
        QCOMPARE(ReadTrip(sorted, 1).EntryDate(), PackDate(2024, 3, 1));
        QCOMPARE(ReadTrip(sorted, 4).EntryDate(), PackDate(2024, 3, 20));

        // The backup was made before the rebuild, so the log goes from 4 records back to 5 and the
        // garbage record returns with it.
        const Run restore = Cli({"restore"});
        QCOMPARE(restore.status, 0);
        QCOMPARE(restore.out, QString("Old Records: 4\nNew Records: 5\n"));
        QCOMPARE(ReadFileBytes(Db()).size(), size_t{6 * RecordSize});
        // Without Milebook.Bak a plain restore has no source and fails.
        QFile::remove(dir_.filePath("Milebook.Bak"));
        QCOMPARE(Cli({"restore"}).status, 1);
    }

    // Damages two records and the end of the file in one go. The check has to report all three
    // places and not stop at the first.
    void CheckFindsDamage() {
        WriteSample();
        const Run sound = Cli({"check"});
        QCOMPARE(sound.status, 0);
        QVERIFY(sound.out.contains("no damage"));
        std::string bytes = ReadFileBytes(Db());
        // Byte 22 of a record is the length of its first note. Record 2 starts at byte 512, so
        // this is byte 534 of the file.
        bytes[2 * RecordSize + 22] = char(200);   // a note length beyond its field
        bytes[3 * RecordSize + 250] = char(0xFF); // month 15
        // The two bytes make the date word 0x59FF, low byte first. Its bits 5 to 8 are all ones,
        // which gives the 15.
        bytes[3 * RecordSize + 251] = char(0x59);
        // Three more bytes make the length 1539, which cannot be divided by 256.
        WriteFileBytes(Db(), bytes + "xyz"); // a partial record at the end
        const Run damaged = Cli({"check"});
        QCOMPARE(damaged.status, 1);
        QVERIFY(damaged.out.contains("record 2: note 1 length 200"));
        QVERIFY(damaged.out.contains("record 3: entry date"));
        QVERIFY(damaged.out.contains("not a whole number of 256-byte records"));
    }

    // check names each conflict copy beside the log (escaped, and no leftover of another kind); merge adds
    // what the copy alone holds; a dry run and a rerun change nothing; a damaged copy is refused.
    void ConflictCopiesFromTheShell() {
        // A folder of its own, so that the comparison of the whole tree is not disturbed by what
        // other tests have left in the shared one.
        QTemporaryDir sync;
        const std::string folder = sync.path().toStdString();
        const QString dir = sync.path();
        WriteDatabaseFile(folder + "/Milebook.dbf",
                          {MakeTrip({.entryDate = PackDate(2024, 3, 1)}),
                           MakeTrip({.distance = 310, .entryDate = PackDate(2024, 3, 8)})});
        // The name has one backslash, which check must print doubled. The expected text further
        // down therefore has two where the file name has one.
        const QString copy = "Milebook (Al\\ice's conflicted copy 2026-12-15).dbf";
        // The first trip is the same as in the log and must not be added again. The second is
        // missing there, and its note starts with an escape character, which a terminal would act
        // on if it were printed as it is.
        WriteDatabaseFile(
            folder + "/" + copy.toStdString(),
            {MakeTrip({.entryDate = PackDate(2024, 3, 1)}),
             MakeTrip({.distance = 320, .entryDate = PackDate(2024, 3, 4), .note1 = "\x1b]0;x"})});
        // Its name starts with that of the database too, but it is not a conflict copy, so check
        // must not list it.
        WriteFileBytes(folder + "/Milebook.dbf.orig", "");
        const Run check = Cli({"-C", dir, "check"});
        QCOMPARE(check.status, 0);
        QVERIFY2(
            check.out.contains("conflict copy (Dropbox): " + dir + "/Milebook (Al\\\\ice's conflicted copy"),
            qPrintable(check.out));
        QVERIFY(!check.out.contains(".orig"));

        // The snapshot covers the folder and not only the database, so a dry run that left a
        // temporary or backup file would be noticed too.
        const auto before = TreeSnapshot(folder);
        const QStringList merge = {"-C", dir, "merge", dir + "/" + copy};
        const Run dry = Cli(merge + QStringList{"--dry-run"});
        QCOMPARE(dry.status, 0);
        // The escape character is shown as the two characters \e, and a check on the raw output
        // makes sure that the byte itself is nowhere in it.
        QVERIFY2(dry.out.contains("To add: 2024-03-04 320.00 miles 40.00 litres cost 60.00 (\\e]0;x)"),
                 qPrintable(dry.out));
        QVERIFY(dry.out.contains("Dry run: nothing written."));
        QVERIFY(!dry.rawOut.contains('\x1b'));
        QCOMPARE(TreeSnapshot(folder), before);

        const Run made = Cli(merge);
        QCOMPARE(made.status, 0);
        const std::string bytes = ReadFileBytes(folder + "/Milebook.dbf");
        // Two trips and the one added are three, and the header makes it 4 * 256 bytes. The new
        // trip of 4 March stands between those of 1 and 8 March, so the merge has put it in by
        // date and not at the end.
        QCOMPARE(bytes.size(), size_t{4 * RecordSize});
        QCOMPARE(ReadTrip(bytes, 2).EntryDate(), PackDate(2024, 3, 4));
        QCOMPARE(ReadTrip(bytes, 3).EntryDate(), PackDate(2024, 3, 8));
        QVERIFY(made.err.contains("1 fill-up has been merged into Milebook.dbf"));

        const auto merged = TreeSnapshot(folder);
        // The copy now holds nothing that the log lacks. A rerun is a success that writes nothing,
        // so the command can be repeated without doubling a trip.
        const Run again = Cli(merge);
        QCOMPARE(again.status, 0);
        QVERIFY(again.out.contains("No fill-ups to merge."));
        QCOMPARE(TreeSnapshot(folder), merged);

        // Three bytes cannot hold a header of 256. The copy is refused before anything is written,
        // as the snapshot shows.
        WriteFileBytes(folder + "/bad.dbf", "xyz");
        const auto withBad = TreeSnapshot(folder);
        const Run bad = Cli({"-C", dir, "merge", dir + "/bad.dbf"});
        QCOMPARE(bad.status, 1);
        QVERIFY2(bad.err.contains("less than one header record; nothing merged"), qPrintable(bad.err));
        QCOMPARE(TreeSnapshot(folder), withBad);
    }

    // While the program holds the database, commands that change it are refused and those that only
    // read it read it, saying that the open window's settings may not be saved yet.
    void ReadersReadWhileTheProgramHoldsTheDatabase_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("reads");
        // The rows marked false would write to the database, and those marked true only read it.
        // Settings appears in both groups, because it writes only when a value is given.
        QTest::newRow("add") << QStringList{"add", "300", "40", "60"} << false;
        QTest::newRow("amend") << QStringList{"amend", "1", "--litres", "41"} << false;
        QTest::newRow("mark") << QStringList{"mark", "1", "--invalid"} << false;
        QTest::newRow("note") << QStringList{"note", "1", "2", "x"} << false;
        QTest::newRow("settings change") << QStringList{"settings", "tank=60"} << false;
        QTest::newRow("backup") << QStringList{"backup"} << false;
        QTest::newRow("rebuild") << QStringList{"rebuild"} << false;
        QTest::newRow("list") << QStringList{"list"} << true;
        QTest::newRow("show") << QStringList{"show", "1"} << true;
        QTest::newRow("average") << QStringList{"average"} << true;
        QTest::newRow("export -") << QStringList{"export", "-"} << true;
        QTest::newRow("check") << QStringList{"check"} << true;
        QTest::newRow("settings") << QStringList{"settings"} << true;
        // Calc stores nothing, but it takes the limits and the tank from the header, so the
        // warning about unsaved settings concerns it as well.
        QTest::newRow("calc") << QStringList{"calc", "300", "40", "60"} << true;
    }
    void ReadersReadWhileTheProgramHoldsTheDatabase() {
        QFETCH(QStringList, args);
        QFETCH(bool, reads);
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        ScriptedSeam seam;
        // Opened in this process and kept open until the test returns, so the program started
        // below meets a holder that is another process.
        Database held(Folder(), seam);
        held.OpenDatabase();
        QVERIFY(held.IsOpen());
        const Run r = Cli(args);
        // A reader gives its normal output on standard output and the warning on the error output,
        // so the result can still be piped on.
        if (reads) {
            QCOMPARE(r.status, 0);
            QVERIFY(!r.out.isEmpty());
            QVERIFY2(r.err.contains("may not be saved yet"), qPrintable(r.err));
        } else {
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains("in use"), qPrintable(r.err));
        }
        QCOMPARE(ReadFileBytes(Db()), before);
        // Neither a refused command nor a reader may leave a file of its own in the folder.
        QCOMPARE(ListFolder(), QStringList{"Milebook.dbf"});
    }

    // A dry run only reads: while the window holds the database it still shows what would be imported.
    void ImportDryRunReadsBesideTheWindow() {
        WriteSample();
        // The 25 cannot be a month, so the date order is clear from the file and the import has no
        // question to ask.
        WriteFileBytes(Folder() + "/log.csv", "Date,Miles,Litres,Cost\r\n25/04/2024,200,30,45\r\n");
        const std::string before = ReadFileBytes(Db());
        // This object holds the database for the whole test. A real import would be refused like
        // the other changing commands.
        ScriptedSeam seam;
        Database held(Folder(), seam);
        held.OpenDatabase();
        QVERIFY(held.IsOpen());
        const Run r = Cli({"import", "log.csv", "--dry-run"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("Dry run: nothing written."), qPrintable(r.out));
        QVERIFY2(r.err.contains("may not be saved yet"), qPrintable(r.err));
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // The window's limits: a distance or fuel above zero and at most 9999.99, a cost at most 9999.99.
    void AddRefusesWhatTheWindowRefuses_data() {
        QTest::addColumn<QStringList>("trip");
        QTest::addColumn<QString>("refusal"); // empty: stored
        // The rows lie on both sides of each limit. 0.008 is refused and 0.009 stored, so the line
        // between zero and a real distance runs between those two, and 9999.99 is the largest
        // value taken.
        QTest::newRow("distance 0") << QStringList{"0", "40", "60"} << "distance 0 is refused";
        QTest::newRow("distance 0.008") << QStringList{"0.008", "40", "60"} << "distance 0.008 is refused";
        QTest::newRow("distance 0.009") << QStringList{"0.009", "40", "60"} << "";
        // A minus sign does not make the figure an unknown option, which would be status 2. It is
        // taken as the value and refused with status 1.
        QTest::newRow("distance -1") << QStringList{"-1", "40", "60"} << "distance '-1' is not accepted";
        QTest::newRow("distance 9999.99") << QStringList{"9999.99", "40", "60"} << "";
        QTest::newRow("distance 10000") << QStringList{"10000", "40", "60"} << "at most 9999.99";
        QTest::newRow("fuel 0") << QStringList{"300", "0", "60"} << "fuel 0 is refused";
        QTest::newRow("fuel 0.009") << QStringList{"300", "0.009", "60"} << "";
        QTest::newRow("fuel -40") << QStringList{"300", "-40", "60"} << "fuel '-40' is not accepted";
        QTest::newRow("fuel 9999.99") << QStringList{"300", "9999.99", "60"} << "";
        QTest::newRow("fuel 10000") << QStringList{"300", "10000", "60"} << "at most 9999.99";
        // Cost has no lower limit above zero, unlike distance and fuel.
        QTest::newRow("cost 0") << QStringList{"300", "40", "0"} << "";
        QTest::newRow("cost 9999.99") << QStringList{"300", "40", "9999.99"} << "";
        QTest::newRow("cost 10000") << QStringList{"300", "40", "10000"} << "at most 9999.99";
    }
    // An empty refusal means that the trip must be stored as record 6 and the file grow by exactly
    // one record. Otherwise the message has to say that nothing was stored, and the file has to
    // agree.
    void AddRefusesWhatTheWindowRefuses() {
        QFETCH(QStringList, trip);
        QFETCH(QString, refusal);
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        const Run r = Cli(QStringList{"add"} + trip);
        if (refusal.isEmpty()) {
            QCOMPARE(r.status, 0);
            QCOMPARE(r.out, QString("6\n"));
            QCOMPARE(ReadFileBytes(Db()).size(), before.size() + RecordSize);
            return;
        }
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(refusal) && r.err.contains("nothing was stored"), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // Every failed write or flush of add says which side it ended on: not stored (the file as it was),
    // stored (counted, at the latest by the next open: a retry never stores it twice), or, where the disk
    // failed before either was sure, that it may be either and how to look. The file error is followed
    // by the system's reason.
    void AddFailsWhenAWriteFails_data() {
        QTest::addColumn<QStringList>("faults"); // "call:nth" failed with ENOSPC, "call:nth:EIO" with EIO
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("left"); // "before", or "stored"
        // The counts follow the order of the steps in add. The first pwrite writes the new record
        // at the end and the second the header, record 0; ftruncate takes the record off again
        // after a failure. The first fdatasync makes the record durable, and the second comes
        // after it has been taken back.
        QTest::newRow("the record") << QStringList{"pwrite:1"} << 1 << "File Error: At Record No: 6"
                                    << "before";
        QTest::newRow("record 0") << QStringList{"pwrite:2"} << 1 << "has not been stored"
                                  << "before";
        // The header write was refused and the record could not be removed, so it stays in the
        // file. As the next open will count it, the command reports success: a failure would
        // invite the user to enter the same fill-up twice.
        QTest::newRow("record 0, and the record cannot be taken back")
            << QStringList{"pwrite:2", "ftruncate:1"} << 0
            << "is stored as record 6, but the header could not be brought up to date"
            << "stored";
        // A disk that failed (not one that refused) may have lost what it said it had flushed.
        QTest::newRow("record 0 by an I/O error, and the record cannot be taken back")
            << QStringList{"pwrite:2:EIO", "ftruncate:1"} << 1 << "may or may not have been made"
            << "stored";
        QTest::newRow("the record's flush, and it cannot be taken back")
            << QStringList{"fdatasync:1", "ftruncate:1"} << 1 << "may or may not have been made"
            << "stored";
        // The record was taken off again, so the file here is as before, but without the flush it
        // is not certain that the disk will keep it that way. Hence the undecided message with
        // status 1.
        QTest::newRow("record 0, and the taking back cannot be flushed")
            << QStringList{"pwrite:2", "fdatasync:2"} << 1 << "may or may not have been made"
            << "before";
    }
    // Runs add with the faults of the row, then looks at the outcome with a separate check, whose
    // own file calls are not disturbed.
    void AddFailsWhenAWriteFails() {
        QFETCH(QStringList, faults);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, left);
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        FaultyFileIo io;
        for (const QString& fault : faults) {
            // Splits "pwrite:2:EIO" into the call, the count and the error. With two parts only,
            // the third is empty and ENOSPC is used.
            io.FailAt(fault.section(':', 0, 0).toStdString(), fault.section(':', 1, 1).toInt(),
                      fault.section(':', 2) == "EIO" ? EIO : ENOSPC);
        }
        // Installed after the sample has been written and read, so that the counting starts with
        // the command's own calls.
        SetProcessFileIo(&io);
        // Both captures lie beside the data folder and not in it, so they are no part of what the
        // command or the later checks find there.
        const std::string errPath = Folder() + "/../add-err.txt";
        const std::string outPath = Folder() + "/../add-out.txt";
        // Text still in the buffers belongs to the test report. Unless it is written out now, it
        // would land in the capture files.
        std::fflush(stderr);
        std::fflush(stdout);
        // The command prints to the process's own descriptors 1 and 2, so these are pointed at
        // files for its duration. The copies made here bring the test's output back afterwards.
        const int savedErr = ::dup(2);
        const int savedOut = ::dup(1);
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(errFd, 2);
        ::dup2(outFd, 1);
        // The faulty seam exists in this process only, and a program started through Cli would not
        // see it.
        const int got = RunInProcess({"add", "300", "40", "60", "--date", "050324", "--note", "M6"});
        // The command's output has to leave the buffers while the descriptors still point at the
        // files. Flushed later, it would appear in the test report and be absent from the
        // captures.
        std::fflush(stderr);
        std::fflush(stdout);
        ::dup2(savedErr, 2);
        ::dup2(savedOut, 1);
        ::close(savedErr);
        ::close(savedOut);
        ::close(errFd);
        ::close(outFd);
        // Back to normal file access before the checks, since the seam is a local object and a
        // failing check returns at once.
        SetProcessFileIo(nullptr);
        const QString err = QString::fromStdString(ReadFileBytes(errPath));
        QCOMPARE(got, status);
        // The record number is printed only when the fill-up is stored.
        QCOMPARE(QString::fromStdString(ReadFileBytes(outPath)), status == 0 ? QString("6\n") : QString());
        QVERIFY2(err.contains(said), qPrintable(err));
        // The file error must be followed on its own line by the system's reason, for whichever of
        // the two errors the row has used.
        QVERIFY2(err.contains("File Error: At Record No: ") &&
                     (err.contains("\nmilebook-cli: No space left on device\n") ||
                      err.contains("\nmilebook-cli: Input/output error\n")),
                 qPrintable(err));
        // A lagging header is not damage, so the status is 0 for both outcomes, and the text tells
        // which of them it was.
        const Run check = Cli({"check"});
        QCOMPARE(check.status, 0);
        if (left == "before") {
            // Taken back off the end: the file is as it was.
            QCOMPARE(ReadFileBytes(Db()), before);
            QCOMPARE(check.out, QString("./Milebook.dbf: 5 records, no damage found\n"));
            return;
        }
        // Stored, though the header lags: the next open counts it, and says it is there.
        QVERIFY2(check.out.contains("behind") && check.out.contains("6 records, no damage found"),
                 qPrintable(check.out));
        // None of the sample's records has this note, so finding it shows that the new fill-up
        // itself is there.
        QVERIFY(Cli({"list"}).out.contains("M6"));
    }

    // The file holds 6 records with the header. A count of 4 is too low, as after an add that was
    // cut off, and the records are still there. A count of 7 claims a record that the file does
    // not have, which is damage.
    void CheckTellsALaggingHeaderFromDamage() {
        WriteSample();
        std::string bytes = ReadFileBytes(Db());
        HeaderRecord h = ReadHeader(bytes);
        h.SetRecordCount(4);
        // Puts the changed header over the first 256 bytes and leaves the trips behind it alone.
        std::memcpy(bytes.data(), h.Data(), RecordSize);
        WriteFileBytes(Db(), bytes);
        const Run behind = Cli({"check"});
        QCOMPARE(behind.status, 0);
        QVERIFY(behind.out.contains("behind") && behind.out.contains("no damage found"));
        h.SetRecordCount(7);
        std::memcpy(bytes.data(), h.Data(), RecordSize);
        WriteFileBytes(Db(), bytes);
        const Run beyond = Cli({"check"});
        QCOMPARE(beyond.status, 1);
        QVERIFY(beyond.out.contains("the header counts 7 records but the file holds 6"));
    }

    // All-zero records behind the header's count, as a power cut during an add leaves them: at the end
    // they are not read; with a record of data behind them they are damage, from the count itself on.
    void CheckTellsZeroRecordsBehindTheCount_data() {
        QTest::addColumn<QString>("records"); // after the header's count of 6: 0 all zero, d data
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        // The header counts 6, so the first record added here is number 6. In the row 0d the zeros
        // are record 6 with data in record 7, and in d0d the zeros are record 7 between data in 6
        // and 8. Zeros with nothing behind them can be passed over without losing a trip, and
        // zeros before data cannot.
        QTest::newRow("zero at the count, at the end")
            << "0" << 0 << "record 6: all zero bytes behind the header's count";
        QTest::newRow("zero at the count, data behind")
            << "0d" << 1
            << "record 6: all zero bytes behind the header's count, as a power cut during an add "
               "leaves it, with records that hold data behind it up to record 7";
        QTest::newRow("data at the count, zero behind it, data behind that")
            << "d0d" << 1 << "record 7: all zero bytes behind the header's count";
        QTest::newRow("data at the count, zero at the end") << "d0" << 0 << "it is not read";
    }
    void CheckTellsZeroRecordsBehindTheCount() {
        QFETCH(QString, records);
        QFETCH(int, status);
        QFETCH(QString, said);
        WriteSample();
        std::string bytes = ReadFileBytes(Db());
        // Guards the record numbers in the expected texts, which are right only if the appended
        // records start at 6.
        QCOMPARE(int(ReadHeader(bytes).RecordCount()), 6);
        // A copy of record 1, so the appended data is a sound record and the zeros are the only
        // thing to report.
        const std::string data = bytes.substr(RecordSize, RecordSize);
        for (const QChar c : records) {
            bytes += c == '0' ? std::string(RecordSize, '\0') : data;
        }
        WriteFileBytes(Db(), bytes);
        const Run check = Cli({"check"});
        QCOMPARE(check.status, status);
        QVERIFY2(check.out.contains(said), qPrintable(check.out));
        // The words for an undamaged file must come with status 0 and must be absent with status
        // 1, so the text and the status cannot contradict each other.
        QCOMPARE(check.out.contains("no damage found"), status == 0);
    }

    // Only the fields named on the line change. Fuel, cost and note keep their values, and the
    // amend date becomes today's.
    void AmendChangesWhatIsGiven() {
        WriteSample();
        const Run r = Cli({"amend", "1", "--date", "020324", "--distance", "480", "--km"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.isEmpty() && r.err.isEmpty());
        const TripRecord t = ReadTrip(ReadFileBytes(Db()), 1);
        QCOMPARE(t.Distance(), 480.0);
        QCOMPARE(int(t.DistUnit()), 1);
        QCOMPARE(t.FuelLitres(), 40.0);
        QCOMPARE(t.FuelCost(), 60.0);
        QCOMPARE(t.EntryDate(), PackDate(2024, 3, 2));
        QCOMPARE(t.AmendDate(), Today());
        QCOMPARE(t.Note(1), std::string("first"));
        // Nothing given changes nothing but the amend date, as an unchanged dialog and a save would.
        QCOMPARE(Cli({"amend", "4"}).status, 0);
        // An amend without options is accepted and must give back distance, cost and entry date as
        // they were stored.
        const TripRecord same = ReadTrip(ReadFileBytes(Db()), 4);
        QCOMPARE(same.Distance(), 250.0);
        QCOMPARE(same.FuelCost(), 43.5);
        QCOMPARE(same.EntryDate(), PackDate(2024, 3, 20));
    }

    // The amend dialog's checks, all or nothing; a refusal changes no byte.
    void AmendRefusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // empty: accepted
        // The arguments start with the record number. Records 3 and 5 of the sample are the
        // invalid and the garbage one, and both are refused whatever the new value is.
        QTest::newRow("an invalid record")
            << QStringList{"3", "--litres", "10"} << 1 << "Invalid Records Cannot be Amended";
        QTest::newRow("a garbage record") << QStringList{"5", "--litres", "10"} << 1 << "Cannot be Amended";
        QTest::newRow("no such record") << QStringList{"6"} << 1 << "records 1 to 5";
        QTest::newRow("record 0") << QStringList{"0"} << 1 << "records 1 to 5";
        QTest::newRow("not a number") << QStringList{"one"} << 2 << "not a record number";
        // The distance is good and comes first, but it must not be stored when the fuel after it
        // is refused. The comparison of the file's bytes shows that it was not.
        QTest::newRow("zero fuel, with a good distance")
            << QStringList{"1", "--distance", "500", "--litres", "0"} << 1 << "Zero Values are NOT Valid.";
        QTest::newRow("distance 0.008") << QStringList{"1", "--distance", "0.008"} << 1 << "Zero Values";
        QTest::newRow("distance 0.009") << QStringList{"1", "--distance", "0.009"} << 0 << "";
        QTest::newRow("distance 9999.99") << QStringList{"1", "--distance", "9999.99"} << 0 << "";
        QTest::newRow("distance 10000") << QStringList{"1", "--distance", "10000"} << 1 << "at most 9999.99";
        QTest::newRow("cost -5") << QStringList{"1", "--cost", "-5"} << 1 << "is not accepted";
        QTest::newRow("cost 0") << QStringList{"1", "--cost", "0"} << 0 << "";
        // 2004 was a leap year, so 29 February exists, while 31 April does not exist in any year.
        QTest::newRow("29 Feb 2004") << QStringList{"1", "--date", "290204"} << 0 << "";
        QTest::newRow("31 Apr 2004") << QStringList{"1", "--date", "310404"} << 1 << "Invalid Date Entry";
        QTest::newRow("a short date") << QStringList{"1", "--date", "0104"} << 1 << "Invalid Date Entry";
        QTest::newRow("both units") << QStringList{"1", "--km", "--miles"} << 2 << "excludes";
    }
    // Status 0 rows must change the file without changing its length, because an amend rewrites a
    // record in its place.
    void AmendRefusals() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        const Run r = Cli(QStringList{"amend"} + args);
        QCOMPARE(r.status, status);
        if (status == 0) {
            QCOMPARE(ReadFileBytes(Db()).size(), before.size());
            QVERIFY(ReadFileBytes(Db()) != before);
            return;
        }
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // Sets and clears flags and writes notes on four records, then looks at all of them in one
    // reading of the file. Setting one flag must not set the other.
    void MarkAndNote() {
        WriteSample();
        QCOMPARE(Cli({"mark", "1", "--invalid"}).status, 0);
        QCOMPARE(Cli({"mark", "2", "--garbage"}).status, 0);
        // Record 3 is the invalid one of the sample, and clearing makes it a normal record again.
        QCOMPARE(Cli({"mark", "3", "--clear"}).status, 0);
        QCOMPARE(Cli({"note", "4", "3", "M6 £5 toll"}).status, 0);
        // An empty text is a valid argument and erases the note. Leaving the argument out is a
        // usage error, as a case further down shows.
        QCOMPARE(Cli({"note", "1", "1", ""}).status, 0);
        const std::string bytes = ReadFileBytes(Db());
        QCOMPARE(int(ReadTrip(bytes, 1).InvalidFlag()), 1);
        QCOMPARE(int(ReadTrip(bytes, 1).GarbageFlag()), 0);
        QCOMPARE(ReadTrip(bytes, 1).Note(1), std::string());
        QCOMPARE(int(ReadTrip(bytes, 2).GarbageFlag()), 1);
        QCOMPARE(int(ReadTrip(bytes, 2).InvalidFlag()), 0);
        QCOMPARE(int(ReadTrip(bytes, 3).InvalidFlag()), 0);
        QCOMPARE(ReadTrip(bytes, 4).Note(3), std::string("M6 \xA3"
                                                         "5 toll"));
        // Marks and notes count as amendments, so the four records carry today's date. Record 5,
        // which no command named, keeps its old one.
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(ReadTrip(bytes, n).AmendDate(), Today());
        }
        QCOMPARE(ReadTrip(bytes, 5).AmendDate(), PackDate(2024, 3, 2)); // untouched

        // Refusals change nothing.
        const struct {
            // Each case has its command line and status: 2 for a missing or impossible argument,
            // such as note field 0 or 4 of three, and 1 for a record or a text that is refused.
            QStringList args;
            int status;
        } refused[] = {
            {{"mark", "1"}, 2},
            {{"mark", "1", "--clear", "--invalid"}, 2},
            {{"mark", "9", "--invalid"}, 1},
            {{"note", "1", "0", "x"}, 2},
            {{"note", "1", "4", "x"}, 2},
            {{"note", "1", "3", QString(61, 'x')}, 1},
            {{"note", "1", "3", "\u20ac1 \u0101"}, 1},
            {{"note", "1", "3"}, 2},
        };
        for (const auto& [args, status] : refused) {
            const Run r = Cli(args);
            // The message has the command line and the error output, since the cases share one
            // line of code and a bare failure would not tell which of them it was.
            QVERIFY2(r.status == status, qPrintable(args.join(' ') + ": " + r.err));
        }
        QCOMPARE(ReadFileBytes(Db()), bytes);
        // Exactly 60 characters are accepted, the other side of the limit from the 61 refused
        // above.
        QCOMPARE(Cli({"note", "1", "3", QString(60, 'x')}).status, 0);
    }

    // Dated copies from the shell: backups lists them, restore --from brings one back and keeps the
    // database it replaces; what is no database is refused.
    void DatedCopiesFromTheShell() {
        // Earlier tests have made backups, and init() does not empty subfolders. The test counts
        // the dated copies, so it has to start with none.
        QDir(dir_.filePath("Backups")).removeRecursively();
        QFile::remove(dir_.filePath("Milebook.Bak"));
        WriteSample();
        const Run none = Cli({"backups"});
        QCOMPARE(none.status, 0);
        QVERIFY2(none.out.startsWith("No backup and no dated copies yet"), qPrintable(none.out));
        QCOMPARE(Cli({"backup"}).status, 0);
        const Run listed = Cli({"backups"});
        QCOMPARE(listed.status, 0);
        const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
        // One backup makes two files, Milebook.Bak and a dated copy in Backups. Each has 5 trips
        // and 6 * 256 = 1536 bytes.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains("    5 records       1536 bytes  Milebook.Bak"), qPrintable(lines[0]));
        QVERIFY2(lines[1].contains("    5 records       1536 bytes  Backups/Milebook-"),
                 qPrintable(lines[1]));
        // Takes the last word of the line and cuts off the folder, because the time in the name is
        // not known beforehand. It also shows that restore finds a copy by its bare name.
        const QString dated = lines[1].section(' ', -1).mid(QString("Backups/").size());

        // Changes the log after the backup, so that the restore has something to undo.
        QCOMPARE(Cli({"add", "100", "10", "15"}).status, 0);
        const Run restored = Cli({"restore", "--from", dated});
        QCOMPARE(restored.status, 0);
        // The 6 records are those of the database about to be replaced, five and the one just
        // added. The message lets the user see what the restore takes away.
        QVERIFY2(restored.err.contains("holds 6 records now"), qPrintable(restored.err));
        QCOMPARE(ReadFileBytes(Db()).size(), size_t{6 * RecordSize});
        // The copy restored from is still there, and the second is the database that was replaced,
        // so the restore itself can be undone.
        QCOMPARE(QDir(dir_.filePath("Backups")).entryList(QDir::Files).size(), 2);

        const std::string before = ReadFileBytes(Db());
        QCOMPARE(Cli({"restore", "--from", "nothing.dbf"}).status, 1);
        // An existing file that is no database must be refused by its content, and the log has to
        // stay as it is.
        WriteFileBytes(Folder() + "/notes.txt", "root:x:0:0:root:/root:/bin/bash\n");
        const Run refused = Cli({"restore", "--from", "notes.txt"});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains("no Milebook database"), qPrintable(refused.err));
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // A database shorter than its header: reported and left alone, but a restore replaces it whole.
    // A pipe where a copy or the database should be is refused at once, never waited for.
    void APipeIsNeverWaitedFor_data() {
        // Opening a pipe for reading normally waits until somebody opens it for writing, and here
        // nobody does. A command that opened it in that way would run into the time limit in Cli.
        QTest::addColumn<QString>("pipe");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::newRow("restore --from a pipe")
            << "copy.dbf" << QStringList{"restore", "--from", "copy.dbf"} << 1;
        QTest::newRow("Milebook.Bak a pipe") << "Milebook.Bak" << QStringList{"restore"} << 1;
        // Listing the copies still succeeds with status 0: the pipe is named as not a regular file
        // and does not spoil the rest of the list.
        QTest::newRow("a pipe among the copies")
            << "Backups/Milebook-20250101-000000.dbf" << QStringList{"backups"} << 0;
        QTest::newRow("import a pipe") << "log.csv" << QStringList{"import", "log.csv"} << 1;
        QTest::newRow("the database a pipe, read") << "Milebook.dbf" << QStringList{"list"} << 1;
    }
    void APipeIsNeverWaitedFor() {
        QFETCH(QString, pipe);
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QDir(dir_.filePath("Backups")).removeRecursively();
        WriteSample();
        // The dated copy of one row lies in this folder, and the line above has just removed it.
        QVERIFY(QDir(dir_.path()).mkpath("Backups"));
        const bool database = pipe == "Milebook.dbf";
        // The sample database has to make room, because mkfifo fails on a name that exists.
        if (database) {
            QFile::remove(dir_.filePath(pipe));
        }
        QCOMPARE(::mkfifo(dir_.filePath(pipe).toLocal8Bit().constData(), 0600), 0);
        // Reading the database for comparison would itself wait for ever if the database is the
        // pipe, so that row has no bytes to compare.
        const std::string before = database ? std::string() : ReadFileBytes(Db());
        const Run r = Cli(args);
        // Removed before the checks, because a failed check returns at once and init() does not
        // list pipes. A pipe left here would be in the way of the next row.
        QFile::remove(dir_.filePath(pipe));
        QVERIFY2(r.status == status, qPrintable(r.err));
        if (database) {
            QVERIFY2(r.err.contains("is not a regular file"), qPrintable(r.err));
            return;
        }
        // The wording and the stream differ between commands: the listing of backups succeeds and
        // says it on standard output, and the failing commands say it on the error output.
        QVERIFY2(r.err.contains("not a regular file") || r.err.contains("not a plain file") ||
                     r.out.contains("not a regular file"),
                 qPrintable(r.out + r.err));
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    // 100 bytes are less than one header. Rebuild needs records to work on, so it fails and leaves
    // the bytes alone. Restore does not need the old content and puts the five trips of the backup
    // in its place.
    void RestoreReplacesADamagedDatabase() {
        WriteSample();
        QCOMPARE(Cli({"backup"}).status, 0);
        WriteFileBytes(Db(), std::string(100, 'x'));
        QCOMPARE(Cli({"rebuild"}).status, 1);
        QCOMPARE(ReadFileBytes(Db()), std::string(100, 'x'));
        QCOMPARE(Cli({"restore"}).status, 0);
        QCOMPARE(ReadFileBytes(Db()).size(), size_t{6 * RecordSize});
    }
};

// Makes a main function with a core application and without a graphical one, so the tests run on a
// machine without a display. The moc file after it is included here because the class with
// Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
