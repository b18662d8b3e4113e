/*
 * Runs the built command-line program in a new process for each table row, inside a temporary
 * folder holding a database made from PeriodTrips. A row gives the arguments, the exit status and
 * how each output stream must begin. Rows with --json also have their output parsed and some
 * values checked.
 */
#include "average/periodtrips.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// milebook-cli stats as a user runs it: the range rules of average, the text and the JSON.
class TestStatsCommand : public QObject {
    Q_OBJECT
private slots:
    void Runs_data();
    void Runs();
};

void TestStatsCommand::Runs_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("whole file") << QStringList{} << 0 << GoldenText("trends/stats_period.txt").c_str() << "";
    // Dates are typed day, month, two-digit year: 010424 comes back as 01 April 2024.
    QTest::newRow("typed range")
        << QStringList{"--from", "010124", "--to", "010424"} << 0
        << "Range:               01 January 2024 to 01 April 2024\nFill-ups:            2\n"
        << "";
    QTest::newRow("json") << QStringList{"--to", "311223", "--json"} << 0 << "{"
                          << "";
    QTest::newRow("nothing in range") << QStringList{"--from", "010125"} << 1 << ""
                                      << "milebook-cli: No records found within date range.\n";
    // 2023 is not a leap year, so 29 February does not exist.
    QTest::newRow("bad date") << QStringList{"--from", "290223"} << 1 << ""
                              << "milebook-cli: --from 290223";
    // A misused command line exits with 2, whereas a bad date or an empty range exits with 1.
    QTest::newRow("stray word") << QStringList{"march"} << 2 << ""
                                << "milebook-cli: stats: unexpected argument march";
}

void TestStatsCommand::Runs() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir dir;
    WriteDatabaseFile(dir.filePath("Milebook.dbf").toStdString(), PeriodTrips());
    QProcess p;
    // No argument names the database, so the program has to start in its folder.
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(MILEBOOK_CLI), QStringList{"stats"} + args);
    QVERIFY(p.waitForFinished(30000));
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), status);
    // Every string starts with an empty one, so a stream expected to be silent needs its own test.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
    if (args.contains("--json")) {
        const QJsonObject json = QJsonDocument::fromJson(stdOut.toUtf8()).object();
        // The row gives no --from, so this date is filled in by the program.
        QCOMPARE(json.value("from").toString(), QStringLiteral("2023-12-01"));
        QCOMPARE(json.value("fillUps").toInt(), 1);
        QCOMPARE(json.value("milesPerGallon").toObject().value("best").toObject().value("record").toInt(), 5);
    }
}

QTEST_APPLESS_MAIN(TestStatsCommand)
#include "test_statscommand.moc"
