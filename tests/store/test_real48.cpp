/*
 * Checks the six-byte Real48 format from both sides: WriteReal48 and ReadReal48 against known
 * bytes, and Round48, which gives the double that a value becomes when stored. The helpers Bytes
 * and Read turn the raw bytes into hex text and back, so that cases can be written as strings. The
 * last two tests tie the functions together: they must agree on every listed value and each must
 * report overflow in its own way.
 */
#include "store/real48.h"

#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

QByteArray Bytes(double value) {
    // The filler differs from zero so that a byte WriteReal48 failed to set shows up in the text,
    // even where zero is expected.
    uint8_t b[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    if (!WriteReal48(value, b)) {
        return "overflow";
    }
    return QByteArray(reinterpret_cast<const char*>(b), 6).toHex(' ').toUpper();
}

// The text must hold at least twelve hex digits, since ReadReal48 is handed a bare pointer to six
// bytes.
double Read(const char* hex) {
    const QByteArray b = QByteArray::fromHex(hex);
    return ReadReal48(reinterpret_cast<const uint8_t*>(b.constData()));
}

} // namespace

class TestReal48 : public QObject {
    Q_OBJECT
private slots:
    void WritesKnownBytes_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("9999.99") << 9999.99 << QByteArray("8E 8F C2 F5 3F 1C");
        QTest::newRow("-2") << -2.0 << QByteArray("82 00 00 00 00 80");
        // 55 is 1.71875 x 2^5: the first byte is 129 + 5 = 86 hex, and the last holds .71875 x 128
        // = 5C hex. The leading 1 is not stored.
        QTest::newRow("55") << 55.0 << QByteArray("86 00 00 00 00 5C");
        QTest::newRow("40") << 40.0 << QByteArray("86 00 00 00 00 20");
        QTest::newRow("20") << 20.0 << QByteArray("85 00 00 00 00 20");
        QTest::newRow("2") << 2.0 << QByteArray("82 00 00 00 00 00");
        QTest::newRow("1") << 1.0 << QByteArray("81 00 00 00 00 00");
        QTest::newRow("zero") << 0.0 << QByteArray("00 00 00 00 00 00");
        QTest::newRow("negative zero loses its sign") << -0.0 << QByteArray("00 00 00 00 00 00");
        QTest::newRow("smallest") << std::ldexp(1.0, -128) << QByteArray("01 00 00 00 00 00");
        // Exponent byte 1 is the lowest that carries a value, so anything this far below 2^-128
        // becomes zero, without a sign.
        QTest::newRow("underflow") << std::ldexp(1.0, -129) << QByteArray("00 00 00 00 00 00");
        QTest::newRow("negative underflow") << -std::ldexp(1.5, -130) << QByteArray("00 00 00 00 00 00");
        QTest::newRow("largest") << std::ldexp(2.0 - std::ldexp(1.0, -39), 126)
                                 << QByteArray("FF FF FF FF FF 7F");
        QTest::newRow("overflow") << std::ldexp(1.0, 127) << QByteArray("overflow");
        // This lies a quarter of a step below 2^127, so it rounds up to 2^127, which would need
        // exponent byte 256.
        QTest::newRow("rounds up into overflow")
            << std::ldexp(2.0 - std::ldexp(1.0, -41), 126) << QByteArray("overflow");
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("overflow");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QByteArray("overflow");
    }
    void WritesKnownBytes() {
        QFETCH(double, value);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Bytes(value), bytes);
    }

    void ReadsExactly() {
        // The 40 significant bits fit in a double's 53, so reading loses nothing and exact
        // comparison is right.
        QVERIFY(Read("8E8FC2F53F1C") == 9999.989999994636);
        QVERIFY(Read("820000000080") == -2.0);
        // Exponent 0 is zero whatever the other bytes hold.
        QVERIFY(Read("00FFFFFFFFFF") == 0.0);
        QVERIFY(Read("FFFFFFFFFF7F") == std::ldexp(2.0 - std::ldexp(1.0, -39), 126));
    }

    // Ties go away from zero; the carry of a rounding moves into the exponent.
    void Rounds_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        const double half = std::ldexp(1.0, -40); // half of the last kept bit at 1.x
        // Rounding ties to even would give 1.0 here, so this row tells the two rules apart.
        QTest::newRow("tie up") << 1.0 + half << 1.0 + 2 * half;
        QTest::newRow("negative tie away") << -(1.0 + half) << -(1.0 + 2 * half);
        // This is one double step below the tie, enough to send it down.
        QTest::newRow("below tie") << 1.0 + half - std::ldexp(1.0, -52) << 1.0;
        QTest::newRow("tie at odd") << 1.0 + 3 * half << 1.0 + 4 * half;
        QTest::newRow("carry") << 2.0 - half << 2.0;
        QTest::newRow("exact") << 412.5 << 412.5;
    }
    void Rounds() {
        QFETCH(double, value);
        QFETCH(double, expected);
        QVERIFY2(Round48(value) == expected, qPrintable(QString::number(Round48(value), 'g', 17)));
    }

    void RoundTripsWhatItWrites() {
        uint8_t b[6];
        for (double v : {0.009, 1.005, 34.09569, 298.25817, 0.62137119, 12345.678, -7.25}) {
            QVERIFY(WriteReal48(v, b));
            QVERIFY(ReadReal48(b) == Round48(v));
            QVERIFY(Round48(Round48(v)) == Round48(v));
            // The error is at most half of the last kept bit, which is never more than 2^-40 of
            // the value itself.
            QVERIFY(std::fabs(Round48(v) - v) <= std::ldexp(std::fabs(v), -40));
        }
    }

    void OverflowIsAnErrorValueAndWritesNothing() {
        // Recognisable bytes show that a refused write leaves the caller's buffer as it was.
        uint8_t b[6] = {1, 2, 3, 4, 5, 6};
        QVERIFY(!WriteReal48(1e39, b));
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(b), 6), QByteArray("\x01\x02\x03\x04\x05\x06", 6));
        // Round48 has no success flag, so it reports overflow as an infinity that keeps the
        // value's sign.
        QVERIFY(std::isinf(Round48(1e39)) && Round48(1e39) > 0);
        QVERIFY(std::isinf(Round48(-1e39)) && Round48(-1e39) < 0);
    }
};

QTEST_APPLESS_MAIN(TestReal48)
#include "test_real48.moc"
