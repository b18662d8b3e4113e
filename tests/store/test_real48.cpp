#include "store/real48.h"

#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

class TestReal48 : public QObject {
    Q_OBJECT
private slots:
    void Encodes_data();
    void Encodes();
};

void TestReal48::Encodes_data() {}
void TestReal48::Encodes() {
    uint8_t b[6];
    QVERIFY(WriteReal48(9999.99, b));
    QCOMPARE(ReadReal48(b), 9999.989999994636);
}

QTEST_APPLESS_MAIN(TestReal48)
#include "test_real48.moc"
