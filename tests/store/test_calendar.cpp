#include "store/calendar.h"

#include <QTest>

// The calendar that every date check of the program asks.
class TestCalendar : public QObject {
    Q_OBJECT
private slots:
    void CalendarDates_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<bool>("calendar");
        QTest::newRow("no date") << 32 << false;
        QTest::newRow("1 Jan 1980") << 33 << true;
        QTest::newRow("29 Feb 2024") << int(PackDate(2024, 2, 29)) << true;
        QTest::newRow("29 Feb 2023") << int(PackDate(2023, 2, 29)) << false;
        QTest::newRow("29 Feb 2000") << int(PackDate(2000, 2, 29)) << true;
        QTest::newRow("28 Feb 2100") << int(PackDate(2100, 2, 28)) << true;
        QTest::newRow("29 Feb 2100") << int(PackDate(2100, 2, 29)) << false;
        QTest::newRow("30 Apr") << int(PackDate(2024, 4, 30)) << true;
        QTest::newRow("31 Apr") << int(PackDate(2024, 4, 31)) << false;
        QTest::newRow("day 0") << int(PackDate(2024, 5, 0)) << false;
        QTest::newRow("month 12") << int(PackDate(2024, 12, 31)) << true;
        QTest::newRow("month 13") << int(PackDate(2024, 13, 1)) << false;
    }

    void CalendarDates() {
        QFETCH(int, word);
        QTEST(IsCalendarDate(static_cast<DateWord>(word)), "calendar");
    }

    void IsoText() {
        QCOMPARE(IsoDateText(PackDate(2024, 3, 5)), std::string("2024-03-05"));
        QCOMPARE(IsoDateText(PackDate(2024, 4, 31)), std::string());
        QCOMPARE(IsoDateText(32), std::string());
    }
};

QTEST_APPLESS_MAIN(TestCalendar)
#include "test_calendar.moc"
