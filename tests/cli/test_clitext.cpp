// Outside text and the terminal: a typed note with a control character is refused, a stored one (even
// written by another program) is printed escaped, and an import's messages show the file's texts
// escaped, cut and capped.
#include "store/datasets.h"
#include "support/testsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

// Output stays as bytes, not decoded text, so the checks see exactly what would reach a terminal.
// A status of -1 means no normal exit and matches no status a test expects.
struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// No byte of the output is a control character other than the line feeds between its lines.
bool NoRawControls(const QByteArray& text) {
    // The cast to unsigned matters: where char is signed, a byte such as 0xE2 would be negative
    // and pass for a control below 0x20. C1 controls take two bytes in UTF-8, 0xC2 then 0x80 to
    // 0x9F, hence the look ahead; 0xC2 0xA0, the no-break space, is let through. Tab and carriage
    // return count as controls here.
    for (int i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((b < 0x20 && b != '\n') || b == 0x7F || (b == 0xC2 && next >= 0x80 && next < 0xA0)) {
            return false;
        }
    }
    return true;
}

} // namespace

// All tests share one folder, and nothing resets it between them, so each writes its own log
// before its first run. The runs name no folder and rely on that log lying in their working
// directory.
class TestCliText : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string Db() const { return dir_.path().toStdString() + "/Milebook.dbf"; }

    // The arguments go to the program as a list, with no shell between, so escape bytes and line
    // feeds arrive as given. A program that cannot be started ends in qFatal too, as the wait then
    // fails.
    Run Cli(const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral(MILEBOOK_CLI), args);
        if (!p.waitForFinished(30000)) {
            qFatal("milebook-cli did not finish");
        }
        Run r;
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }

    void WriteOne(const std::string& note = "first") {
        WriteDatabaseFile(Db(), {MakeTrip({.entryDate = PackDate(2024, 3, 1), .note1 = note})});
    }

