// The texts of an imported file: which encoding it is read in, how a note the log cannot hold is
// stored, and how the summary shows the file's fields and caps its errors.
#include "import/importcore.h"
#include "store/cp1252.h"

#include <QTest>

namespace {

constexpr const char* Header = "Date,Miles,Litres,Cost,Note\n";

// Builds a June 2024 row, with the day padded to two digits: day 9 gives 2024-06-09. The note goes
// in as it is, so a note with a comma or a line break must bring its own quotes.
std::string Row(int day, std::string_view note) {
    return "2024-06-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ",300,40,60," +
           std::string(note) + "\n";
}

// Matches a whole line, not a part of one. The newline put before the text lets its first line
// match too; the last line matches only if the text ends in a newline.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

int CountLines(const std::string& text, std::string_view start) {
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        // Near the end of the text compare() takes only the characters that are left, so a line
        // shorter than the start is unequal and nothing is read past the end.
        n += text.compare(at, start.size(), start) == 0;
        // Without a further newline the position jumps to the end of the text, which stops the
        // loop. After a final newline it is there already, so no empty last line is counted.
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return n;
}

} // namespace

// Qt Test runs each test that has a _data function once per row of its table, and QFETCH picks up
// the columns by name. The files are built in memory and go straight to PlanImport, so no folder
// or database is needed.
class TestImportText : public QObject {
    Q_OBJECT
private slots:
    // A note is never a reason to refuse a row: what the log cannot hold is replaced, and said with the
    // line.
    void NotesTheLogCannotHold_data() {
        QTest::addColumn<QByteArray>("note"); // as the file writes it, after a UTF-8 row "Café"
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("warning"); // empty: none
        QTest::newRow("an emoji") << QByteArray("Shell \xF0\x9F\x98\x80") << QByteArray("Shell ?")
                                  << QByteArray("line 3: the note 'Shell \xF0\x9F\x98\x80' holds a character "
                                                "Milebook.dbf cannot store; it is stored as 'Shell ?'");
        // Each of these characters is two bytes in UTF-8 but becomes one question mark, so four
        // bytes are stored as two. The backslash in the expected text stops a compiler from taking
        // two question marks and a quote for a trigraph.
        QTest::newRow("two characters outside Windows-1252")
            << QByteArray("\xC4\x81\xC4\x81") << QByteArray("??")
            << QByteArray(
                   "line 3: the note '\xC4\x81\xC4\x81' holds 2 characters Milebook.dbf cannot store; it is "
                   "stored as '?\?'");
        QTest::newRow("terminal title and bell")
            << QByteArray("\x1b]0;x\x07") << QByteArray("?]0;x?")
            << QByteArray(
                   "line 3: the note '\\e]0;x\\x07' holds 2 control characters; it is stored as '?]0;x?'");
        // The two kinds are counted apart, and the warning names the character that cannot be
        // stored first, though the control character comes first in the note.
        QTest::newRow("a C1 control and an emoji")
            << QByteArray("\xC2\x9B\xF0\x9F\x98\x80") << QByteArray("??")
            << QByteArray(
                   "line 3: the note '\\u009b\xF0\x9F\x98\x80' holds a character Milebook.dbf cannot store "
                   "and a control character; it is stored as '?\?'");
        // CR and LF count as two control characters but are stored as one space. The quotes keep
        // both halves in one row, which is reported by the line it starts on.
        QTest::newRow("a note over two lines")
            << QByteArray("\"Full\r\nShell\"") << QByteArray("Full Shell")
            << QByteArray(
                   "line 3: the note 'Full\\r\\nShell' holds 2 control characters; it is stored as 'Full "
                   "Shell'");
        QTest::newRow("euro sign and e acute fit")
            << QByteArray("\xE2\x82\xAC 5 caf\xC3\xA9") << QByteArray("\x80 5 caf\xE9") << QByteArray();
    }
    void NotesTheLogCannotHold() {
        QFETCH(QByteArray, note);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, warning);
        // The row before makes the file hold a good UTF-8 character whatever the note is, and the
        // row after shows that reading goes on past the note.
        const std::string file = Header + Row(1, "Caf\xC3\xA9") + Row(2, note.toStdString()) + Row(9, "end");
        const ImportPlan plan = PlanImport(file, {});
        QVERIFY2(!plan.Refused(), ImportSummary(plan).c_str());
        QCOMPARE(plan.rows.size(), size_t(3));
        QCOMPARE(QByteArray::fromStdString(plan.rows[1].Note(1)), stored);
        QCOMPARE(plan.rows[0].Note(1), std::string("Caf\xE9"));
        if (warning.isEmpty()) {
            QVERIFY(plan.warnings.empty());
        } else {
            QCOMPARE(plan.warnings, std::vector<std::string>{warning.toStdString()});
            QVERIFY(HasLine(ImportSummary(plan), warning.toStdString()));
        }
    }

    // A file is read as UTF-8 when it is, also with a few stray bytes among its UTF-8 characters; only a
    // file that is not UTF-8 is read as Windows-1252, and the summary says which.
    void Encoding_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("encoding");
        // The stored bytes show which reading was used: C3 A9 becomes the single byte E9 in a
        // UTF-8 file, but stays two bytes in a Windows-1252 one.
        QTest::addColumn<QByteArray>("firstNote"); // stored, Windows-1252
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("UTF-8") << QByteArray(Header) + Row(1, "Caf\xC3\xA9 M\xC3\xBCller").c_str() << "UTF-8"
                               << QByteArray("Caf\xE9 M\xFCller") << QStringList();
        // The literal is split after \xDF because the e that follows is a hex digit and would be
        // taken into the escape.
        QTest::newRow("UTF-8 with one stray byte")
            << QByteArray(Header) + Row(1, "Caf\xC3\xA9 M\xC3\xBCller").c_str() +
                   Row(2, "Stra\xDF"
                          "e")
                       .c_str()
            << "UTF-8" << QByteArray("Caf\xE9 M\xFCller")
            << QStringList{"line 3: the byte 0xDF is not UTF-8; it is read as '?'"};
        // Two UTF-8 characters for each stray byte is the least that is read as UTF-8.
        QTest::newRow("one UTF-8 character, one stray byte: Windows-1252")
            << QByteArray(Header) + Row(1, "\xC3\xA9").c_str() + Row(2, "\xFC").c_str() << "Windows-1252"
            << QByteArray("\xC3\xA9") << QStringList();
        QTest::newRow("a stray byte on a line after CR LF and a quoted line break")
            << QByteArray(
                   "Date,Miles,Litres,Cost,Note\r\n2024-06-01,300,40,60,\"a\r\nb \xC3\xA9\xC3\xA9\"\r\n"
                   "2024-06-02,300,40,60,x\xE9y\r\n")
            << "UTF-8" << QByteArray("a b \xE9\xE9")
            << QStringList{
                   "line 4: the byte 0xE9 is not UTF-8; it is read as '?'",
                   "line 2: the note 'a\\r\\nb \xC3\xA9\xC3\xA9' holds 2 control characters; it is stored "
                   "as 'a b \xC3\xA9\xC3\xA9'"};
        // 0x93 and 0x94 are curly quotes in Windows-1252, not the CSV quote, so they stay in the
        // note and raise no warning.
        QTest::newRow("Windows-1252")
            << QByteArray(Header) + Row(1, "Caf\xE9 M\xFCller \x80 5").c_str() +
                   Row(2, "\x93quoted\x94").c_str()
            << "Windows-1252" << QByteArray("Caf\xE9 M\xFCller \x80 5") << QStringList();
        QTest::newRow("Windows-1252 with an unassigned byte, a C1 control")
            << QByteArray(Header) + Row(1, "Caf\xE9\x9D").c_str() << "Windows-1252" << QByteArray("Caf\xE9?")
            << QStringList{"line 2: the note 'Caf\xC3\xA9\\u009d' holds a control character; it is stored as "
                           "'Caf\xC3\xA9?'"};
    }
    void Encoding() {
        QFETCH(QByteArray, file);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, firstNote);
        QFETCH(QStringList, warnings);
        const ImportPlan plan = PlanImport(file.toStdString(), {});
        const std::string summary = ImportSummary(plan);
        QVERIFY2(!plan.Refused(), summary.c_str());
        QCOMPARE(QString::fromStdString(plan.encoding), encoding);
        QVERIFY2(HasLine(summary, "Encoding: " + encoding.toStdString()), summary.c_str());
        QCOMPARE(QByteArray::fromStdString(plan.rows[0].Note(1)), firstNote);
        QStringList got;
        for (const std::string& w : plan.warnings) {
            got << QString::fromStdString(w);
        }
        QCOMPARE(got, warnings);
    }

    void ManyStrayBytesAreCounted() {
        std::string file = Header + Row(1, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
        file += Row(2, std::string(25, '\xFF') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" +
                           std::string(38, 'x'));
        // These rows tip the file to UTF-8. The first two hold 12 two-byte characters against 25
        // stray bytes, too few; six rows of 8 bring them to 60, above the 50 needed.
        for (int i = 0; i < 6; ++i) {
            file += Row(3 + i, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
        }
        const ImportPlan plan = PlanImport(file, {});
        QCOMPARE(plan.encoding, std::string("UTF-8"));
        QCOMPARE(plan.warnings.size(), size_t(22)); // 20 bytes named, the count of the rest, the note
        QCOMPARE(plan.warnings[19], std::string("line 3: the byte 0xFF is not UTF-8; it is read as '?'"));
        QCOMPARE(plan.warnings[20], std::string("bytes not UTF-8 beyond these: 5, each read as '?'"));
    }

    // A file of bad rows gives the first 20 errors and a count of the rest, on both sides of 20.
    void ErrorsAreCapped_data() {
        QTest::addColumn<int>("bad");
        // -1 leaves the summary at its usual cap of 20.
        QTest::addColumn<int>("maxProblems");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("more"); // empty: no such line
        QTest::newRow("1") << 1 << -1 << 1 << QString();
        QTest::newRow("20") << 20 << -1 << 20 << QString();
        QTest::newRow("21") << 21 << -1 << 20 << "... and 1 more row with errors";
        QTest::newRow("5000") << 5000 << -1 << 20 << "... and 4980 more rows with errors";
        QTest::newRow("the window's 10") << 21 << 10 << 10 << "... and 11 more rows with errors";
    }
    void ErrorsAreCapped() {
        QFETCH(int, bad);
        QFETCH(int, maxProblems);
        QFETCH(int, shown);
        QFETCH(QString, more);
        std::string file = Header + Row(1, "");
        for (int i = 0; i < bad; ++i) {
            file += "2024-06-02,x" + std::to_string(i) + ",40,60,\n";
        }
        const ImportPlan plan = PlanImport(file, {});
        // The plan keeps every row error, 5000 in the largest case; only the summary is capped.
        QCOMPARE(plan.rowErrors.size(), size_t(bad));
        const std::string summary = ImportSummary(plan, maxProblems);
        QCOMPARE(CountLines(summary, "line "), shown);
        QVERIFY(HasLine(summary, "line 3: the distance 'x0' is not a number"));
        QCOMPARE(CountLines(summary, "... and "), more.isEmpty() ? 0 : 1);
        if (!more.isEmpty()) {
            QVERIFY2(HasLine(summary, more.toStdString()), summary.c_str());
            QVERIFY(summary.ends_with(more.toStdString() + "\n"));
        }
    }

    // A field is shown at most 60 characters long, however long it is.
    void LongFieldsAreCut_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("shown");
        QTest::newRow("60") << 60 << QString(60, 'z');
        // The dots count towards the 60: 57 characters and three dots.
        QTest::newRow("61") << 61 << QString(57, 'z') + "...";
        QTest::newRow("10 MB") << 10 * 1024 * 1024 << QString(57, 'z') + "...";
    }
    void LongFieldsAreCut() {
        QFETCH(int, size);
        QFETCH(QString, shown);
        const std::string file =
            Header + Row(1, "") + "2024-06-02," + std::string(size_t(size), 'z') + ",40,60,\n";
        const std::string summary = ImportSummary(PlanImport(file, {}));
        // The failure message is cut too, so that a field shown whole would not print 10 MB.
        QVERIFY2(HasLine(summary, "line 3: the distance '" + shown.toStdString() + "' is not a number"),
                 summary.substr(0, 2000).c_str());
        QVERIFY(summary.size() < 1000);
    }
};

// Runs the tests without making a QCoreApplication. The moc file is included below because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_APPLESS_MAIN(TestImportText)
#include "test_importtext.moc"
