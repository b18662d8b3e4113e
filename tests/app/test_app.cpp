#include "support/testsupport.h"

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
        QProcessEnvironment env = BaseEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MILEBOOK_QUIT_WHEN_SHOWN", "1");
        app.setProcessEnvironment(env);
        app.setWorkingDirectory(dir.path());
        app.start(MILEBOOK_PROGRAM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(ReadFileBytes(db), before);
    }

    void HelpPageSitsBesideTheProgram() {
        QVERIFY(QFileInfo::exists(QFileInfo(MILEBOOK_PROGRAM).absolutePath() + "/Tankguide.html"));
    }
};

QTEST_APPLESS_MAIN(TestApp)
#include "test_app.moc"
