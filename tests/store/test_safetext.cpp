/*
 * Runs text from outside through both of its routes: out to a screen or terminal with its control
 * characters escaped, and into a log's one-byte storage with replacements counted. A slot whose
 * name ends in _data fills a table, and Qt Test then calls the slot without that ending once for
 * each row. The expected bytes are written out by hand, so a change to the escaping or the storing
 * shows up as a failed row. The slots share no state and may run in any order.
 */
#include "store/safetext.h"

#include <QTest>

namespace {

// The view borrows the array's bytes, so the array must outlive it. The length comes from size(),
// not from a search for a NUL, so the row that starts with a zero byte arrives whole.
std::string_view View(const QByteArray& a) {
    return {a.constData(), static_cast<size_t>(a.size())};
}

} // namespace

// The one rule for outside text: what is a control character, how it is printed, how an import stores it.
class TestSafeText : public QObject {
    Q_OBJECT
private slots:
    void Escaped_data() {
        QTest::addColumn<QByteArray>("text"); // UTF-8
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain") << QByteArray("Full tank") << QByteArray("Full tank");
        QTest::newRow("printable high characters stay")
            << QByteArray("\xE2\x82\xAC caf\xC3\xA9 \xF0\x9F\x98\x80")
            << QByteArray("\xE2\x82\xAC caf\xC3\xA9 \xF0\x9F\x98\x80");
        QTest::newRow("terminal title and clear")
            << QByteArray("\x1b]0;x\x07\x1b[2J") << QByteArray("\\e]0;x\\x07\\e[2J");
        QTest::newRow("line ends and tab") << QByteArray("a\r\nb\tc") << QByteArray("a\\r\\nb\\tc");
        // The explicit length 3 is needed: built from the bare literal, the array would end at the
        // leading NUL and hold nothing.
        QTest::newRow("NUL, unit separator, DEL")
            << QByteArray("\x00\x1f\x7f", 3) << QByteArray("\\x00\\x1f\\x7f");
        QTest::newRow("space, the first printable") << QByteArray(" ~") << QByteArray(" ~");
        QTest::newRow("C1: U+0080 and U+009F")
            << QByteArray("\xC2\x80\xC2\x9F") << QByteArray("\\u0080\\u009f");
        QTest::newRow("U+00A0, the first after C1") << QByteArray("\xC2\xA0") << QByteArray("\xC2\xA0");
        QTest::newRow("a backslash is doubled") << QByteArray("a\\e") << QByteArray("a\\\\e");
        QTest::newRow("a byte that is not UTF-8") << QByteArray("M\xFCller") << QByteArray("M\\xfcller");
    }
    void Escaped() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(EscapedText(View(text))), shown);
        // The guard before a terminal escapes the same controls, keeps line feeds when asked, and leaves
        // backslashes (already escaped by the pieces).
        const QByteArray guarded = QByteArray::fromStdString(ControlsShown(View(text)));
        // replace() changes shown itself, so this comparison has to come after the one against
        // EscapedText. Only the backslash row is affected: its doubled backslash becomes single
        // again.
        QCOMPARE(guarded, shown.replace("\\\\", "\\"));
    }

    void StoredText() {
        // Windows-1252 0x80 is the euro sign, printable; 0x81 is unassigned and stands for a C1 control.
        QCOMPARE(EscapedStored("\x80\x81\x1b\xE9"), std::string("\xE2\x82\xAC\\u0081\\e\xC3\xA9"));
    }

    void Guard() {
        // With true the line feeds pass through, but the ESC beside them is still escaped. Without
        // the argument, as below, a line feed is printed as an escape too.
        QCOMPARE(ControlsShown("one\x1b\ntwo\n", true), std::string("one\\e\ntwo\n"));
        QCOMPARE(ControlsShown("one\ntwo"), std::string("one\\ntwo"));
    }

    void Cut_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shown");
        const QByteArray sixty(60, 'x');
        QTest::newRow("60 characters: whole") << sixty << sixty;
        // The limit of 60 includes the ellipsis: 57 characters and three points. At exactly 60
        // nothing is cut.
        QTest::newRow("61 characters: cut") << sixty + "y" << QByteArray(57, 'x') + "...";
        QTest::newRow("10 MB") << QByteArray(10 * 1024 * 1024, 'z') << QByteArray(57, 'z') + "...";
        // 56 characters, then an escape of two that would pass the 57 before the ellipsis.
        QTest::newRow("an escape is not split")
            << QByteArray(56, 'x') + "\x1b" + QByteArray(10, 'x') << QByteArray(56, 'x') + "...";
        // The limit counts characters, not bytes: 56 x and one two-byte character make 57 shown
        // characters in 58 bytes.
        QTest::newRow("a character is not split")
            << QByteArray(56, 'x') + "\xC3\xA9\xC3\xA9" + QByteArray(10, 'x')
            << QByteArray(56, 'x') + "\xC3\xA9...";
        // Each ESC takes two places, so 31 of them need 62 and must be cut. 28 fill 56 places; a
        // 29th would reach 58, past the 57 left before the ellipsis.
        QTest::newRow("escapes count as shown")
            << QByteArray(31, '\x1b') << QByteArray("\\e").repeated(28) + "...";
    }
    void Cut() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(EscapedCut(View(text), 60)), shown);
    }

    // The result is the escaped form of the first control alone, or an empty string when there is
    // none. The euro sign contains the byte 0x82, which must not be taken for a C1 control.
    void First() {
        QCOMPARE(FirstControl("a\xE2\x82\xAC\x1b[2J\n"), std::string("\\e"));
        QCOMPARE(FirstControl("tab\there"), std::string("\\t"));
        QCOMPARE(FirstControl("c1 \xC2\x9B"), std::string("\\u009b"));
        QCOMPARE(FirstControl("caf\xC3\xA9 \xE2\x82\xAC"), std::string());
    }

    void Store_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("unstorable");
        QTest::addColumn<int>("controls");
        QTest::newRow("UTF-8 that fits")
            << QByteArray("Caf\xC3\xA9 \xE2\x82\xAC") << true << QByteArray("Caf\xE9 \x80") << 0 << 0;
        QTest::newRow("an emoji") << QByteArray("Fuel \xF0\x9F\x98\x80!") << true << QByteArray("Fuel ?!")
                                  << 1 << 0;
        QTest::newRow("ESC and BEL") << QByteArray("\x1b]0;x\x07") << true << QByteArray("?]0;x?") << 0 << 2;
        // The pair CR LF becomes one space but counts as two controls; with the lone LF and the
        // tab that makes four.
        QTest::newRow("line breaks and tab are spaces")
            << QByteArray("a\r\nb\nc\td") << true << QByteArray("a b c d") << 0 << 4;
        // Two bytes make one character here, so one question mark is stored. It counts as a
        // control, while the stray byte in the next row counts as unstorable.
        QTest::newRow("a UTF-8 C1 control") << QByteArray("x\xC2\x81") << true << QByteArray("x?") << 0 << 1;
        QTest::newRow("a byte that is not UTF-8")
            << QByteArray("M\xFC") << true << QByteArray("M?") << 1 << 0;
        QTest::newRow("Windows-1252 printable 0x80 to 0x9F stay")
            << QByteArray("\x80\x85\x9F\xE9") << false << QByteArray("\x80\x85\x9F\xE9") << 0 << 0;
        // Five unassigned bytes and the ESC give six controls; none of them counts as unstorable.
        QTest::newRow("Windows-1252 unassigned bytes and ESC")
            << QByteArray("\x81\x8D\x8F\x90\x9D\x1b") << false << QByteArray("??????") << 0 << 6;
        QTest::newRow("DEL") << QByteArray("a\x7f") << false << QByteArray("a?") << 0 << 1;
    }
    void Store() {
        QFETCH(QByteArray, text);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, stored);
        QFETCH(int, unstorable);
        QFETCH(int, controls);
        std::string out;
        const StoreReplacements done = TextToStore(View(text), utf8, out);
        QCOMPARE(QByteArray::fromStdString(out), stored);
        QCOMPARE(done.unstorable, unstorable);
        QCOMPARE(done.controls, controls);
    }
};

QTEST_APPLESS_MAIN(TestSafeText)
#include "test_safetext.moc"
