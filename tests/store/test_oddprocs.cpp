/*
 * Checks the text side of number entry: which keys and pasted texts a number box takes, how text
 * is parsed, and how values are rounded, padded and written. The key filters judge one key against
 * the box's present text, the typeable checks judge a whole text, and ParseNumber decides whether
 * a text really is a number. Several of these functions read a decimal separator shared by the
 * whole program, so tests that switch it to a comma set it back to a point for the tests that
 * follow.
 */
#include "store/oddprocs.h"
#include "store/real48.h"

#include <QTest>

#include <locale.h>

class TestOddProcs : public QObject {
    Q_OBJECT
private slots:
    void RealKeyFilter_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<char>("key");
        QTest::addColumn<bool>("accepted");
        // The key is judged by the number it would make at the end of the box: 9999.9 and 9 give
        // 9999.99, which is still allowed.
        QTest::newRow("equal to the limit") << "9999.9" << '9' << true;
        QTest::newRow("second point") << "9999.9" << '.' << false;
        QTest::newRow("under the limit") << "999" << '9' << true;
        QTest::newRow("over the limit") << "9999" << '9' << false;
        QTest::newRow("point alone") << "" << '.' << true;
        QTest::newRow("point after digits") << "12" << '.' << true;
        QTest::newRow("letter") << "" << 'a' << false;
        QTest::newRow("minus") << "" << '-' << false;
        // Editing keys pass whatever the box holds, or a full box could not be corrected or left.
        QTest::newRow("backspace") << "9999" << KeyBackspace << true;
        QTest::newRow("tab") << "9999" << KeyTab << true;
        // The filter sees only the text, so 1000 and 9 count as 10009 even when the key would
        // replace selected digits.
        QTest::newRow("selection not considered") << "1000" << '9' << false;
        QTest::newRow("cut to twelve characters") << "0000000000001" << '9' << true;
    }
    void RealKeyFilter() {
        QFETCH(QString, box);
        QFETCH(char, key);
        QFETCH(bool, accepted);
        // Round48(9999.99) is slightly below the double 9999.99, so a typed 9999.99 passes only if
        // the comparison allows for that rounding. Comparing the plain double with this limit
        // would refuse it.
        QCOMPARE(RealKeyAccepts(box.toStdString(), key, Round48(9999.99)), accepted);
    }

    // A box the program filled under a comma locale holds a comma: the filter reads the number it makes.
    void RealKeyFilterUnderACommaLocale_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<char>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("digit after comma decimals") << "300,00" << '5' << true;
        QTest::newRow("at the limit") << "9999,9" << '9' << true;
        QTest::newRow("over the limit") << "9999,99" << '1' << false;
        // The comma already counts as the decimal mark, so a point would be a second one.
        QTest::newRow("point after a comma") << "300,0" << '.' << false;
        // The point key is accepted under a comma separator too, as long as the box has no decimal
        // mark yet.
        QTest::newRow("typed point") << "55" << '.' << true;
    }
    void RealKeyFilterUnderACommaLocale() {
        QFETCH(QString, box);
        QFETCH(char, key);
        QFETCH(bool, accepted);
        SetDecimalSeparator(",");
        const bool result = RealKeyAccepts(box.toStdString(), key, Round48(9999.99));
        // QCOMPARE leaves the function when it fails, so the separator is put back before the
        // check. Otherwise one failing row would leave the comma set for later tests.
        SetDecimalSeparator(".");
        QCOMPARE(result, accepted);
    }

    // Pasted whole texts: what the keys could have typed, on both sides of each rule.
    void TypeableTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("digits");
        // Typeable is weaker than parseable: an empty text and a lone point pass here because they
        // occur while typing, though ParseNumber refuses both.
        QTest::newRow("empty") << ""
                               << "." << true << true;
        QTest::newRow("digits") << "300"
                                << "." << true << true;
        QTest::newRow("at the limit") << "9999.99"
                                      << "." << true << false;
        QTest::newRow("just over the limit") << "9999.991"
                                             << "." << false << false;
        // The limit applies only to the real check; the digit check looks at the characters alone,
        // so 10000 passes it.
        QTest::newRow("five digits") << "10000"
                                     << "." << false << true;
        QTest::newRow("one point") << "12.5"
                                   << "." << true << false;
        QTest::newRow("two points") << "1.2.5"
                                    << "." << false << false;
        QTest::newRow("point alone") << "."
                                     << "." << true << false;
        QTest::newRow("minus") << "-300"
                               << "." << false << false;
        QTest::newRow("plus") << "+300"
                              << "." << false << false;
        QTest::newRow("blank") << " 300"
                               << "." << false << false;
        QTest::newRow("letter O") << "3OO"
                                  << "." << false << false;
        QTest::newRow("exponent") << "1e3"
                                  << "." << false << false;
        QTest::newRow("comma in a point locale") << "12,5"
                                                 << "." << false << false;
        // The same text is refused two rows' worth of settings apart: the comma is a decimal mark
        // only while it is the separator.
        QTest::newRow("comma in a comma locale") << "12,5"
                                                 << "," << true << false;
        QTest::newRow("comma and point") << "1,2.5"
                                         << "," << false << false;
        QTest::newRow("comma over the limit") << "10000,0"
                                              << "," << false << false;
    }
    void TypeableTexts() {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(bool, real);
        QFETCH(bool, digits);
        SetDecimalSeparator(separator.toStdString());
        const bool realResult = RealTextTypeable(text.toStdString(), Round48(9999.99));
        SetDecimalSeparator(".");
        QCOMPARE(realResult, real);
        // The digit check accepts no decimal mark at all, so it can run after the separator has
        // been put back.
        QCOMPARE(DigitTextTypeable(text.toStdString()), digits);
    }

    // A report's month keeps the line's width: three characters that Windows-1252 holds, or English.
    void DigitKeyFilter() {
        // Going through a std::string leaves out the literal's closing zero character, which a
        // loop over the bare literal would also test.
        for (char c : std::string("0123456789\b\t")) {
            QVERIFY(DigitKeyAccepts(c));
        }
        for (char c : std::string("-.a ")) {
            QVERIFY(!DigitKeyAccepts(c));
        }
    }

    // The width does two jobs: it is the least length of the text and it limits the significant
    // digits kept before the decimals are applied. These rows show how the two interact.
    void FormatsFixed_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 12 << 2 << 45.678 << "       45.68";
        QTest::newRow("half rounds up") << 9 << 0 << 12.5 << "       13";
        QTest::newRow("negative half away") << 11 << 2 << -3.456 << "      -3.46";
        // Width 4 first makes 123.456 into 123.5, then two decimals are written, giving 123.50.
        // The result is longer than the width and is not cut.
        QTest::newRow("significant digits first") << 4 << 2 << 123.456 << "123.50";
        QTest::newRow("never cut") << 3 << 2 << 45.678 << "45.70";
        QTest::newRow("zero") << 6 << 2 << 0.0 << "  0.00";
        // A value that rounds to zero loses its minus sign.
        QTest::newRow("small negative rounds to zero") << 6 << 2 << -0.001 << "  0.00";
        QTest::newRow("leading zero") << 6 << 3 << 0.5 << " 0.500";
        // 999.999 rounds up to 1000.00, and the padding is counted after the carry, so one blank
        // is left in a width of 8.
        QTest::newRow("carry adds a digit") << 8 << 2 << 999.999 << " 1000.00";
        QTest::newRow("precision 6") << 6 << 2 << 12345.678 << "12345.70";
        // Six integer digits do not fit in four significant ones, so the text changes to exponent
        // form with four digits: 1.235E+05.
        QTest::newRow("integer part too long") << 4 << 0 << 123456.0 << "1.235E+05";
        QTest::newRow("far beyond any figure") << 8 << 2 << 1.7e38 << "1.7000000E+38";
    }
    void FormatsFixed() {
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(PaddedFixed(width, decimals, Round48(value), ".")), text);
    }

    void FormatsWithTheRegionalSeparator() {
        QCOMPARE(QString::fromStdString(PaddedFixed(8, 2, 45.678, ",")), QString("   45,68"));
        SetDecimalSeparator(",");
        // Without a separator argument PaddedFixed uses the one last set by SetDecimalSeparator.
        QCOMPARE(QString::fromStdString(PaddedFixed(6, 1, 1.25)), QString("   1,3"));
        SetDecimalSeparator(".");
    }

    // A stored 1.005 lies just below 1.005; eight significant digits bring it to 1.0050000 first.
    void RoundsTheStoredValueTwice() {
        QVERIFY(Round48(1.005) < 1.005);
        // Rounding the stored value straight to two decimals would give 1.00.
        QCOMPARE(QString::fromStdString(PlainFixed(8, 2, Round48(1.005), ".")), QString("1.01"));
    }

    void Pads() {
        // The width is a minimum for both pads: a longer text comes back whole.
        QCOMPARE(QString::fromStdString(PadLeft("abc", 2)), QString("abc"));
        QCOMPARE(QString::fromStdString(PadLeft("abc", 5)), QString("  abc"));
        QCOMPARE(QString::fromStdString(PadRight("abc", 5)), QString("abc  "));
        QCOMPARE(QString::fromStdString(PadRight("abc", 1)), QString("abc"));
    }

    void NearZero() {
        QVERIFY(IsNearZero(0.0089));
        QVERIFY(IsNearZero(-0.0089));
        QVERIFY(IsNearZero(0));
        // The bound is exclusive and the same on both sides of zero: 0.0089 is near zero, 0.009 is
        // not.
        QVERIFY(!IsNearZero(0.009));
        QVERIFY(!IsNearZero(-0.009));
    }

    void ParsesNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "300"
                               << "." << true << 300.0;
        QTest::newRow("blanks") << "  40.5 "
                                << "." << true << 40.5;
        // A point is read as the decimal mark under either separator, but a comma only when it is
        // the separator.
        QTest::newRow("point under a comma locale") << "40.5"
                                                    << "," << true << 40.5;
        QTest::newRow("comma under a comma locale") << "40,5"
                                                    << "," << true << 40.5;
        QTest::newRow("comma under a point locale") << "40,5"
                                                    << "." << false << 0.0;
        QTest::newRow("trailing point") << "12."
                                        << "." << true << 12.0;
        QTest::newRow("leading point") << ".5"
                                       << "." << true << 0.5;
        QTest::newRow("point alone") << "."
                                     << "." << false << 0.0;
        QTest::newRow("empty") << ""
                               << "." << false << 0.0;
        QTest::newRow("two points") << "1.2.3"
                                    << "." << false << 0.0;
        QTest::newRow("text") << "abc"
                              << "." << false << 0.0;
        QTest::newRow("negative") << "-2"
                                  << "." << true << -2.0;
    }
    void ParsesNumbers() {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // No row expects -1, so a successful parse that failed to store its value would show.
        double parsed = -1;
        QCOMPARE(ParseNumber(text.toStdString(), parsed, separator.toStdString()), ok);
        // The value column means nothing in rows that must fail, so it is compared only after a
        // successful parse.
        if (ok) {
            QVERIFY(parsed == value);
        }
        QCOMPARE(QString::fromStdString(NotANumberMessage("x.")),
                 QString("'x.' is not a valid floating point value"));
    }
};

QTEST_APPLESS_MAIN(TestOddProcs)
#include "test_oddprocs.moc"
