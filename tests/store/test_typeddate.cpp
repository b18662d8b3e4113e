/*
 * Follows a typed date from a regional pattern to a packed date and back to text. DateStyleOf
 * turns a pattern into field order and separator, ParseTypedDate reads text by that style into a
 * DateWord or gives a reason for refusing it, and TypedDateText writes the form that a box shows.
 * The tables fix the style of each pattern, then the readings and refusals, and the last slot
 * joins writer and reader in a round trip. No slot depends on another.
 */
#include "store/typeddate.h"

#include <QTest>

// Lets a test column hold a DayOrder and QFETCH take it out again. The macro has to stand at
// global scope, ahead of the class that uses the type.
Q_DECLARE_METATYPE(DayOrder)

// Typed dates under five regional settings, each pattern as the locale gives it.
class TestTypedDate : public QObject {
    Q_OBJECT

private slots:
    // The same locale can arrive in two notations, Qt's letters or the C library's percent signs,
    // and both must give the same style.
    void StyleOfRegionalPatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<DayOrder>("order");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("hint");
        // Qt's short formats and the C library's D_FMT of the same locales.
        QTest::newRow("de_DE Qt") << "dd.MM.yy" << DayOrder::DayMonthYear << "."
                                  << "DD.MM.YYYY";
        QTest::newRow("de_DE C") << "%d.%m.%Y" << DayOrder::DayMonthYear << "."
                                 << "DD.MM.YYYY";
        // The pattern's own widths do not reach the hint: M/d/yy has single letters and a short
        // year, yet the hint asks for two digits, two digits and four.
        QTest::newRow("en_US Qt") << "M/d/yy" << DayOrder::MonthDayYear << "/"
                                  << "MM/DD/YYYY";
        QTest::newRow("en_US C") << "%m/%d/%Y" << DayOrder::MonthDayYear << "/"
                                 << "MM/DD/YYYY";
        QTest::newRow("en_GB Qt") << "dd/MM/yyyy" << DayOrder::DayMonthYear << "/"
                                  << "DD/MM/YYYY";
        QTest::newRow("sv_SE Qt") << "yyyy-MM-dd" << DayOrder::YearMonthDay << "-"
                                  << "YYYY-MM-DD";
        // Japanese separates with letters: shown and written with a slash.
        QTest::newRow("ja_JP C") << "%Y\u5e74%m\u6708%d\u65e5" << DayOrder::YearMonthDay << "/"
                                 << "YYYY/MM/DD";
    }
    void StyleOfRegionalPatterns() {
        QFETCH(QString, pattern);
        QFETCH(DayOrder, order);
        QFETCH(QString, separator);
        QFETCH(QString, hint);
        // toStdString() gives UTF-8, so the Japanese pattern reaches DateStyleOf with several
        // bytes for each of its letters.
        const DateStyle style = DateStyleOf(pattern.toStdString());
        QCOMPARE(style.order, order);
        QCOMPARE(QString(QChar(style.separator)), separator);
        QCOMPARE(QString::fromStdString(DateFormHint(style)), hint);
    }

    // What each form reads as, or why it is refused; both sides of each boundary.
    void ReadsTypedDates_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("iso"); // "" when refused
        QTest::addColumn<QString>("error");
        const char* de = "dd.MM.yy";
        const char* us = "M/d/yy";
        const char* gb = "dd/MM/yyyy";
        const char* sv = "yyyy-MM-dd";
        const char* ja = "%Y\u5e74%m\u6708%d\u65e5";
        QTest::newRow("de full") << de << "03.11.2026"
                                 << "2026-11-03"
                                 << "";
        // Leading zeros may be left out, and a two-digit year counts from 2000: 26 becomes 2026.
        QTest::newRow("de short") << de << "3.11.26"
                                  << "2026-11-03"
                                  << "";
        QTest::newRow("de blanks around") << de << " 03.11.2026 "
                                          << "2026-11-03"
                                          << "";
        // Without separators the digits are split by position: 03, 11 and 26. Eight digits, as in
        // the next row, leave four for the year.
        QTest::newRow("de six digits") << de << "031126"
                                       << "2026-11-03"
                                       << "";
        QTest::newRow("de eight digits") << de << "03112026"
                                         << "2026-11-03"
                                         << "";
        // Seven digits fit neither the six-digit nor the eight-digit form, so the text is refused
        // rather than read as the year 202.
        QTest::newRow("de cut digits") << de << "0311202"
                                       << ""
                                       << "is not a date";
        // The ISO form is accepted under a day-first style too, with the year taken from the
        // front.
        QTest::newRow("de ISO") << de << "2026-11-03"
                                << "2026-11-03"
                                << "";
        QTest::newRow("de 29 Feb leap") << de << "29.02.2028"
                                        << "2028-02-29"
                                        << "";
        // 2027 is not a leap year. The reason names the impossible day instead of moving the date
        // on to 1 March.
        QTest::newRow("de 29 Feb common") << de << "29.02.2027"
                                          << ""
                                          << "there is no 29 February 2027";
        QTest::newRow("de 28 Feb common") << de << "28.02.2027"
                                          << "2027-02-28"
                                          << "";
        QTest::newRow("us month first") << us << "11/03/2026"
                                        << "2026-11-03"
                                        << "";
        // Both 12 and 01 could be a month, so only the style decides: month first gives 1
        // December, where day first would give 12 January.
        QTest::newRow("us 12/01/26") << us << "12/01/26"
                                     << "2026-12-01"
                                     << "";
        QTest::newRow("us month 12") << us << "12/31/2026"
                                     << "2026-12-31"
                                     << "";
        // 13 cannot be a month, and the text is not tried again with the day first, although 13
        // January 2026 exists.
        QTest::newRow("us month 13") << us << "13/01/2026"
                                     << ""
                                     << "there is no month 13";
        // The typed separator need not be the style's own. The dashes change nothing in the order:
        // 11 is still the month.
        QTest::newRow("us dashes") << us << "11-03-2026"
                                   << "2026-11-03"
                                   << "";
        // Six digits are read day first even under the US style: 031126 is 3 November, not 11
        // March. Eight digits, in the next row, do follow the style, so 11032026 is the same day
        // with the month in front.
        QTest::newRow("us six digits day first") << us << "031126"
                                                 << "2026-11-03"
                                                 << "";
        QTest::newRow("us eight digits month first") << us << "11032026"
                                                     << "2026-11-03"
                                                     << "";
        QTest::newRow("gb 30 April") << gb << "30/04/2026"
                                     << "2026-04-30"
                                     << "";
        QTest::newRow("gb 31 April") << gb << "31/04/2026"
                                     << ""
                                     << "there is no 31 April 2026";
        // Zero is caught as a day that does not exist, with the number in the reason, and not as a
        // malformed text.
        QTest::newRow("gb day 0") << gb << "0/04/2026"
                                  << ""
                                  << "there is no 0 April 2026";
        QTest::newRow("gb day 1") << gb << "1/04/2026"
                                  << "2026-04-01"
                                  << "";
        QTest::newRow("gb points") << gb << "03.11.2026"
                                   << "2026-11-03"
                                   << "";
        QTest::newRow("sv year first") << sv << "2026-11-03"
                                       << "2026-11-03"
                                       << "";
        // Under a year-first style a two-digit first field is the year: 26-11-03 is 3 November
        // 2026, not the 26th of a month.
        QTest::newRow("sv two-digit year first") << sv << "26-11-03"
                                                 << "2026-11-03"
                                                 << "";
        QTest::newRow("sv eight digits") << sv << "20261103"
                                         << "2026-11-03"
                                         << "";
        // The pattern's separators are letters, but dates are typed with the slash that the style
        // substitutes for them.
        QTest::newRow("ja slashes") << ja << "2026/11/03"
                                    << "2026-11-03"
                                    << "";
        // The years a log can hold.
        QTest::newRow("year 1979") << gb << "31/12/1979"
                                   << ""
                                   << "the year 1979 lies outside 1980 to 2099";
        QTest::newRow("year 1980") << gb << "01/01/1980"
                                   << "1980-01-01"
                                   << "";
        QTest::newRow("year 2099") << gb << "31/12/2099"
                                   << "2099-12-31"
                                   << "";
        QTest::newRow("year 2100") << gb << "01/01/2100"
                                   << ""
                                   << "the year 2100 lies outside 1980 to 2099";
        // Two-digit years have no turning point: 00 is 2000 and 99, in the next row, is 2099, so
        // 1999 cannot be meant by 99. Both ends lie within the permitted years.
        QTest::newRow("two-digit 00") << gb << "01/01/00"
                                      << "2000-01-01"
                                      << "";
        QTest::newRow("two-digit 99") << gb << "31/12/99"
                                      << "2099-12-31"
                                      << "";
        // Never cut: a three-digit year or field is refused, not shortened.
        QTest::newRow("three-digit year") << gb << "03/11/202"
                                          << ""
                                          << "is not a date";
        // The value 003 would be a valid day, but the field has three digits, and its width alone
        // gets it refused.
        QTest::newRow("three-digit day") << gb << "003/11/2026"
                                         << ""
                                         << "is not a date";
        QTest::newRow("two fields") << gb << "03/11"
                                    << ""
                                    << "is not a date";
        QTest::newRow("four fields") << gb << "03/11/20/26"
                                     << ""
                                     << "is not a date";
        QTest::newRow("empty field") << gb << "03//2026"
                                     << ""
                                     << "is not a date";
        QTest::newRow("letters") << gb << "3 Nov 2026"
                                 << ""
                                 << "is not a date";
        // Empty text has a reason of its own, apart from text that cannot be read as a date.
        QTest::newRow("empty") << gb << ""
                               << ""
                               << "no date";
    }
    void ReadsTypedDates() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QString, iso);
        QFETCH(QString, error);
        // 7 is a marker: after a refusal it must still be there, which shows that ParseTypedDate
        // writes its result only on success.
        DateWord date = 7;
        std::string why;
        const bool read = ParseTypedDate(text.toStdString(), DateStyleOf(locale.toStdString()), date, why);
        // An empty iso column is what marks a row as a refusal, so one table serves both outcomes.
        QCOMPARE(read, !iso.isEmpty());
        if (read) {
            // The packed date is taken apart and padded to ISO form, so a failure prints a
            // readable date instead of a bare number.
            const CivilDate d = UnpackDate(date);
            QCOMPARE(QString::asprintf("%04d-%02d-%02d", d.year, d.month, d.day), iso);
        } else {
            QCOMPARE(date, DateWord(7)); // left alone
            // The column holds only a part of the reason, so the message may say more around it. A
            // mismatch prints the whole message.
            QVERIFY2(QString::fromStdString(why).contains(error), why.c_str());
        }
    }

    // The form a box shows reads back as the same date, in every order.
    void TextReadsBack() {
        // One pattern for each field order. With the first day, an ordinary day and the last day
        // of the permitted years, that makes nine round trips.
        for (const char* pattern : {"dd.MM.yy", "M/d/yy", "yyyy-MM-dd"}) {
            const DateStyle style = DateStyleOf(pattern);
            for (const DateWord date :
                 {PackDate(1980, 1, 1), PackDate(2026, 11, 3), PackDate(2099, 12, 31)}) {
                DateWord back = 0;
                std::string why;
                // Writer and reader get the same style; with different ones 11/03 could come back
                // as 11 March.
                QVERIFY(ParseTypedDate(TypedDateText(date, style), style, back, why));
                QCOMPARE(back, date);
            }
        }
        // The round trip alone would also pass with a short form, so this fixes the exact text:
        // two-digit fields and a four-digit year, although the pattern says M/d/yy.
        QCOMPARE(TypedDateText(PackDate(2026, 11, 3), DateStyleOf("M/d/yy")), std::string("11/03/2026"));
        // A zero DateWord stands for no date and gives an empty text, which ParseTypedDate would
        // refuse.
        QCOMPARE(TypedDateText(0, DateStyleOf("M/d/yy")), std::string());
    }
};

QTEST_APPLESS_MAIN(TestTypedDate)
#include "test_typeddate.moc"
