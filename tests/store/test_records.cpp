/*
 * Checks the byte layout of the header and trip records and the packing of date words. Expected
 * bytes and offsets are written out by hand, so a field that moves fails here even when its setter
 * and getter still agree with each other. The helpers turn records into byte arrays or lists of
 * differing offsets, which the tests compare with literal ranges. No test depends on another; each
 * builds its own records.
 */
#include "store/records.h"

#include <QTest>
#include <cstring>

namespace {

QByteArray Raw(const RecordBytes& r) {
    return QByteArray(reinterpret_cast<const char*>(r.Data()), RecordSize);
}

// Overwrites whatever the constructor of R set, so every byte starts with the one known value. R
// needs a writable Data() of at least RecordSize bytes.
template <typename R> R Filled(uint8_t value) {
    R r;
    std::memset(r.Data(), value, RecordSize);
    return r;
}

// Offsets at which two records differ.
QList<int> Differences(const RecordBytes& a, const RecordBytes& b) {
    QList<int> out;
    for (int i = 0; i < RecordSize; ++i) {
        if (a.Data()[i] != b.Data()[i]) {
            out << i;
        }
    }
    return out;
}

// The end is exclusive: Range(18, 2) gives 18 and 19. Offsets ascend as in Differences, so the two
// lists compare directly.
QList<int> Range(int from, int count) {
    QList<int> out;
    for (int i = from; i < from + count; ++i) {
        out << i;
    }
    return out;
}

} // namespace

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void NewHeaderBytes() {
        QByteArray expected;
        // Texts are stored as a length byte, the characters and unused room: 11 and "Mazda Bongo"
        // fill offsets 0 to 11, and one zero byte completes the 12-character capacity.
        expected += char(11);
        expected += "Mazda Bongo";
        expected += char(0);
        expected += char(6);
        expected += "Search";
        expected += QByteArray(21, 0);
        expected += QByteArray::fromHex("86000000005C"
                                        "860000000020"
                                        "850000000020"
                                        "820000000000"
                                        "810000000000");
        // The pieces up to here add up to 71 bytes (41 before the five six-byte numbers, 30 in
        // them). Padding to 254 puts the last two bytes at the very end of the record.
        expected += QByteArray(254 - 71, 0);
        expected += QByteArray::fromHex("0100");
        QCOMPARE(expected.size(), RecordSize);
        QCOMPARE(Raw(HeaderRecord::Defaults()).toHex(), expected.toHex());
    }

    void HeaderFieldsReadBack() {
        const HeaderRecord h = HeaderRecord::Defaults();
        QCOMPARE(h.VehicleName(), std::string("Mazda Bongo"));
        QCOMPARE(h.SearchText(), std::string("Search"));
        QVERIFY(h.TankSize() == 55.0 && h.MpgHigh() == 40.0 && h.MpgLow() == 20.0);
        QVERIFY(h.CostHigh() == 2.0 && h.CostLow() == 1.0);
        QCOMPARE(h.CurrentRecord(), uint16_t{1});
        QCOMPARE(h.RecordCount(), uint16_t{0});
        QCOMPARE(h.LastBackupDate(), DateWord{0});
    }

    // Each setter changes its own bytes and nothing else, so reserved bytes survive every rewrite.
    void SettersTouchOnlyTheirField() {
        // A setter that writes the byte already there goes unnoticed by Differences, so the fill
        // must not occur in any value set below.
        const auto before = Filled<TripRecord>(0xAB);
        struct Case {
            void (*set)(TripRecord&);
            QList<int> bytes;
        };
        // Ranges are offset and length. The note case expects 3 bytes, not the whole field: the
        // length byte at 83 and two characters.
        const Case cases[] = {
            {[](TripRecord& r) { r.SetDistance(1.0); }, Range(0, 6)},
            {[](TripRecord& r) { r.SetFuelLitres(1.0); }, Range(6, 6)},
            {[](TripRecord& r) { r.SetFuelCost(1.0); }, Range(12, 6)},
            {[](TripRecord& r) { r.SetDistUnit(1); }, Range(18, 2)},
            {[](TripRecord& r) { r.SetCostMode(1); }, Range(20, 2)},
            {[](TripRecord& r) { r.SetNote(2, "ab"); }, Range(83, 3)},
            {[](TripRecord& r) { r.SetInvalidFlag(1); }, Range(246, 2)},
            {[](TripRecord& r) { r.SetGarbageFlag(1); }, Range(248, 2)},
            {[](TripRecord& r) { r.SetEntryDate(33); }, Range(250, 2)},
            {[](TripRecord& r) { r.SetAmendDate(33); }, Range(252, 2)},
        };
        for (const Case& c : cases) {
            TripRecord after = before;
            c.set(after);
            QCOMPARE(Differences(before, after), c.bytes);
        }
        HeaderRecord h = Filled<HeaderRecord>(0xAB);
        const HeaderRecord hb = h;
        h.SetVehicleName("Van");
        h.SetTotalsInKm(1);
        h.SetLastBackupDate(0x4A21);
        QCOMPARE(Differences(hb, h), Range(0, 4) + Range(39, 2) + Range(248, 2));
    }

    void ShortTexts() {
        TripRecord r;
        r.SetNote(1, "a long first text");
        r.SetNote(1, "short");
        QCOMPARE(r.Note(1), std::string("short"));
        // The tail of the longer text stays behind the new one.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(r.Data()) + 23 + 5, 3), QByteArray("g f"));

        // One character more than the field holds: the 61st is cut, and the length byte at 144
        // says 60. The text ends at 204.
        const std::string sixty(60, 'x');
        r.SetNote(3, sixty + "y");
        QCOMPARE(r.Note(3), sixty);
        QCOMPARE(int(r.Data()[144]), 60);
        QCOMPARE(int(r.Data()[205]), 0); // the byte after the field is not touched

        // A damaged length byte reads as the capacity, never beyond the field.
        r.Data()[22] = 200;
        QCOMPARE(r.Note(1).size(), size_t{60});
        HeaderRecord h;
        h.Data()[0] = 255;
        QCOMPARE(h.VehicleName().size(), size_t{12});
    }

    void DateWords_data() {
        QTest::addColumn<int>("word");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        // 33 is 1 * 32 + 1: month 1, day 1, and zero years after 1980. In the next row 0x4A21 is
        // 37 * 512 + 32 + 1, which gives 1980 + 37.
        QTest::newRow("first real date") << 33 << 1980 << 1 << 1;
        QTest::newRow("2017") << 0x4A21 << 2017 << 1 << 1;
        QTest::newRow("2004") << int(PackDate(2004, 1, 5)) << 2004 << 1 << 5;
    }
    void DateWords() {
        QFETCH(int, word);
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QCOMPARE(int(PackDate(year, month, day)), word);
        const CivilDate d = UnpackDate(static_cast<DateWord>(word));
        QCOMPARE(d.year, year);
        QCOMPARE(d.month, month);
        QCOMPARE(d.day, day);
        QVERIFY(IsValidDateWord(static_cast<DateWord>(word)));
        // 32 has a month but day 0, and 0 has neither, so both must be refused.
        QVERIFY(!IsValidDateWord(32) && !IsValidDateWord(0));
    }
};

QTEST_APPLESS_MAIN(TestRecords)
#include "test_records.moc"
