#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program as a whole process.
class TestApp : public QObject {
    Q_OBJECT

    QProcessEnvironment BaseEnvironment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "MILEBOOK_QUIT_WHEN_SHOWN"}) {
            env.remove(name);
        }
        return env;
    }

    // Starts the program offscreen in `workingDir` with `args`, to quit as soon as its main window shows;
    // false when it did not end in time (a prompt for a missing database would never end).
    bool RunUntilShown(QProcess& app, const QString& workingDir, const QStringList& args = {}) {
        QProcessEnvironment env = BaseEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MILEBOOK_QUIT_WHEN_SHOWN", "1");
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(workingDir);
        app.start(MILEBOOK_PROGRAM, args);
        return app.waitForFinished(20000);
    }

private slots:
    void WithoutADisplayItSaysSoAndStops() {
        QTemporaryDir dir;
        QProcess app;
        app.setProcessEnvironment(BaseEnvironment());
        app.setWorkingDirectory(dir.path());
        app.start(MILEBOOK_PROGRAM);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        const QStringList lines =
            QString::fromUtf8(app.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains("no display"));
        QVERIFY(app.readAllStandardOutput().isEmpty());
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Started in a data folder with a database, it shows the main window; the quick-quit used by the
    // start-up benchmark leaves the file untouched.
    void StartsInTheWorkingFolder() {
        QTemporaryDir dir;
        const std::string db = dir.filePath("Milebook.dbf").toStdString();
        WriteDatabaseFile(db, {MakeTrip({})});
        const std::string before = ReadFileBytes(db);
        QProcess app;
        QVERIFY(RunUntilShown(app, dir.path()));
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(ReadFileBytes(db), before);
    }

    // The options work without a display and touch nothing; faults in them end with a status, not a window.
    void CommandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // the start of standard output
        QTest::addColumn<QString>("err"); // a part of standard error
        const QString usage = "usage: milebook [--last-vehicle] [DIR]\n";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
        QTest::newRow("-h after a folder") << QStringList{"somewhere", "-h"} << 0 << usage << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "milebook " MILEBOOK_VERSION "\n"
                                   << "";
        QTest::newRow("unknown option") << QStringList{"--colour"} << 2 << ""
                                        << "unknown option --colour";
        QTest::newRow("after --, a folder") << QStringList{"--", "--help"} << 1 << ""
                                            << "the data folder --help does not exist";
        QTest::newRow("two folders") << QStringList{"a", "b"} << 2 << ""
                                     << "only one data folder";
        QTest::newRow("empty folder name") << QStringList{""} << 2 << ""
                                           << "name is empty";
        QTest::newRow("a file as folder") << QStringList{"file"} << 1 << ""
                                          << "milebook: the data folder file is not a folder\n";
        QTest::newRow("below a file") << QStringList{"file/sub"} << 1 << ""
                                      << "the data folder file/sub cannot be used: Not a directory";
        // Never made behind the user's back, and never offered as a folder without a database.
        QTest::newRow("no such folder") << QStringList{"nosuch"} << 1 << ""
                                        << "milebook: the data folder nosuch does not exist\n";
    }
    void CommandLine() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        WriteFileBytes(dir.filePath("file").toStdString(), "x");
        QProcess app;
        app.setProcessEnvironment(BaseEnvironment());
        app.setWorkingDirectory(dir.path());
        app.start(MILEBOOK_PROGRAM, args);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), status);
        const QString stdoutText = QString::fromUtf8(app.readAllStandardOutput());
        const QString stderrText = QString::fromUtf8(app.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdoutText.isEmpty() : stdoutText.startsWith(out), qPrintable(stdoutText));
        QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"file"});
    }

    // A folder named on the command line is the data folder, whatever the working directory.
    void StartsInTheNamedFolder() {
        QTemporaryDir data, elsewhere;
        const std::string db = data.filePath("Milebook.dbf").toStdString();
        WriteDatabaseFile(db, {MakeTrip({})});
        const std::string before = ReadFileBytes(db);
        QProcess app;
        // Relative to the working directory, as a shell would give it.
        QVERIFY(RunUntilShown(app, elsewhere.path(),
                              {QDir(elsewhere.path()).relativeFilePath(data.path()) + "/"}));
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(ReadFileBytes(db), before);
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }

    void HelpPageSitsBesideTheProgram() {
        QVERIFY(QFileInfo::exists(QFileInfo(MILEBOOK_PROGRAM).absolutePath() + "/Tankguide.html"));
    }
};

QTEST_APPLESS_MAIN(TestApp)
#include "test_app.moc"
