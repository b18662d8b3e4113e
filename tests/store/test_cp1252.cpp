/*
 * Runs one table of byte strings through both functions: IsValidUtf8 must accept or refuse each
 * string, and Utf8ToCp1252 must convert it exactly when the row names an expected result. The rows
 * sit at the edges of the encoding, such as overlong forms, surrogates and the last code point.
 */
#include "store/cp1252.h"

#include <QTest>

// The one UTF-8 reader: what is UTF-8, and what of it Windows-1252 can store.
class TestCp1252 : public QObject {
    Q_OBJECT
private slots:
    void Utf8_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("cp1252"); // empty: cannot be stored
        QTest::newRow("ASCII") << QByteArray("Astra 1.6") << true << QByteArray("Astra 1.6");
        QTest::newRow("e acute") << QByteArray("caf\xC3\xA9") << true << QByteArray("caf\xE9");
        QTest::newRow("euro sign") << QByteArray("\xE2\x82\xAC") << true << QByteArray("\x80");
        QTest::newRow("a macron: UTF-8, not Windows-1252") << QByteArray("\xC4\x81") << true << QByteArray();
        // Valid UTF-8, yet not storable: byte 80 in Windows-1252 is the euro sign, which is
        // U+20AC.
        QTest::newRow("U+0080, the least two-byte form") << QByteArray("\xC2\x80") << true << QByteArray();
        // These two bytes would decode to 41, the letter A, which must be written as one byte.
        QTest::newRow("overlong A") << QByteArray("\xC1\x81") << false << QByteArray();
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << QByteArray();
        QTest::newRow("U+10FFFF, the last") << QByteArray("\xF4\x8F\xBF\xBF") << true << QByteArray();
        QTest::newRow("U+110000, the first beyond")
            << QByteArray("\xF4\x90\x80\x80") << false << QByteArray();
        QTest::newRow("cut short") << QByteArray("ab\xC3") << false << QByteArray();
        QTest::newRow("stray continuation") << QByteArray("a\x80") << false << QByteArray();
    }
    void Utf8() {
        QFETCH(QByteArray, text);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, cp1252);
        const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
        QCOMPARE(IsValidUtf8(view), utf8);
        std::string out;
        // The output is compared only when a conversion is expected; after a refusal its content
        // is left open.
        QCOMPARE(Utf8ToCp1252(view, out), !cp1252.isEmpty());
        if (!cp1252.isEmpty()) {
            QCOMPARE(QByteArray::fromStdString(out), cp1252);
        }
    }
};

QTEST_APPLESS_MAIN(TestCp1252)
#include "test_cp1252.moc"
