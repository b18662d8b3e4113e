/*
 * Drives the built command-line program as a child process and checks its exit status, its two
 * output streams and what it leaves on disk. Each test starts from a home folder that init()
 * rebuilds: a log in Milebook and one more vehicle, Civic, added through the program itself. Cli()
 * points the child at that home through its environment, so the tests share state only through
 * files there. Most checks pair a run with a look at the vehicle list or the home's entries.
 */
#include "store/datasets.h"
#include "support/testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// milebook-cli vehicles as a user runs it: the folders the list cannot hold, one folder on disk listed
// once, names typed in any case.
class TestVehicles : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 for a run that crashed, so a crash equals neither the 0 of success nor the 1
        // the tests expect of a refusal.
        int status = -1;
        QString out;
        QString err;
    };

    QTemporaryDir dir_;
    QString Home() const { return dir_.path(); }
    QString List() const { return Home() + "/config/milebook/garage"; }

    // Runs milebook-cli in the first vehicle's folder through bash, so that an argument can hold any byte:
    // each of `args` is a printf format.
    Run Cli(const QStringList& args) const {
        // With bash -c, the first word after the script becomes $0, here the program's path. exec
        // puts the program in bash's place, so the exit status or crash seen below is its own.
        QString script = QStringLiteral("exec \"$0\"");
        for (int i = 0; i < args.size(); ++i) {
            // The single quotes keep bash from touching the format, so "currency=$" arrives as
            // typed, while printf turns \351 into one raw byte. The -- lets a format begin with
            // dashes, as "--tank" does. An argument must hold no single quote, a percent sign
            // would start a conversion, and the substitution drops line breaks at the end.
            script += QStringLiteral(" \"$(printf -- '%1')\"").arg(args[i]);
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), Home());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home() + "/config");
        p.setProcessEnvironment(env);
        // Relative folders in the tests count from here: "../link" is Home()/link, beside
        // Milebook.
        p.setWorkingDirectory(Home() + "/Milebook");
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), script, QStringLiteral(MILEBOOK_CLI)});
        // False also when bash could not be started. qFatal ends the whole test program, since a
        // Run with no result would mislead the checks that follow.
        if (!p.waitForFinished(30000)) {
            qFatal("milebook-cli did not finish");
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

    QStringList Entries() const {
        // System adds links whose target is missing, which the other filters pass over. Names
        // starting with a dot are not listed.
        return QDir(Home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

private slots:
    void init() {
        // Runs before every test and every data row. It deletes the temporary folder itself, and
        // the mkpath below makes it again under the same path.
        QDir(Home()).removeRecursively();
        QVERIFY(QDir().mkpath(Home() + "/Milebook"));
        WriteDatabaseFile((Home() + "/Milebook/" + DatabaseFileName).toStdString(), {MakeTrip({})});
        QCOMPARE(Cli({"vehicles", "add", "Civic"}).status, 0);
    }

    // Refused before anything is made; the list stays sound for every later command.
    void RefusesFoldersTheListCannotHold_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("why");
        QTest::newRow("line break") << "new\\nline"
                                    << "a tab, a line break or another control character";
        QTest::newRow("tab") << "a\\tb"
                             << "a tab, a line break or another control character";
        QTest::newRow("CR") << "a\\rb"
                            << "a tab, a line break or another control character";
        QTest::newRow("ESC") << "a\\033[2Jb"
                             << "a tab, a line break or another control character";
        QTest::newRow("not UTF-8") << "caf\\351"
                                   << "not UTF-8";
        QTest::newRow("not UTF-8, absolute") << "/tmp/caf\\351"
                                             << "not UTF-8";
    }
    void RefusesFoldersTheListCannotHold() {
        QFETCH(QString, folder);
        QFETCH(QString, why);
        // Both snapshots are taken after init() and before the refused add, so a folder made too
        // early or a list rewritten shows up as a difference.
        const QStringList before = Entries();
        const QByteArray list = ReadFileBytes(List().toStdString()).c_str();
        const Run run = Cli({"vehicles", "add", "Golf", "../" + folder});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith("milebook-cli: the data folder cannot be listed: the folder ") &&
                     run.err.contains(why),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(Entries(), before);
        QCOMPARE(QByteArray(ReadFileBytes(List().toStdString()).c_str()), list);
        QCOMPARE(Cli({"vehicles"}).status, 0);
    }

    // A vehicle added from a US driver's log is a US driver's too: gallons, US mpg, dollars and the
    // limits of those units, its tank typed in gallons.
    void NewLogTakesTheUnitsOfTheLogRunOn() {
        QCOMPARE(Cli({"settings", "fuel-unit=us-gallons", "economy=us-mpg", "currency=$"}).status, 0);
        // The refusal must name US gallons, which shows that the limit is worded in the units just
        // set. It also has to leave the name Tacoma free for the next add.
        const Run zero = Cli({"vehicles", "add", "Tacoma", "--tank", "0"});
        QCOMPARE(zero.status, 1);
        QVERIFY2(zero.err.contains("more than 0 US gallons"), qPrintable(zero.err));
        QCOMPARE(Cli({"vehicles", "add", "Tacoma", "--tank", "15"}).status, 0);
        const QString settings = Cli({"-C", "../Milebook-Tacoma", "settings"}).out;
        for (const char* line : {"vehicle=Tacoma", "fuel-unit=us-gallons", "economy=us-mpg", "currency=$",
                                 "tank=15.00", "mpg-high=40.00", "mpg-low=15.00", "cost-high=6.00"}) {
            // The line break added to each expected line pins the end of the value: "tank=15.00"
            // would otherwise match "tank=15.001" too.
            QVERIFY2(settings.contains(QString::fromLatin1(line) + "\n"), qPrintable(settings));
        }
    }

    // stats --all with a log kept in euros beside one in pounds: a total for each, none for both.
    void HouseholdKeepsItsCurrenciesApart() {
        QVERIFY(QDir().mkpath(Home() + "/Milebook-Kangoo"));
        WriteDatabaseFile((Home() + "/Milebook-Kangoo/" + DatabaseFileName).toStdString(),
                          {MakeTrip({.cost = 70}), MakeTrip({.cost = 80})});
        QCOMPARE(Cli({"vehicles", "add", "Kangoo", "../Milebook-Kangoo"}).status, 0);
        // The three octal bytes are the euro sign in UTF-8.
        QCOMPARE(Cli({"-C", "../Milebook-Kangoo", "settings", "currency=\\342\\202\\254"}).status, 0);

        const Run text = Cli({"stats", "--all"});
        QVERIFY2(text.status == 0, qPrintable(text.err));
        // A dot in the pattern does not match a line break, so the symbol and the amount must
        // stand on one line. The euro total is 70 + 80 = 150.
        QVERIFY2(text.out.contains(QRegularExpression("Household \u00a3 .* 60\\.00 .*\n")),
                 qPrintable(text.out));
        QVERIFY2(text.out.contains(QRegularExpression("Household \u20ac .* 150\\.00 .*\n")),
                 qPrintable(text.out));
        // 60 + 150 = 210 would be pounds and euros added together.
        QVERIFY(!text.out.contains("210.00"));

        const QJsonObject json =
            QJsonDocument::fromJson(Cli({"stats", "--all", "--json"}).out.toUtf8()).object();
        QVERIFY(json["household"].toObject()["cost"].isNull());
        const QJsonArray byCurrency = json["byCurrency"].toArray();
        QCOMPARE(byCurrency.size(), 2);
        QCOMPARE(byCurrency[1].toObject()["currency"].toString(), QStringLiteral("\u20ac"));
        QCOMPARE(byCurrency[1].toObject()["cost"].toDouble(), 150.0);
    }

    // A folder already listed, written through a link, with "./" or "..", is refused; a list that holds
    // one folder twice all the same (written by hand) counts it once.
    void OneFolderListedOnce() {
        const QString civic = Home() + "/Milebook-Civic";
        QVERIFY(QFile::link(civic, Home() + "/link"));
        // The fourth spelling climbs to the home, enters the link and climbs out again, which ends
        // at Milebook-Civic. The last is the log the program runs on, listed although init() only
        // added Civic.
        const QStringList same = {Home() + "/link", Home() + "/link/", "../Milebook-Civic/.",
                                  "./../link/../Milebook-Civic", "../Milebook"};
        for (const QString& folder : same) {
            const Run run = Cli({"vehicles", "add", "Golf", folder});
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(" is already the folder of "), qPrintable(run.err));
        }
        QFile file(List());
        QVERIFY(file.open(QIODevice::Append));
        // Written straight to the file because the add command refuses this folder, as the loop
        // above shows. The fields are parted by tabs, and the file must be closed before the next
        // run reads it.
        file.write(("vehicle\tCivic again\t" + Home() + "/link\n").toUtf8());
        file.close();
        const Run stats = Cli({"stats", "--all", "--json"});
        QVERIFY2(stats.status == 0, qPrintable(stats.err));
        QVERIFY2(stats.err.contains("Civic again: the same folder as Civic, counted once"),
                 qPrintable(stats.err));
        // The note about the repeated folder goes to the error stream, so standard output still
        // parses as JSON.
        const QJsonObject json = QJsonDocument::fromJson(stats.out.toUtf8()).object();
        QVERIFY2(!json.isEmpty(), qPrintable(stats.out));
        QVERIFY2(!stats.out.contains("Civic again"), qPrintable(stats.out));
    }

    // --vehicle and the list's names match in any case, accents included.
    void NamesInAnyCase() {
        QCOMPARE(Cli({"vehicles", "add", "\\305\\240koda"}).status, 0); // Škoda
        const Run taken = Cli({"vehicles", "add", "\\305\\241KODA"});   // šKODA
        QCOMPARE(taken.status, 1);
        QVERIFY2(taken.err.contains("already has a vehicle named"), qPrintable(taken.err));
        const Run found = Cli({"--vehicle", "\\305\\241koda", "vehicles"});
        QVERIFY2(!found.err.contains("no vehicle named"), qPrintable(found.err));
        // Only case is ignored: without its caron the name is another one.
        const Run other = Cli({"--vehicle", "skoda", "stats"});
        QVERIFY2(other.err.contains("no vehicle named"), qPrintable(other.err));
        QCOMPARE(Cli({"vehicles", "remove", "\\305\\241KODA"}).status, 0);
        // Looks for the plain letters after the accented one, so a leftover line is found
        // whichever case its first letter has.
        QVERIFY(!QString::fromUtf8(ReadFileBytes(List().toStdString()).c_str()).contains("koda"));
    }
};

// No application object is made, so Cli() waits with the blocking waitForFinished instead of
// signals from an event loop.
QTEST_APPLESS_MAIN(TestVehicles)
#include "test_vehicles.moc"
