/*
 * Tests number handling for input boxes and reports: which keys and pasted texts a box may take,
 * how numbers are formatted and padded, and how text is parsed back. Most tests are tables, where
 * a slot ending in _data adds the rows and the slot of the same name runs once for each row.
 * Formatting is checked twice, against hand-written strings and against ExactFixed, which works
 * out the expected text from the decimal digits without calling the formatter. The decimal
 * separator set by SetDecimalSeparator outlives the call, so a test that sets a comma must put the
 * point back for those after it.
 */
#include "store/oddprocs.h"
#include "store/real48.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The fixed text from every digit of |value|, rounded to `precision` significant digits and then to
// `decimals` places, halves away from zero; nothing for the exponent form.
std::optional<std::string> ExactFixed(int precision, int decimals, double value) {
    // The value is kept as digits without leading zeros, plus the number of them that stand before
    // the decimal point. That count can be negative: 0.00123 becomes "123..." with point -2. Zero
    // leaves the digits empty and point at 0.
    std::string digits;
    int point = 0;
    if (value != 0) {
        // The smallest double needs 1074 decimals, so 1100 print any double without rounding. The
        // largest has 309 integer digits; with the point and the terminator that makes 1411
        // characters, which fit.
        std::vector<char> printed(1500);
        std::snprintf(printed.data(), printed.size(), "%.1100f", std::fabs(value));
        const std::string all(printed.data());
        // Relies on the C numeric locale writing a '.'; under a comma locale nothing would be
        // found and the split would fail.
        const size_t dot = all.find('.');
        digits = all.substr(0, dot) + all.substr(dot + 1);
        point = static_cast<int>(dot);
        const size_t lead = digits.find_first_not_of('0');
        digits.erase(0, lead);
        point -= static_cast<int>(lead);
    }
    // Keeps the first `keep` digits and carries upwards if needed. With keep at 0 the first digit
    // alone decides, so 0.005 to two places (digits "5", point -2) becomes "1" with point -1,
    // which is 0.01. A negative keep means the value is below a tenth of the last place, and it
    // vanishes.
    auto round = [&](int keep) {
        if (keep >= static_cast<int>(digits.size())) {
            return;
        }
        // The first dropped digit is enough: 5 or more means at least half, whatever follows, and
        // halves go away from zero.
        const bool up = keep >= 0 && digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(std::max(keep, 0)));
        if (!up) {
            return;
        }
        int i = keep - 1;
        for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i) {
            digits[static_cast<size_t>(i)] = '0';
        }
        if (i >= 0) {
            ++digits[static_cast<size_t>(i)];
        } else {
            // Every kept digit was a 9, or none was kept, so the carry makes a new leading digit
            // and the point moves right: 999.9 kept to three digits turns into "1000" with point
            // 4.
            digits.insert(digits.begin(), '1');
            ++point;
        }
    };
    round(precision);
    // Must follow the first rounding, as its carry can add an integer digit: 999999.7 at precision
    // 6 becomes 1000000, whose seven integer digits no longer fit.
    if (point > precision) {
        return std::nullopt;
    }
    // Works on the digits already rounded once, so 123.456 at precision 4 and two places goes
    // through 123.5 to "123.50".
    round(point + decimals);
    // Positions outside the kept digits read as zero, which supplies both the zeros right after
    // the point in 0.01 and the trailing ones in 123.50.
    auto at = [&](int i) {
        return i >= 0 && i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
    };
    // The sign is decided after both roundings, so -0.004 to two places gives "0.00" without a
    // minus.
    std::string text = value < 0 && digits.find_first_not_of('0') != std::string::npos ? "-" : "";
    if (point <= 0 || digits.empty()) {
        text += '0';
    }
    for (int i = 0; i < point && !digits.empty(); ++i) {
        text += at(i);
    }
    if (decimals > 0) {
        text += '.';
        for (int i = 0; i < decimals; ++i) {
            text += at(point + i);
        }
    }
    return text;
}

} // namespace

