/*
 * Runs the real milebook-cli.bash in a bash process for each row of a table and compares what it
 * leaves in COMPREPLY with the expected offers, their order included. initTestCase writes a small
 * vehicle list under config_, and Complete points XDG_CONFIG_HOME at that same folder, so the list
 * has to be there before the first row runs; Qt Test calls initTestCase first. The rows give
 * bash's words by hand, because no interactive shell is there to split the line.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The Tab completion of vehicle names, run in bash as bash runs it: the words of the line as bash splits
// them (at ':' and '=' too, an opening quote kept), the line and the cursor, then what it offers.
class TestCompletion : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

    // What _milebook_cli offers at the end of `line`, given the words bash makes of it.
    QStringList Complete(const QString& line, const QStringList& words) const {
        // The words become the inside of a bash array, each in single quotes so that backslashes,
        // $ and double quotes reach the completion unchanged. A single quote in a word is written
        // as '\'' (close, escaped quote, reopen). An empty last word becomes '' and still counts
        // as an element, which the cursor index relies on.
        QString array;
        for (QString word : words) {
            word.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
            array += " '" + word + "'";
        }
        QString quotedLine = line;
        quotedLine.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
        // Exit code 3 tells that sourcing the file did not register the function for milebook-cli.
        // COMP_CWORD counts from 0 with the program name first, so three words give 2, the last
        // one; COMP_POINT puts the cursor at the end of the line.
        const QString script =
            QStringLiteral("source '" MILEBOOK_PACKAGING_DIR "/milebook-cli.bash'\n"
                           "complete -p milebook-cli | grep -q -- '-F _milebook_cli' || exit 3\n"
                           "COMP_WORDS=(%1); COMP_CWORD=%2; COMP_LINE='%3'; COMP_POINT=${#COMP_LINE}\n"
                           "_milebook_cli milebook-cli; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
                .arg(array)
                .arg(words.size() - 1)
                .arg(quotedLine);
        QProcess bash;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        // In a UTF-8 locale bash handles Š as one character rather than two bytes, which changing
        // its case depends on, whatever locale the test was started in.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        bash.setProcessEnvironment(env);
        bash.start(QStringLiteral("bash"), {QStringLiteral("--norc"), QStringLiteral("-c"), script});
        // A timeout, a bash that does not start and a failing script all give a text that no row
        // expects. An empty list would not do, since some rows expect exactly that.
        if (!bash.waitForFinished(10000) || bash.exitCode() != 0) {
            return {QStringLiteral("bash failed")};
        }
        // With an empty COMPREPLY printf still prints one blank line; skipping empty parts turns
        // it into an empty list.
        return QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        QVERIFY(QDir().mkpath(config_.filePath(QStringLiteral("milebook"))));
        QFile list(config_.filePath(QStringLiteral("milebook/garage")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Fields are parted by tabs. The names hold what needs care in a shell: blanks, a letter
        // outside ASCII, ':' and '=', both kinds of quote and $. The escape \xa0 ends before the
        // k, which is no hex digit. Golf also stands in the "last" line, yet is expected once.
        list.write("# vehicles\n"
                   "vehicle\tMazda 3\t/a\n"
                   "vehicle\tMazda 6\t/b\n"
                   "vehicle\t\xc5\xa0koda Octavia\t/c\n"
                   "vehicle\tA:B c\t/d\n"
                   "vehicle\tx=y\t/e\n"
                   "vehicle\tBob's \"car\" $1\t/f\n"
                   "vehicle\tGolf\t/g\n"
                   "last\tGolf\n");
    }

    // Each row: the line typed, bash's words of it, and what is offered, each to go in place of the part
    // of the last word bash replaces (after a ':' or '=', or after an open quote, which bash closes).
    void CompletesVehicleNames_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("offered");
        const QString v = QStringLiteral("--vehicle");
        const QString cli = QStringLiteral("milebook-cli");
        // Outside quotes the blanks, quotes and $ of a name are offered with backslashes, but ':'
        // and '=' without. The names come in the order of the file.
        QTest::newRow("all") << "milebook-cli --vehicle " << QStringList{cli, v, ""}
                             << QStringList{"Mazda\\ 3", "Mazda\\ 6", QString::fromUtf8("Škoda\\ Octavia"),
                                            "A:B\\ c",   "x=y",       "Bob\\'s\\ \\\"car\\\"\\ \\$1",
                                            "Golf"};
        QTest::newRow("lower-case prefix")
            << "milebook-cli --vehicle go" << QStringList{cli, v, "go"} << QStringList{"Golf"};
        QTest::newRow("accented lower-case prefix") << QString::fromUtf8("milebook-cli --vehicle ško")
                                                    << QStringList{cli, v, QString::fromUtf8("ško")}
                                                    << QStringList{QString::fromUtf8("Škoda\\ Octavia")};
        QTest::newRow("no such name")
            << "milebook-cli --vehicle Zz" << QStringList{cli, v, "Zz"} << QStringList{};
        QTest::newRow("after an escaped space")
            << "milebook-cli --vehicle Mazda\\ " << QStringList{cli, v, "Mazda\\ "}
            << QStringList{"Mazda\\ 3", "Mazda\\ 6"};
        QTest::newRow("after a double quote")
            << "milebook-cli --vehicle \"maz" << QStringList{cli, v, "\"maz"}
            << QStringList{"Mazda 3", "Mazda 6"};
        QTest::newRow("after a single quote")
            << "milebook-cli --vehicle 'mazda 6" << QStringList{cli, v, "'mazda 6"} << QStringList{"Mazda 6"};
        // Inside double quotes only the " and $ of this name get a backslash; its blanks and
        // apostrophe stay as they are.
        QTest::newRow("double quote, quotes and $ in the name")
            << "milebook-cli --vehicle \"bob" << QStringList{cli, v, "\"bob"}
            << QStringList{"Bob's \\\"car\\\" \\$1"};
        // Nothing can be escaped inside single quotes, so the apostrophe has to close, escape and
        // reopen them.
        QTest::newRow("single quote, a quote in the name")
            << "milebook-cli --vehicle 'bob" << QStringList{cli, v, "'bob"}
            << QStringList{"Bob'\\''s \"car\" $1"};
        // Bash replaces just the empty word after the colon, so the offer is the rest of "A:B c"
        // without "A:".
        QTest::newRow("after a colon")
            << "milebook-cli --vehicle a:" << QStringList{cli, v, "a", ":", ""} << QStringList{"B\\ c"};
        QTest::newRow("within the part after a colon")
            << "milebook-cli --vehicle A:B" << QStringList{cli, v, "A", ":", "B"} << QStringList{"B\\ c"};
        // A quote, or the backslash of the next row, keeps the colon inside one word. Bash then
        // replaces that whole word, so the offer has to be the whole name.
        QTest::newRow("colon in quotes")
            << "milebook-cli --vehicle \"A:" << QStringList{cli, v, "\"A:"} << QStringList{"A:B c"};
        QTest::newRow("escaped colon")
            << "milebook-cli --vehicle A\\:" << QStringList{cli, v, "A\\:"} << QStringList{"A:B\\ c"};
        QTest::newRow("after an equals sign")
            << "milebook-cli --vehicle x=" << QStringList{cli, v, "x", "=", ""} << QStringList{"y"};
        QTest::newRow("vehicles remove")
            << "milebook-cli vehicles remove \"ma" << QStringList{cli, "vehicles", "remove", "\"ma"}
            << QStringList{"Mazda 3", "Mazda 6"};
        // The name takes up three words here, and "st" after them must still be seen as the
        // command.
        QTest::newRow("command after a name with a colon")
            << "milebook-cli --vehicle A:B\\ c st" << QStringList{cli, v, "A", ":", "B\\ c", "st"}
            << QStringList{"stats"};
        QTest::newRow("import --vehicle")
            << "milebook-cli import f.csv --vehicle 'G" << QStringList{cli, "import", "f.csv", v, "'G"}
            << QStringList{"Golf"};
        QTest::newRow("help as a command")
            << "milebook-cli he" << QStringList{cli, "he"} << QStringList{"held", "help"};
        QTest::newRow("help COMMAND")
            << "milebook-cli help re" << QStringList{cli, "help", "re"} << QStringList{"restore", "rebuild"};
        QTest::newRow("nothing after help COMMAND")
            << "milebook-cli help restore " << QStringList{cli, "help", "restore", ""} << QStringList{};
    }
    void CompletesVehicleNames() {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QFETCH(QStringList, offered);
        QCOMPARE(Complete(line, words), offered);
    }
};

// No application object is made: waitForFinished waits for bash without an event loop.
QTEST_APPLESS_MAIN(TestCompletion)
#include "test_completion.moc"