private slots:
    void TypedNotes_data() {
        QTest::addColumn<QByteArray>("note"); // as typed, UTF-8
        QTest::addColumn<QByteArray>("stored");
        // A row with this column empty expects success and compares the stored bytes; any other
        // row expects a refusal and leaves "stored" unused.
        QTest::addColumn<QByteArray>("shown"); // what the refusal shows of the control; empty: accepted
        // Three controls are typed, but the refusal is expected to name just the first, the
        // escape.
        QTest::newRow("terminal title, bell, clear")
            << QByteArray("\x1b]0;x\x07\x1b[2J") << QByteArray() << QByteArray("\\e");
        QTest::newRow("line feed") << QByteArray("one\ntwo") << QByteArray() << QByteArray("\\n");
        QTest::newRow("carriage return") << QByteArray("one\rtwo") << QByteArray() << QByteArray("\\r");
        QTest::newRow("tab") << QByteArray("a\tb") << QByteArray() << QByteArray("\\t");
        QTest::newRow("unit separator, the last C0")
            << QByteArray("a\x1f") << QByteArray() << QByteArray("\\x1f");
        QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray() << QByteArray("\\x7f");
        QTest::newRow("C1 U+0080") << QByteArray("a\xC2\x80") << QByteArray() << QByteArray("\\u0080");
        // The literal is split because a hex escape takes in every hex digit after it: "\x9B2J"
        // would read 9B2 as one value. The euro row below is split for the same reason.
        QTest::newRow("C1 U+009B (CSI)") << QByteArray("a\xC2\x9B"
                                                       "2J")
                                         << QByteArray() << QByteArray("\\u009b");
        QTest::newRow("C1 U+0081, a byte Windows-1252 leaves unassigned")
            << QByteArray("a\xC2\x81") << QByteArray() << QByteArray("\\u0081");
        // 0x20 and 0x7E are the printable neighbours of the refused 0x1F and 0x7F.
        QTest::newRow("space and tilde, printable") << QByteArray(" ~ ") << QByteArray(" ~ ") << QByteArray();
        QTest::newRow("euro sign, Windows-1252 0x80") << QByteArray("\xE2\x82\xAC"
                                                                    "5")
                                                      << QByteArray("\x80"
                                                                    "5")
                                                      << QByteArray();
        QTest::newRow("e acute and no-break space, after C1")
            << QByteArray("caf\xC3\xA9\xC2\xA0") << QByteArray("caf\xE9\xA0") << QByteArray();
        // Doubling a backslash belongs to printing, so the log must keep the single one typed.
        QTest::newRow("a backslash is printable") << QByteArray("a\\e") << QByteArray("a\\e") << QByteArray();
    }
    void TypedNotes() {
        QFETCH(QByteArray, note);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, shown);
        for (const char* command : {"note", "add"}) {
            WriteOne();
            const std::string before = ReadFileBytes(Db());
            const QString text = QString::fromUtf8(note);
            const Run r = QString(command) == "note" ? Cli({"note", "1", "1", text})
                                                     : Cli({"add", "300", "40", "60", "--note", text});
            const std::string after = ReadFileBytes(Db());
            if (shown.isEmpty()) {
                QCOMPARE(r.status, 0);
                // Slot 0 of the file is the header, so fill-up 1 starts at 1 * RecordSize. "note"
                // changes that one, while "add" appends a second at 2 * RecordSize. The status
                // check above returns on failure, so the copy below never runs on a log that a
                // refused add left one record short.
                const int n = QString(command) == "note" ? 1 : 2;
                TripRecord record;
                std::memcpy(record.Data(), after.data() + n * RecordSize, RecordSize);
                QCOMPARE(QByteArray::fromStdString(record.Note(1)), stored);
                continue;
            }
            QCOMPARE(r.status, 1);
            QVERIFY2(r.err.contains("holds a control character (" + shown + ")"), r.err.constData());
            QVERIFY2(NoRawControls(r.err), r.err.constData());
            QVERIFY(after == before);
        }
    }

    // Raw bytes in a record's note and the log's vehicle name, as another program may write them, never
    // reach the terminal raw: list and show print them escaped, --json escapes them too.
    void StoredTextIsPrintedEscaped() {
        HeaderRecord header = HeaderRecord::Defaults();
        header.SetVehicleName("\x1b]0;car\x07");
        WriteDatabaseFile(
            Db(),
            {MakeTrip({.entryDate = PackDate(2024, 3, 1), .note1 = "\x1b]0;x\x07\x1b[2J\nA\\B\x7F\x9D\x80"})},
            header);
        const Run list = Cli({"list"});
        QCOMPARE(list.status, 0);
        // The stored note holds a line feed of its own; a second one in the output would mean it
        // was printed raw.
        QCOMPARE(list.out.count('\n'), 1); // one line per fill-up
        QVERIFY2(list.out.endsWith("\\e]0;x\\x07\\e[2J\\nA\\\\B\\x7f\\u009d\xE2\x82\xAC\n"),
                 list.out.constData());
        const Run show = Cli({"show", "1"});
        QCOMPARE(show.status, 0);
        QVERIFY2(show.out.startsWith("\\e]0;car\\x07"), show.out.constData());
        const Run settings = Cli({"settings"});
        QVERIFY2(settings.out.startsWith("vehicle=\\e]0;car\\x07\n"), settings.out.constData());
        for (const QStringList& args :
             {QStringList{"list"}, QStringList{"show", "1"}, QStringList{"list", "--json"},
              QStringList{"show", "1", "--json"}, QStringList{"settings", "--json"},
              QStringList{"calc", "300", "40", "60"}, QStringList{"average"}}) {
            Run r = Cli(args);
            // NoRawControls rejects a carriage return, so CRLF line ends are reduced to line feeds
            // first; a lone carriage return still fails.
            QVERIFY2(NoRawControls(r.out.replace("\r\n", "\n")), qPrintable(args.join(' ')));
            QVERIFY2(NoRawControls(r.err), qPrintable(args.join(' ')));
        }
        QVERIFY(Cli({"list", "--json"}).out.contains("\\u001b]0;x\\u0007\\u001b[2J\\nA\\\\B\\u007f\\u009d"));
    }

    // A vehicle name typed for the log's header is checked as a note is.
    void TypedVehicleName() {
        WriteOne();
        const std::string before = ReadFileBytes(Db());
        const Run r = Cli({"settings", "vehicle=\x1b[2JCar"});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("vehicle '\\e[2JCar' holds a control character (\\e)"), r.err.constData());
        QVERIFY(ReadFileBytes(Db()) == before);
        // Characters outside ASCII are no controls: this name must be accepted and read back
        // unchanged as UTF-8.
        QCOMPARE(Cli({"settings", "vehicle=Caf\xC3\xA9 \xE2\x82\xAC"}).status, 0);
        QVERIFY(Cli({"settings"}).out.startsWith("vehicle=Caf\xC3\xA9 \xE2\x82\xAC\n"));
    }

    // The import's messages go to a terminal: the file's texts escaped, fields cut to 60 characters,
    // the errors capped.
    void ImportMessagesAreSafe() {
        WriteDatabaseFile(Db(), {});
        std::string csv = "Date,Miles,Litres,Cost,Note\n2024-06-01,300,40,60,\"\x1b]0;x\x07\n2nd\"\n";
        // Thirty rows whose distance is nothing but escape bytes: 100 in the first, to force the
        // cut, and 3 in the others.
        for (int i = 0; i < 30; ++i) {
            csv += "2024-06-02," + std::string(i == 0 ? 100 : 3, '\x1b') + ",40,60,\n";
        }
        WriteFileBytes(dir_.path().toStdString() + "/in.csv", csv);
        const Run r = Cli({"import", "in.csv", "--dry-run"});
        QCOMPARE(r.status, 1);
        QVERIFY2(NoRawControls(r.out), r.out.constData());
        // The cut counts escaped characters and never splits an escape: 28 pairs of "\e" make 56,
        // and "..." brings it to 59, where a 29th pair would give 61, over the 60.
        QVERIFY2(r.out.contains("line 4: the distance '" + QByteArray("\\e").repeated(28) +
                                "...' is not a number\n"),
                 r.out.constData());
        // Of the 30 errors 20 are printed, and the closing line accounts for the other 10.
        QCOMPARE(r.out.count("is not a number\n"), 20);
        QVERIFY(r.out.contains("... and 10 more rows with errors\n"));
        // The three controls are the escape, the bell and the line feed; the first two become "?",
        // the line feed a space.
        QVERIFY2(
            r.out.contains("line 2: the note '\\e]0;x\\x07\\n2nd' holds 3 control characters; it is stored "
                           "as '?]0;x? 2nd'\n"),
            r.out.constData());
    }
};

// No application object is needed, since Cli blocks in waitForFinished rather than relying on an
// event loop.
QTEST_APPLESS_MAIN(TestCliText)
#include "test_clitext.moc"