class TestOddProcs : public QObject {
    Q_OBJECT
private slots:
    void RealKeyFilter_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<char>("key");
        QTest::addColumn<bool>("accepted");
        // The key is judged by the number it would make: 9999.9 and '9' give 9999.99, which equals
        // the limit and must pass.
        QTest::newRow("equal to the limit") << "9999.9" << '9' << true;
        QTest::newRow("second point") << "9999.9" << '.' << false;
        QTest::newRow("under the limit") << "999" << '9' << true;
        QTest::newRow("over the limit") << "9999" << '9' << false;
        QTest::newRow("point alone") << "" << '.' << true;
        QTest::newRow("point after digits") << "12" << '.' << true;
        QTest::newRow("letter") << "" << 'a' << false;
        QTest::newRow("minus") << "" << '-' << false;
        // Editing keys pass even where another digit would go over the limit.
        QTest::newRow("backspace") << "9999" << KeyBackspace << true;
        QTest::newRow("tab") << "9999" << KeyTab << true;
        // The filter gets only the text and the key, so it judges 10009, even if the user had
        // marked text that the key would replace.
        QTest::newRow("selection not considered") << "1000" << '9' << false;
        QTest::newRow("cut to twelve characters") << "0000000000001" << '9' << true;
    }
    void RealKeyFilter() {
        QFETCH(QString, box);
        QFETCH(char, key);
        QFETCH(bool, accepted);
        QCOMPARE(RealKeyAccepts(box.toStdString(), key, Round48(9999.99)), accepted);
    }

    // A box the program filled under a comma locale holds a comma: the filter reads the number it makes.
    void RealKeyFilterUnderACommaLocale_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<char>("key");
        QTest::addColumn<bool>("accepted");
        // The number of decimals is not limited: 300,005 is still under the limit.
        QTest::newRow("digit after comma decimals") << "300,00" << '5' << true;
        QTest::newRow("at the limit") << "9999,9" << '9' << true;
        QTest::newRow("over the limit") << "9999,99" << '1' << false;
        // A comma already in the box counts as the decimal point, so a typed point would be the
        // second one.
        QTest::newRow("point after a comma") << "300,0" << '.' << false;
        QTest::newRow("typed point") << "55" << '.' << true;
    }
    void RealKeyFilterUnderACommaLocale() {
        QFETCH(QString, box);
        QFETCH(char, key);
        QFETCH(bool, accepted);
        SetDecimalSeparator(",");
        const bool result = RealKeyAccepts(box.toStdString(), key, Round48(9999.99));
        // Put back before the comparison, because a failing QCOMPARE leaves the slot at once and
        // the comma would leak into later tests.
        SetDecimalSeparator(".");
        QCOMPARE(result, accepted);
    }

    // Pasted whole texts: what the keys could have typed, on both sides of each rule.
    void TypeableTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("digits");
        // An empty text passes both checks, so a box can be cleared.
        QTest::newRow("empty") << ""
                               << "." << true << true;
        QTest::newRow("digits") << "300"
                                << "." << true << true;
        QTest::newRow("at the limit") << "9999.99"
                                      << "." << true << false;
        QTest::newRow("just over the limit") << "9999.991"
                                             << "." << false << false;
        // The limit applies to the real check alone; the digit check is given none and takes
        // 10000.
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
        QTest::newRow("comma in a comma locale") << "12,5"
                                                 << "," << true << false;
        // Comma and point count together under a comma locale, so one of each is already too many.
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
        QCOMPARE(DigitTextTypeable(text.toStdString()), digits);
    }

    // A report's month keeps the line's width: three characters that Windows-1252 holds, or English.
    void DigitKeyFilter() {
        // Looping over a std::string leaves out the terminating NUL that a bare literal would add
        // to the characters tested.
        for (char c : std::string("0123456789\b\t")) {
            QVERIFY(DigitKeyAccepts(c));
        }
        for (char c : std::string("-.a ")) {
            QVERIFY(!DigitKeyAccepts(c));
        }
    }

    void FormatsFixed_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded") << 12 << 2 << 45.678 << "       45.68";
        QTest::newRow("half rounds up") << 9 << 0 << 12.5 << "       13";
        QTest::newRow("negative half away") << 11 << 2 << -3.456 << "      -3.46";
        // In these rows the width is also the number of significant digits: at width 4, 123.456 is
        // first rounded to 123.5 and then written with two places. The six characters exceed the
        // width and are kept whole.
        QTest::newRow("significant digits first") << 4 << 2 << 123.456 << "123.50";
        QTest::newRow("never cut") << 3 << 2 << 45.678 << "45.70";
        QTest::newRow("zero") << 6 << 2 << 0.0 << "  0.00";
        QTest::newRow("small negative rounds to zero") << 6 << 2 << -0.001 << "  0.00";
        QTest::newRow("leading zero") << 6 << 3 << 0.5 << " 0.500";
        QTest::newRow("carry adds a digit") << 8 << 2 << 999.999 << " 1000.00";
        QTest::newRow("precision 6") << 6 << 2 << 12345.678 << "12345.70";
        // Six integer digits do not fit four significant ones, so the exponent form takes over.
        // Its mantissa shows all significant digits and ignores the requested decimals.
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
        // Without a fourth argument the separator last set applies. 1.25 is exact in binary, so
        // this is a true half and goes up to 1,3.
        QCOMPARE(QString::fromStdString(PaddedFixed(6, 1, 1.25)), QString("   1,3"));
        SetDecimalSeparator(".");
    }

    // A stored 1.005 lies just below 1.005; eight significant digits bring it to 1.0050000 first.
    void RoundsTheStoredValueTwice() {
        // Secures the premise of the next check: rounded straight to two places, a value below
        // 1.005 would give 1.00.
        QVERIFY(Round48(1.005) < 1.005);
        QCOMPARE(QString::fromStdString(PlainFixed(8, 2, Round48(1.005), ".")), QString("1.01"));
    }

    // Each side of every rounding and of the magnitudes that take the integer path (1e-6 to 1e17).
    void FormatsPlainFixed_data() {
        QTest::addColumn<int>("precision");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // The double nearest 2.675 is about 2.67499999999999982. Eight digits make it 2.6750000
        // and then 2.68, while seventeen keep 2.6749999999999998, which drops to 2.67.
        QTest::newRow("2.675 lies below the half, lifted by eight digits") << 8 << 2 << 2.675 << "2.68";
        QTest::newRow("seventeen digits see below the half") << 17 << 2 << 2.675 << "2.67";
        QTest::newRow("negative half away from zero") << 8 << 2 << -12345.675 << "-12345.68";
        QTest::newRow("negative rounded to zero has no sign") << 8 << 2 << -0.004 << "0.00";
        QTest::newRow("negative just past the half") << 8 << 2 << -0.005 << "-0.01";
        QTest::newRow("carry to a new integer digit") << 8 << 2 << 99999.9999 << "100000.00";
        QTest::newRow("carry past the precision") << 6 << 2 << 999999.7 << "1.00000E+06";
        QTest::newRow("no decimals") << 8 << 0 << 2.5 << "3";
        QTest::newRow("nine decimals") << 6 << 9 << 1.5 << "1.500000000";
        QTest::newRow("more places than the integer path takes") << 12 << 8 << 1234.5678 << "1234.56780000";
        // Doubles are 16 apart here, so this is the last one below 1e17. Its 17 integer digits
        // just fit the precision; 1e17 has 18 and needs the exponent form.
        QTest::newRow("just below 1e17") << 17 << 0 << 99999999999999984.0 << "99999999999999984";
        QTest::newRow("1e17") << 17 << 0 << 1e17 << "1.0000000000000000E+17";
        QTest::newRow("1e-6") << 8 << 9 << 1e-6 << "0.000001000";
        QTest::newRow("just below 1e-6") << 8 << 9 << 9.99e-7 << "0.000000999";
    }
    void FormatsPlainFixed() {
        QFETCH(int, precision);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(PlainFixed(precision, decimals, value, ".")), text);
        // The text already in the string must survive, as the result is added after it.
        std::string appended = "x,";
        AppendPlainFixed(appended, precision, decimals, value, ".");
        QCOMPARE(QString::fromStdString(appended), "x," + text);
    }

    // Against the exact decimal expansion (the C library prints every digit of a double) rounded twice
    // by hand: values of every magnitude, random bit patterns and values a hair from a half.
    void PlainFixedMatchesTheExactExpansion() {
        // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
        std::mt19937_64 random(36);
        const int precisions[] = {1, 6, 8, 12, 17};
        int compared = 0;
        for (int i = 0; i < 100000; ++i) {
            double value = 0;
            if (i % 3 == 0) {
                // Exponents from -8 to 19 reach past both ends of the integer path.
                value = std::pow(10.0, std::uniform_real_distribution<double>(-8, 19)(random));
            } else if (i % 3 == 1) {
                // Any 64 bits, so infinities and NaNs turn up too and are dropped below.
                value = std::bit_cast<double>(random());
            } else {
                // A number whose third decimal is 5, up to 199999.995: a remainder of 267 gives
                // 2675 / 1000 = 2.675. The next line moves it one double down or up, where the two
                // roundings are most easily got wrong.
                const double half = static_cast<double>(random() % 20000000 * 10 + 5) / 1000.0;
                value = std::nextafter(half, random() % 2 == 0 ? 0.0 : 1e30);
            }
            if (!std::isfinite(value)) {
                continue;
            }
            value = random() % 2 == 0 ? value : -value;
            const int precision = precisions[random() % 5];
            const int decimals = static_cast<int>(random() % 7);
            const std::optional<std::string> exact = ExactFixed(precision, decimals, value);
            if (!exact) {
                continue; // exponent form
            }
            ++compared;
            const std::string text = PlainFixed(precision, decimals, value, ".");
            if (text != *exact) {
                // Seventeen significant digits identify the double exactly, so the failing call
                // can be repeated from the message.
                QFAIL(qPrintable(QString("PlainFixed(%1, %2, %3) gave %4, not %5")
                                     .arg(precision)
                                     .arg(decimals)
                                     .arg(value, 0, 'g', 17)
                                     .arg(QString::fromStdString(text), QString::fromStdString(*exact))));
            }
        }
        // Skipped values prove nothing, so more than half of the rounds must have reached the
        // comparison.
        QVERIFY(compared > 50000);
    }

    void Pads() {
        // A text longer than the width comes back whole, never cut.
        QCOMPARE(QString::fromStdString(PadLeft("abc", 2)), QString("abc"));
        QCOMPARE(QString::fromStdString(PadLeft("abc", 5)), QString("  abc"));
        QCOMPARE(QString::fromStdString(PadRight("abc", 5)), QString("abc  "));
        QCOMPARE(QString::fromStdString(PadRight("abc", 1)), QString("abc"));
    }

    void NearZero() {
        QVERIFY(IsNearZero(0.0089));
        QVERIFY(IsNearZero(-0.0089));
        QVERIFY(IsNearZero(0));
        // The bound itself is outside, on either side of zero.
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
        // A point is read under either separator, but a comma only where it is the separator.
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
        // Parsing takes a minus although the key filters refuse one.
        QTest::newRow("negative") << "-2"
                                  << "." << true << -2.0;
        QTest::newRow("tabs around") << "\t40.5\t"
                                     << "." << true << 40.5;
        QTest::newRow("tab inside") << "40\t.5"
                                    << "." << false << 0.0;
        QTest::newRow("doubled sign") << "--2"
                                      << "." << false << 0.0;
        QTest::newRow("sign after a blank") << "- 2"
                                            << "." << false << 0.0;
    }
    void ParsesNumbers() {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(bool, ok);
        QFETCH(double, value);
        // No row expects -1, so a successful parse that left the output untouched would be
        // noticed.
        double parsed = -1;
        QCOMPARE(ParseNumber(text.toStdString(), parsed, separator.toStdString()), ok);
        if (ok) {
            // Compared with == because QCOMPARE allows doubles a small tolerance.
            QVERIFY(parsed == value);
        }
        QCOMPARE(QString::fromStdString(NotANumberMessage("x.")),
                 QString("'x.' is not a valid floating point value"));
    }
};

// Creates no application object, as no test here needs an event loop. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestOddProcs)
#include "test_oddprocs.moc"
