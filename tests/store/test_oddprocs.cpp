#include "store/oddprocs.h"
#include "store/real48.h"

#include <QTest>

#include <locale.h>

class TestOddProcs : public QObject {
    Q_OBJECT
private slots:
    void ParsesEntryDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("seventh character ignored") << "2902049" << int(PackDate(2004, 2, 29));
        QTest::newRow("not a leap year") << "290203" << 4;
        QTest::newRow("2000 is a leap year") << "290200" << int(PackDate(2000, 2, 29));
        QTest::newRow("April has 30 days") << "310404" << 2;
        QTest::newRow("day zero") << "001204" << 2;
        QTest::newRow("month 13") << "011304" << 3;
        QTest::newRow("month checked before day") << "321301" << 3;
        QTest::newRow("five characters") << "01010" << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("first of 2000") << "010100" << 10273;
        QTest::newRow("last of 2099") << "311299" << int(PackDate(2099, 12, 31));
        QTest::newRow("leading blank in a field") << " 50104" << int(PackDate(2004, 1, 5));
        QTest::newRow("no digits") << "ab0104" << 2;
    }
    void ParsesEntryDates() {
        QFETCH(QString, text);
        QFETCH(int, result);
        QCOMPARE(int(ParseEntryDate(text.toStdString())), result);
    }

    void DateTexts_data() {
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("abbrev");
        QTest::addColumn<QString>("full");
        QTest::addColumn<QString>("shortForm");
        QTest::addColumn<QString>("entry");
        QTest::newRow("1980") << 33 << "01 Jan 1980"
                              << "01 January 1980"
                              << "01-Jan-80"
                              << "010180";
        QTest::newRow("2004") << int(PackDate(2004, 1, 5)) << "05 Jan 2004"
                              << "05 January 2004"
                              << "05-Jan-04"
                              << "050104";
        QTest::newRow("2007") << int(PackDate(2007, 3, 9)) << "09 Mar 2007"
                              << "09 March 2007"
                              << "09-Mar-07"
                              << "090307";
        QTest::newRow("2099") << int(PackDate(2099, 12, 31)) << "31 Dec 2099"
                              << "31 December 2099"
                              << "31-Dec-99"
                              << "311299";
        QTest::newRow("32") << 32 << "Not Valid"
                            << "Not Valid"
                            << "Not Valid"
                            << "000000";
        QTest::newRow("0") << 0 << "Not Valid"
                           << "Not Valid"
                           << "Not Valid"
                           << "000000";
        // Only a damaged file holds these; no month table is read.
        QTest::newRow("month 0") << (44 << 9 | 0 << 5 | 3) << "Bad Date"
                                 << "Bad Date"
                                 << "Bad Date"
                                 << "030024";
        QTest::newRow("month 15") << (44 << 9 | 15 << 5 | 3) << "Bad Date"
                                  << "Bad Date"
                                  << "Bad Date"
                                  << "031524";
    }
    void DateTexts() {
        QFETCH(int, date);
        QFETCH(QString, abbrev);
        QFETCH(QString, full);
        QFETCH(QString, shortForm);
        QFETCH(QString, entry);
        const auto d = static_cast<DateWord>(date);
        QCOMPARE(QString::fromStdString(DateText(d, 0)), abbrev);
        QCOMPARE(QString::fromStdString(DateText(d, 7)), full);
        QCOMPARE(QString::fromStdString(DateTextShort(d)), shortForm);
        QCOMPARE(QString::fromStdString(DateEntryText(d)), entry);
    }

    void EntryTextRoundTrips() {
        for (DateWord d = PackDate(2000, 1, 1); d <= PackDate(2099, 12, 31); d += 37) {
            const CivilDate c = UnpackDate(d);
            if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > MonthDays[c.month]) {
                continue;
            }
            if (c.month == 2 && c.day == 29 && c.year % 4 != 0) {
                continue;
            }
            QCOMPARE(ParseEntryDate(DateEntryText(d)), d);
        }
    }

    void TodayDate_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("expected");
        QTest::newRow("2024") << 2024 << int(PackDate(2024, 3, 5));
        QTest::newRow("1979") << 1979 << 0;
        QTest::newRow("2100") << 2100 << 0;
    }
    void TodayDate() {
        QFETCH(int, year);
        QFETCH(int, expected);
        QCOMPARE(int(::TodayDate({year, 3, 5})), expected);
    }

    void RealKeyFilter_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<char>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("equal to the limit") << "9999.9" << '9' << true;
        QTest::newRow("second point") << "9999.9" << '.' << false;
        QTest::newRow("under the limit") << "999" << '9' << true;
        QTest::newRow("over the limit") << "9999" << '9' << false;
        QTest::newRow("point alone") << "" << '.' << true;
        QTest::newRow("point after digits") << "12" << '.' << true;
        QTest::newRow("letter") << "" << 'a' << false;
        QTest::newRow("minus") << "" << '-' << false;
        QTest::newRow("backspace") << "9999" << KeyBackspace << true;
        QTest::newRow("tab") << "9999" << KeyTab << true;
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
        QTest::newRow("digit after comma decimals") << "300,00" << '5' << true;
        QTest::newRow("at the limit") << "9999,9" << '9' << true;
        QTest::newRow("over the limit") << "9999,99" << '1' << false;
        QTest::newRow("point after a comma") << "300,0" << '.' << false;
        QTest::newRow("typed point") << "55" << '.' << true;
    }
    void RealKeyFilterUnderACommaLocale() {
        QFETCH(QString, box);
        QFETCH(char, key);
        QFETCH(bool, accepted);
        SetDecimalSeparator(",");
        const bool result = RealKeyAccepts(box.toStdString(), key, Round48(9999.99));
        SetDecimalSeparator(".");
        QCOMPARE(result, accepted);
    }

    // Pasted whole texts: what the keys could have typed, on both sides of each rule.
    void TypeableTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("digits");
        QTest::newRow("empty") << ""
                               << "." << true << true;
        QTest::newRow("digits") << "300"
                                << "." << true << true;
        QTest::newRow("at the limit") << "9999.99"
                                      << "." << true << false;
        QTest::newRow("just over the limit") << "9999.991"
                                             << "." << false << false;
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
    void ReportMonthNames_data() {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("regional");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("English") << 3 << "Mar" << QByteArray("Mar");
        QTest::newRow("four characters") << 9 << "Sept" << QByteArray("Sep");
        QTest::newRow("two characters") << 5 << "Ma" << QByteArray("May");
        QTest::newRow("German") << 5 << "Mai" << QByteArray("Mai");
        QTest::newRow("accented, Windows-1252") << 3 << QString::fromUtf8("Mär") << QByteArray("M\xe4r");
        QTest::newRow("Cyrillic") << 9 << QString::fromUtf8("сен") << QByteArray("Sep");
        QTest::newRow("with a point") << 10 << "Okt." << QByteArray("Oct");
        QTest::newRow("none") << 12 << "" << QByteArray("Dec");
        QTest::newRow("no such month") << 13 << "Xyz" << QByteArray();
    }
    void ReportMonthNames() {
        QFETCH(int, month);
        QFETCH(QString, regional);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(ReportMonthName(month, regional.toStdString())), shown);
    }

    // The command line takes the month from the C library's locale, by the same rule.
    void SystemMonthNames() {
        for (const char* name : {"ru_RU.UTF-8", "de_DE.UTF-8"}) {
            const locale_t probe = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
            if (probe == static_cast<locale_t>(nullptr)) {
                QSKIP("the ru_RU and de_DE locales are not installed (tools/install-deps makes them)");
            }
            freelocale(probe);
        }
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "ru_RU.UTF-8");
        const std::string russian = SystemShortMonthName(9);
        const std::string russianReport = SystemReportMonthName(9);
        qputenv("LC_ALL", "de_DE.UTF-8");
        const std::string may = SystemReportMonthName(5);
        const std::string march = SystemReportMonthName(3);
        qputenv("LC_ALL", saved);
        QCOMPARE(QString::fromStdString(russian), QString::fromUtf8("\u0441\u0435\u043d"));
        QCOMPARE(russianReport, std::string("Sep"));
        QCOMPARE(may, std::string("Mai"));
        QCOMPARE(march, std::string("M\xe4r"));
    }

    void DigitKeyFilter() {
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
        QTest::newRow("significant digits first") << 4 << 2 << 123.456 << "123.50";
        QTest::newRow("never cut") << 3 << 2 << 45.678 << "45.70";
        QTest::newRow("zero") << 6 << 2 << 0.0 << "  0.00";
        QTest::newRow("small negative rounds to zero") << 6 << 2 << -0.001 << "  0.00";
        QTest::newRow("leading zero") << 6 << 3 << 0.5 << " 0.500";
        QTest::newRow("carry adds a digit") << 8 << 2 << 999.999 << " 1000.00";
        QTest::newRow("precision 6") << 6 << 2 << 12345.678 << "12345.70";
        QTest::newRow("integer part too long") << 4 << 0 << 123456.0 << "1.235E+05";
        QTest::newRow("far beyond any figure") << 8 << 2 << 1.7e38 << "1.7000000E+38";
    }
    void FormatsFixed() {
        QFETCH(int, width);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(FormatFixed(width, decimals, Round48(value), ".")), text);
    }

    void FormatsWithTheRegionalSeparator() {
        QCOMPARE(QString::fromStdString(FormatFixed(8, 2, 45.678, ",")), QString("   45,68"));
        SetDecimalSeparator(",");
        QCOMPARE(QString::fromStdString(FormatFixed(6, 1, 1.25)), QString("   1,3"));
        SetDecimalSeparator(".");
    }

    // A stored 1.005 lies just below 1.005; eight significant digits bring it to 1.0050000 first.
    void RoundsTheStoredValueTwice() {
        QVERIFY(Round48(1.005) < 1.005);
        QCOMPARE(QString::fromStdString(FixedDigits(8, 2, Round48(1.005), ".")), QString("1.01"));
    }

    void Pads() {
        QCOMPARE(QString::fromStdString(PadLeft("abc", 2)), QString("abc"));
        QCOMPARE(QString::fromStdString(PadLeft("abc", 5)), QString("  abc"));
        QCOMPARE(QString::fromStdString(PadRight("abc", 5)), QString("abc  "));
        QCOMPARE(QString::fromStdString(PadRight("abc", 1)), QString("abc"));
    }

    void NearZero() {
        QVERIFY(IsNearZero(0.0089));
        QVERIFY(IsNearZero(-0.0089));
        QVERIFY(IsNearZero(0));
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
        double parsed = -1;
        QCOMPARE(ParseNumber(text.toStdString(), parsed, separator.toStdString()), ok);
        if (ok) {
            QVERIFY(parsed == value);
        }
        QCOMPARE(QString::fromStdString(NotANumberMessage("x.")),
                 QString("'x.' is not a valid floating point value"));
    }
};

QTEST_APPLESS_MAIN(TestOddProcs)
#include "test_oddprocs.moc"
