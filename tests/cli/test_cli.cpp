#include "average/averagecore.h"
#include "store/datasets.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

struct Run {
    int status = -1;
    QString out;
    QString err;
    QByteArray rawOut;
};

TripRecord ReadTrip(const std::string& bytes, int n) {
    TripRecord r;
    std::memcpy(r.Data(), bytes.data() + n * RecordSize, RecordSize);
    return r;
}

HeaderRecord ReadHeader(const std::string& bytes) {
    HeaderRecord h;
    std::memcpy(h.Data(), bytes.data(), RecordSize);
    return h;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string Folder() const { return dir_.path().toStdString(); }
    std::string Db() const { return Folder() + "/Milebook.dbf"; }

    Run Cli(const QStringList& args, const QString& outputFile = {}) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        if (!outputFile.isEmpty()) {
            p.setStandardOutputFile(outputFile);
        }
        p.start(QStringLiteral(MILEBOOK_CLI), args);
        if (!p.waitForFinished(30000)) {
            qFatal("milebook-cli did not finish");
        }
        Run r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.rawOut = p.readAllStandardOutput();
        r.out = QString::fromUtf8(r.rawOut);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Three fill-ups in March 2024 (one in kilometres), one invalid and one garbage record.
    void WriteSample() {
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
    void init() {
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files)) {
            QFile::remove(dir_.filePath(name));
        }
    }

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
        QTest::newRow("no command") << QStringList{} << "no command given";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << "unknown command frobnicate";
        QTest::newRow("unknown option") << QStringList{"list", "--bogus"} << "list: unknown option --bogus";
        QTest::newRow("not a record number") << QStringList{"show", "x"} << "'x' is not a record number";
        QTest::newRow("one argument too many") << QStringList{"show", "1", "2"} << "unexpected argument 2";
        QTest::newRow("an argument missing") << QStringList{"calc", "300", "40"} << "COST is required";
        QTest::newRow("an option without its value") << QStringList{"list", "--from"} << "--from";
        QTest::newRow("four notes") << QStringList{"add",    "1", "1",      "1", "--note", "a",
                                                   "--note", "b", "--note", "c", "--note", "d"}
                                    << "at most three notes";
    }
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

    void EachCommandHasItsOwnHelp() {
        const Run r = Cli({"add", "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("usage: milebook-cli [-C DIR] add DIST FUEL COST"), qPrintable(r.out));
        QVERIFY(r.out.contains("--note"));
        QVERIFY(!r.out.contains("rebuild"));
        QCOMPARE(Cli({"help"}).out, Cli({"--help"}).out);
    }

    // Output that cannot be written is a failure with its reason, never status 0.
    void OutputThatCannotBeWrittenFails_data() {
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
    void OutputThatCannotBeWrittenFails() {
        QFETCH(QStringList, args);
        WriteSample();
        const Run r = Cli(args, "/dev/full");
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("No space left on device"), qPrintable(r.err));
    }

    void InitCreatesOnceAndNothingElseCreates() {
        for (const char* command : {"list", "calc", "settings", "backup", "check"}) {
            const Run r = command == std::string("calc") ? Cli({command, "1", "1", "1"}) : Cli({command});
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains("does not exist"), qPrintable(r.err));
        }
        QVERIFY(!QFile::exists(QString::fromStdString(Db())));
        QCOMPARE(Cli({"init"}).status, 0);
        HeaderRecord expected = HeaderRecord::Defaults();
        QCOMPARE(QByteArray::fromStdString(ReadFileBytes(Db())),
                 QByteArray(reinterpret_cast<const char*>(expected.Data()), RecordSize));
        const Run again = Cli({"init"});
        QCOMPARE(again.status, 1);
        QVERIFY(again.err.contains("already exists"));
        // -C names another folder.
        QVERIFY(QDir(dir_.path()).mkdir("other"));
        QCOMPARE(Cli({"-C", "other", "init"}).status, 0);
        QVERIFY(QFile::exists(dir_.filePath("other/Milebook.dbf")));
    }

    void CalcPrintsTheReportAndWarns() {
        Cli({"init"});
        const std::string before = ReadFileBytes(Db());
        const Run r = Cli({"calc", "300", "40", "90"});
        QCOMPARE(r.status, 0);
        const QStringList lines = r.out.split("\r\n");
        QCOMPARE(lines.size(), 16); // fifteen lines, each ended by CR LF
        QVERIFY(lines[0].startsWith("Mazda Bongo  Fuel: "));
        QCOMPARE(lines[4], QString("Fuel Cost Pounds:        90.00"));
        QCOMPARE(lines[7], QString("Miles Per Gallon:        34.10"));
        QVERIFY(r.err.contains("Cost per Litre is Above Expected Range."));
        QCOMPARE(ReadFileBytes(Db()), before);

        const Run km = Cli({"calc", "480", "40", "60", "--km"});
        QVERIFY(km.out.contains("Trip Kilometres:        480.00"));
        QVERIFY(km.out.contains("Miles Per Gallon:        33.90"));
        const Run perLitre = Cli({"calc", "250", "30", "1.45", "--per-litre"});
        QVERIFY(perLitre.out.contains("Fuel Cost Pounds:        43.50"));
    }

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
    void CalcRefusesBadInput() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        Cli({"init"});
        const Run r = Cli(QStringList{"calc"} + args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void AddStoresTheRecord() {
        Cli({"init"});
        const Run r =
            Cli({"add", "300", "40", "60", "--date", "050324", "--note", "Full tank £", "--note", "M6"});
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QString("1\n"));
        const Run zero = Cli({"add", "120", "40", "0"});
        QCOMPARE(zero.status, 0);
        QCOMPARE(zero.out, QString("2\n"));
        QVERIFY(zero.err.contains("invalid"));
        const std::string bytes = ReadFileBytes(Db());
        QCOMPARE(bytes.size(), size_t{3 * RecordSize});
        QCOMPARE(int(ReadHeader(bytes).RecordCount()), 3);
        QCOMPARE(int(ReadHeader(bytes).CurrentRecord()), 2);
        const TripRecord first = ReadTrip(bytes, 1);
        QVERIFY(first.Distance() == 300 && first.FuelLitres() == 40 && first.FuelCost() == 60);
        QCOMPARE(first.EntryDate(), PackDate(2024, 3, 5));
        QCOMPARE(first.Note(1), std::string("Full tank \xA3"));
        QCOMPARE(first.Note(2), std::string("M6"));
        QCOMPARE(int(first.InvalidFlag()), 0);
        QCOMPARE(int(ReadTrip(bytes, 2).InvalidFlag()), 1);

        // Bad input changes nothing.
        const std::string before = ReadFileBytes(Db());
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
        QVERIFY(show.out.contains("Miles Per Gallon:      37.88"));
        const QJsonObject one = QJsonDocument::fromJson(Cli({"show", "1", "--json"}).rawOut).object();
        QCOMPARE(one["notes"].toArray()[0].toString(), QString("first"));
        for (const char* bad : {"0", "6"}) {
            const Run r = Cli({"show", bad});
            QCOMPARE(r.status, 1);
            QVERIFY(r.err.contains("records 1 to 5"));
        }
    }

    void Averages() {
        WriteSample();
        const Run r = Cli({"average"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("Records Found:               3"));
        QVERIFY(r.out.contains("Records From:      01 Mar 2024"));
        const QJsonObject json = QJsonDocument::fromJson(Cli({"average", "--json"}).rawOut).object();
        QCOMPARE(json["records"].toInt(), 3);
        QCOMPARE(json["from"].toString(), QString("2024-03-01"));
        const Run none = Cli({"average", "--from", "010125", "--to", "311225"});
        QCOMPARE(none.status, 1);
        QCOMPARE(Cli({"average", "--from", "320324"}).status, 1);
    }

    // The command line writes the same bytes as the window's export of the same range.
    void ExportMatchesTheWindow() {
        WriteSample();
        QCOMPARE(Cli({"export", "cli.csv", "--from", "020324", "--to", "200324", "--header"}).status, 0);
        const std::string cli = ReadFileBytes(Folder() + "/cli.csv");
        {
            ScriptedSeam seam;
            seam.answers = {"Yes"};
            Database db(Folder(), seam);
            db.OpenDatabase();
            AveragesState state;
            QVERIFY(ApplyAverages(db, state, "020324", "200324") == ApplyEnd::Done);
            QCOMPARE(FileResults(db, state, Folder() + "/window.csv"), 2);
        }
        QCOMPARE(QByteArray::fromStdString(cli),
                 QByteArray::fromStdString(ReadFileBytes(Folder() + "/window.csv")));
        QVERIFY(cli.starts_with("Date,Miles,Litres,Fcost,MPG\r\n10-Mar-24,298.26,"));
        const Run out = Cli({"export", "-"});
        QCOMPARE(out.status, 0);
        QCOMPARE(out.rawOut.count("\r\n"), 3);
        QCOMPARE(Cli({"export", "nowhere/x.csv"}).status, 1);
        QVERIFY(!QFile::exists(dir_.filePath("nowhere")));
    }

    void Settings() {
        Cli({"init"});
        QVERIFY(Cli({"settings"}).out.contains("vehicle=Mazda Bongo\ntank=55.00\n"));
        QCOMPARE(Cli({"settings", "vehicle=Van", "tank=60", "dist-unit=km"}).status, 0);
        const QJsonObject json = QJsonDocument::fromJson(Cli({"settings", "--json"}).rawOut).object();
        QCOMPARE(json["vehicle"].toString(), QString("Van"));
        QCOMPARE(json["tankSize"].toDouble(), 60.0);
        QCOMPARE(json["distUnit"].toString(), QString("km"));
        const std::string before = ReadFileBytes(Db());
        const Run low = Cli({"settings", "mpg-low=50"});
        QCOMPARE(low.status, 1);
        QVERIFY(!low.err.isEmpty());
        QCOMPARE(Cli({"settings", "tank=abc"}).status, 1);
        QCOMPARE(Cli({"settings", "colour=red"}).status, 2);
        QCOMPARE(ReadFileBytes(Db()), before);
    }

    void BackupRestoreRebuild() {
        WriteSample();
        const Run backup = Cli({"backup"});
        QCOMPARE(backup.status, 0);
        QCOMPARE(backup.out, QString("Old Records: 5\n"));
        QVERIFY(QFile::exists(dir_.filePath("Milebook.Bak")));
        // The backup date reaches record 0 when the command ends.
        QVERIFY(IsValidDateWord(ReadHeader(ReadFileBytes(Db())).LastBackupDate()));

        const Run rebuild = Cli({"rebuild", "--delete-garbage"});
        QCOMPARE(rebuild.status, 0);
        QCOMPARE(rebuild.out, QString("Old Records: 5\nNew Records: 4\nGarbage: 1\n"));
        const std::string sorted = ReadFileBytes(Db());
        QCOMPARE(sorted.size(), size_t{5 * RecordSize});
        QCOMPARE(ReadTrip(sorted, 1).EntryDate(), PackDate(2024, 3, 1));
        QCOMPARE(ReadTrip(sorted, 4).EntryDate(), PackDate(2024, 3, 20));

        const Run restore = Cli({"restore"});
        QCOMPARE(restore.status, 0);
        QCOMPARE(restore.out, QString("Old Records: 4\nNew Records: 5\n"));
        QCOMPARE(ReadFileBytes(Db()).size(), size_t{6 * RecordSize});
        QFile::remove(dir_.filePath("Milebook.Bak"));
        QCOMPARE(Cli({"restore"}).status, 1);
    }

    void CheckFindsDamage() {
        WriteSample();
        const Run sound = Cli({"check"});
        QCOMPARE(sound.status, 0);
        QVERIFY(sound.out.contains("no damage"));
        std::string bytes = ReadFileBytes(Db());
        bytes[2 * RecordSize + 22] = char(200);   // a note length beyond its field
        bytes[3 * RecordSize + 250] = char(0xFF); // month 15
        bytes[3 * RecordSize + 251] = char(0x59);
        WriteFileBytes(Db(), bytes + "xyz"); // a partial record at the end
        const Run damaged = Cli({"check"});
        QCOMPARE(damaged.status, 1);
        QVERIFY(damaged.out.contains("record 2: note 1 length 200"));
        QVERIFY(damaged.out.contains("record 3: entry date"));
        QVERIFY(damaged.out.contains("not a whole number of 256-byte records"));
    }

    void DatabaseInUse() {
        WriteSample();
        const std::string before = ReadFileBytes(Db());
        ScriptedSeam seam;
        Database held(Folder(), seam);
        held.OpenDatabase();
        QVERIFY(held.IsOpen());
        for (const QStringList& args :
             {QStringList{"add", "1", "1", "1"}, QStringList{"list"}, QStringList{"rebuild"}}) {
            const Run r = Cli(args);
            QCOMPARE(r.status, 1);
            QVERIFY(r.err.contains("in use"));
        }
        QCOMPARE(ReadFileBytes(Db()), before);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
