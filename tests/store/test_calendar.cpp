/*
 * Checks the date functions on a date packed into one word, with the year since 1980 above bit 9,
 * the month in four bits from bit 5 and the day in the low five. Tables of rows feed most of the
 * tests, covering which words are real dates, how six typed digits become a word or an error code,
 * and how a word turns back into text. The month name tests add the fallback to English and the
 * system locale; the latter changes LC_ALL for the whole process and puts it back.
 */
#include "store/calendar.h"

#include <QTest>

#include <locale.h>

// The calendar that every date check of the program asks.
class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    void CalendarDates_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("calendar");
        // 32 is 1 << 5 with day 0, that is January 1980 without a day. One more, 33, is the first
        // real date.
        QTest::newRow("no date") << 32 << false;
        QTest::newRow("1 Jan 1980") << 33 << true;
        QTest::newRow("29 Feb 2024") << int(PackDate(2024, 2, 29)) << true;
        QTest::newRow("29 Feb 2023") << int(PackDate(2023, 2, 29)) << false;
        QTest::newRow("29 Feb 2000") << int(PackDate(2000, 2, 29)) << true;
        // 2100 divides by 100 but not by 400, so it has no 29 February, while 2000 has one.
        QTest::newRow("28 Feb 2100") << int(PackDate(2100, 2, 28)) << true;
        QTest::newRow("29 Feb 2100") << int(PackDate(2100, 2, 29)) << false;
        QTest::newRow("30 Apr") << int(PackDate(2024, 4, 30)) << true;
        QTest::newRow("31 Apr") << int(PackDate(2024, 4, 31)) << false;
        QTest::newRow("day 0") << int(PackDate(2024, 5, 0)) << false;
        QTest::newRow("month 12") << int(PackDate(2024, 12, 31)) << true;
        // Four bits hold a month up to 15 and five bits a day up to 31, so impossible dates can be
        // packed and have to be refused by the check.
        QTest::newRow("month 13") << int(PackDate(2024, 13, 1)) << false;
    }

    void CalendarDates() {
        QFETCH(int, word);
        QTEST(IsCalendarDate(static_cast<DateWord>(word)), "calendar");
    }

    // The text is day, month and two year digits, with 00 to 99 meaning 2000 to 2099. Results 1 to
    // 4 are errors: too short, bad day, bad month, and 29 February outside a leap year. They
    // cannot be mistaken for a date, since the least date word is 33.
    void ParsesEntryDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::newRow("seventh character ignored") << "2902049" << int(PackDate(2004, 2, 29));
        QTest::newRow("not a leap year") << "290203" << 4;
        QTest::newRow("2000 is a leap year") << "290200" << int(PackDate(2000, 2, 29));
        QTest::newRow("April has 30 days") << "310404" << 2;
        QTest::newRow("day zero") << "001204" << 2;
        QTest::newRow("month 13") << "011304" << 3;
        // Both day 32 and month 13 are wrong here; the result 3 shows that the month is reported
        // first.
        QTest::newRow("month checked before day") << "321301" << 3;
        QTest::newRow("five characters") << "01010" << 1;
        QTest::newRow("empty") << "" << 1;
        // 20 years after 1980 give 20 << 9 = 10240, plus 32 for January and 1 for the day.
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
        // The entry text keeps only two year digits, so 010180 would be read back as 2080, not
        // 1980.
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
        // A word of 32 or less carries no date and gets a different text from a damaged one.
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
        // 15 is the largest month the four bits can hold. The entry text still writes the fields
        // as they stand: day 03, month 15, year 24.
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
        // The second argument chooses the form: 0 gives the short month name, 7 the full one.
        QCOMPARE(QString::fromStdString(DateText(d, 0)), abbrev);
        QCOMPARE(QString::fromStdString(DateText(d, 7)), full);
        QCOMPARE(QString::fromStdString(DateTextShort(d)), shortForm);
        QCOMPARE(QString::fromStdString(DateEntryText(d)), entry);
    }

    void EntryTextRoundTrips() {
        // Stepping by 37 samples words across the century: 10273 is 1 January 2000 and 10310 is 6
        // February. The last step ends at most 37 above the word for 31 December 2099, which still
        // fits in 16 bits, so the loop ends.
        for (DateWord d = PackDate(2000, 1, 1); d <= PackDate(2099, 12, 31); d += 37) {
            const CivilDate c = UnpackDate(d);
            // Many of the sampled words are no dates and are skipped. The month is tested first,
            // so MonthDays is read only for 1 to 12.
            if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > MonthDays[c.month]) {
                continue;
            }
            // Division by 4 is enough between 2000 and 2099, because 2000 is itself a leap year.
            if (c.month == 2 && c.day == 29 && c.year % 4 != 0) {
                continue;
            }
            QCOMPARE(ParseEntryDate(DateEntryText(d)), d);
        }
    }

    void DateWordOf_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("expected");
        // The years on either side of 1980 to 2099 give 0, even though a word has room for 2100.
        QTest::newRow("2024") << 2024 << int(PackDate(2024, 3, 5));
        QTest::newRow("1979") << 1979 << 0;
        QTest::newRow("2100") << 2100 << 0;
    }
    void DateWordOf() {
        QFETCH(int, year);
        QFETCH(int, expected);
        // The leading colons reach the tested function; without them the name would mean this test
        // method.
        QCOMPARE(int(::DateWordOf({year, 3, 5})), expected);
    }

    // A regional name is kept only if it has exactly three characters that Windows-1252 can store.
    // Otherwise the English name is used, not a cut one: "Okt." gives Oct, not Okt.
    void ReportMonthNames_data() {
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("regional");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("English") << 3 << "Mar" << QByteArray("Mar");
        QTest::newRow("four characters") << 9 << "Sept" << QByteArray("Sep");
        QTest::newRow("two characters") << 5 << "Ma" << QByteArray("May");
        QTest::newRow("German") << 5 << "Mai" << QByteArray("Mai");
        // Characters are counted, not bytes: the name takes four bytes in UTF-8 but three in
        // Windows-1252.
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
            // Tries each locale before the environment is touched, so a machine without them skips
            // the test.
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
        // Restored before the comparisons, because a failing QCOMPARE leaves the method at once.
        // If the variable was unset it becomes empty, which the C library treats alike.
        qputenv("LC_ALL", saved);
        QCOMPARE(QString::fromStdString(russian), QString::fromUtf8("\u0441\u0435\u043d"));
        QCOMPARE(russianReport, std::string("Sep"));
        QCOMPARE(may, std::string("Mai"));
        QCOMPARE(march, std::string("M\xe4r"));
    }

    void IsoText() {
        QCOMPARE(IsoDateText(PackDate(2024, 3, 5)), std::string("2024-03-05"));
        // A word that is no calendar date gives an empty text.
        QCOMPARE(IsoDateText(PackDate(2024, 4, 31)), std::string());
        QCOMPARE(IsoDateText(32), std::string());
    }
};

QTEST_APPLESS_MAIN(TestCalendar)
#include "test_calendar.moc"
