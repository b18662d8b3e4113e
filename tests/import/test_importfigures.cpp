// Figures that make sense: a price column that holds the amounts paid, a total that disagrees with its
// price, a file without costs, a full-tank mark never used, and a distance too long for one record.
#include "import/importcore.h"
#include "store/oddprocs.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

std::string Two(double value) {
    return PlainFixed(12, 2, value, ".");
}

double TotalCost(const ImportPlan& plan) {
    double cost = 0;
    for (const TripRecord& r : plan.rows) {
        cost += r.FuelCost();
    }
    return cost;
}

std::string Lines(const QString& rows) {
    return rows.split('|').join('\n').toStdString() + "\n";
}

} // namespace

class TestImportFigures : public QObject {
    Q_OBJECT
private slots:
    void PriceColumnThatHoldsTotals_data();
    void PriceColumnThatHoldsTotals();
    void PriceQuestionSaysBothReadings();
    void CurrencyColumnPicksTheBand_data();
    void CurrencyColumnPicksTheBand();
    void CurrencyColumnOfTwoCurrencies();
    void AnsweredPricesBeyondTheBandAreWarned_data();
    void AnsweredPricesBeyondTheBandAreWarned();
    void FileWithoutCosts();
    void EveryRowPartial();
    void DistanceTooLongForOneRecord();
    void UnitsProvedByMostRows_data();
    void UnitsProvedByMostRows();
};

void TestImportFigures::PriceColumnThatHoldsTotals_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("answer");     // PriceMeaning
    QTest::addColumn<QString>("column"); // --column, or ""
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("cost"); // the total stored, when not asked
    const int unknown = int(PriceMeaning::Unknown), total = int(PriceMeaning::Total),
              perLitre = int(PriceMeaning::PerLitre);
    const QByteArray ppl = QByteArray::fromStdString(GoldenText("import/uk_ppl.csv"));
    const QByteArray trip = QByteArray::fromStdString(GoldenText("import/trip_total.csv"));
    // A column of pence per litre beside it: its figures times the litres give the price column. The first
    // row is the starting reading.
    QTest::newRow("PPL beside it") << ppl << unknown << "" << true << "";
    QTest::newRow("PPL beside it, answered: the amount paid") << ppl << total << "" << false << "248.78";
    QTest::newRow("PPL beside it, --column Price=cost")
        << ppl << unknown << "Price=cost" << false << "248.78";
    // Figures that follow the fuel bought, as totals do, with nothing else to go by.
    QTest::newRow("trip log of totals") << trip << unknown << "" << true << "";
    QTest::newRow("trip log, answered: the amount paid") << trip << total << "" << false << "258.38";
    // The same figures read as a price per litre, as the user said.
    QTest::newRow("trip log, answered: per litre") << trip << perLitre << "" << false << "9590.65";
    // A price beyond what a litre costs in pounds, with quantities too alike to show anything else.
    QTest::newRow("beyond the pound's band")
        << QByteArray("Date,Miles,Litres,Price\n2024-06-01,300,40,\xC2\xA3"
                      "60.00\n"
                      "2024-06-08,300,41,\xC2\xA3"
                      "61.50\n")
        << unknown << "" << true << "";
    QTest::newRow("within the pound's band")
        << QByteArray("Date,Miles,Litres,Price\n2024-06-01,300,40,\xC2\xA3"
                      "1.50\n"
                      "2024-06-08,300,41,\xC2\xA3"
                      "1.52\n")
        << unknown << "" << false << "122.32";
    // Real prices per litre: steady while the fuel bought varies.
    QTest::newRow("prices that do not follow the fuel")
        << QByteArray("Date,Miles,Litres,Price\n2024-06-01,300,20,1.50\n2024-06-08,300,45,1.52\n"
                      "2024-06-15,300,30,1.49\n2024-06-22,300,50,1.55\n")
        << unknown << "" << false << "220.60";
    // A total beside it that the price times the fuel gives settles that the price is a price, even in
    // a currency whose band knows nothing of it.
    QTest::newRow("a total proves the price")
        << QByteArray(
               "Date,Miles,Litres,Price,Total\n2024-06-01,300,20,150,3000\n2024-06-08,300,45,152,6840\n"
               "2024-06-15,300,30,149,4470\n2024-06-22,300,50,155,7750\n")
        << unknown << "" << false << "22060.00";
}

void TestImportFigures::PriceColumnThatHoldsTotals() {
    QFETCH(QByteArray, file);
    QFETCH(int, answer);
    QFETCH(QString, column);
    QFETCH(bool, asked);
    QFETCH(QString, cost);
    ImportOptions options;
    options.price = static_cast<PriceMeaning>(answer);
    options.distance = DistanceChoice::Miles;
    if (!column.isEmpty()) {
        options.columns = {column.toStdString()};
    }
    const ImportPlan plan = PlanImport(file.toStdString(), options);
    if (asked) {
        QCOMPARE(plan.question, ImportQuestion::Price);
        QCOMPARE(plan.priceColumn, std::string("Price"));
        QVERIFY(plan.rows.empty());
        return;
    }
    QVERIFY2(plan.fileError.empty(), plan.fileError.c_str());
    QVERIFY2(!plan.Refused(), plan.rowErrors.empty() ? "" : plan.rowErrors[0].reason.c_str());
    QCOMPARE(QString::fromStdString(Two(TotalCost(plan))), cost);
}

// The question shows what a litre would cost each way, so that the right reading is plain to see.
void TestImportFigures::PriceQuestionSaysBothReadings() {
    ImportOptions options;
    options.distance = DistanceChoice::Miles;
    const ImportPlan plan = PlanImport(GoldenText("import/uk_ppl.csv"), options);
    QCOMPARE(plan.fileError,
             std::string("the column 'Price' may hold the amount paid, not a price (the column beside it of "
                         "prices per unit times the fuel gives its figures): read as a price, a litre costs "
                         "58.17 to 66.70; read as the amount paid, 1.45 to 1.49"));
}

// A file's currency column says what its prices are in: the same figures make sense in koruna and not
// in euros. A sign and a code of one currency are one currency.
void TestImportFigures::CurrencyColumnPicksTheBand_data() {
    QTest::addColumn<QString>("currencies"); // of the two rows
    QTest::addColumn<bool>("asked");
    QTest::newRow("EUR: 60 a litre is no price") << "EUR|EUR" << true;
    QTest::newRow("lower case and the sign") << "eur|\xE2\x82\xAC" << true;
    QTest::newRow("CZK: 60 a litre is a price") << "CZK|CZK" << false;
    QTest::newRow("no currency said") << "|" << false;
}

void TestImportFigures::CurrencyColumnPicksTheBand() {
    QFETCH(QString, currencies);
    QFETCH(bool, asked);
    const QStringList c = currencies.split('|');
    const std::string file = ("Date,Miles,Litres,Price,Currency\n2024-06-01,300,40,60.00," + c[0] +
                              "\n2024-06-08,300,41,61.50," + c[1] + "\n")
                                 .toStdString();
    ImportOptions options;
    const ImportPlan plan = PlanImport(file, options);
    if (asked) {
        QCOMPARE(plan.question, ImportQuestion::Price);
        QVERIFY2(plan.fileError.find("(fuel does not cost that in EUR)") != std::string::npos,
                 plan.fileError.c_str());
        return;
    }
    QVERIFY2(!plan.Refused(), plan.fileError.c_str());
    QCOMPARE(Two(TotalCost(plan)), std::string("4921.50"));
}

// Costs in two currencies would be added up as one: the rows in the currency of fewer rows are refused,
// each named; a currency column that holds something else is named too.
void TestImportFigures::CurrencyColumnOfTwoCurrencies() {
    const ImportPlan plan = PlanImport(Lines("Date,Miles,Litres,Cost,Currency|2024-06-01,300,40,80,CHF|"
                                             "2024-06-08,300,41,61.50,EUR|2024-06-15,300,40,60,EUR|"
                                             "2024-06-22,300,40,\xE2\x82\xAC"
                                             "60,EUR|2024-06-29,300,40,60,\x1B[2J"),
                                       {});
    QCOMPARE(plan.currency, std::string("EUR"));
    QCOMPARE(plan.rowErrors.size(), size_t(2));
    QCOMPARE(plan.rowErrors[0].line, 2);
    QCOMPARE(
        plan.rowErrors[0].reason,
        std::string("the cost is in CHF, while the file's costs are in EUR, as on line 3: a log keeps one "
                    "currency; change the row's cost to EUR or leave the row out"));
    QCOMPARE(plan.rowErrors[1].line, 6);
    QCOMPARE(plan.rowErrors[1].reason,
             std::string("the currency '\\e[2J' is not a currency code such as EUR"));
    QVERIFY(plan.Refused());
}

// Whatever the Price question was answered, or --column named, figures beyond what fuel costs are still
// shown as a warning before anything is stored.
void TestImportFigures::AnsweredPricesBeyondTheBandAreWarned_data() {
    QTest::addColumn<QString>("price"); // the two rows' Price, in pounds
    QTest::addColumn<int>("answer");    // PriceMeaning
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("warning"); // "" for none
    const int unknown = int(PriceMeaning::Unknown), total = int(PriceMeaning::Total);
    const QString beyond =
        "a litre costs 75.00 to 75.61 as the costs are read, while fuel costs 0.20 to 5.00 "
        "a litre in \xC2\xA3: look at what the cost and price columns hold";
    QTest::newRow("answered: the amount paid") << "3000|3100" << total << "" << beyond;
    QTest::newRow("--column Price=cost") << "3000|3100" << unknown << "Price=cost" << beyond;
    QTest::newRow("answered, within the band") << "60|61.50" << total << ""
                                               << "";
}

void TestImportFigures::AnsweredPricesBeyondTheBandAreWarned() {
    QFETCH(QString, price);
    QFETCH(int, answer);
    QFETCH(QString, column);
    QFETCH(QString, warning);
    const QStringList p = price.split('|');
    const std::string file = ("Date,Miles,Litres,Price\n2024-06-01,300,40,\xC2\xA3" + p[0] +
                              "\n2024-06-08,300,41,\xC2\xA3" + p[1] + "\n")
                                 .toStdString();
    ImportOptions options;
    options.price = static_cast<PriceMeaning>(answer);
    if (!column.isEmpty()) {
        options.columns = {column.toStdString()};
    }
    const ImportPlan plan = PlanImport(file, options);
    QVERIFY2(!plan.Refused(), plan.fileError.c_str());
    QCOMPARE(plan.warnings.size(), size_t(warning.isEmpty() ? 0 : 1));
    if (!warning.isEmpty()) {
        QCOMPARE(QString::fromStdString(plan.warnings[0]), warning);
    }
}

void TestImportFigures::FileWithoutCosts() {
    const std::string file = "Date,Odometer (km),Litres\n2024-06-01,1000,40\n2024-06-15,1500,41\n"
                             "2024-06-29,2010,42\n";
    const ImportPlan asked = PlanImport(file, {});
    QCOMPARE(asked.question, ImportQuestion::NoCost);
    QCOMPARE(asked.fileError,
             std::string("the file has no column for the cost (a total cost or a price per litre)"));
    // A file that lacks more than the cost is a question of its columns, not of its costs.
    QCOMPARE(PlanImport("Date,Litres\n2024-06-01,40\n", {}).question, ImportQuestion::Columns);

    ImportOptions noCost;
    noCost.noCost = true;
    const ImportPlan plan = PlanImport(file, noCost);
    QVERIFY2(!plan.Refused(), plan.fileError.c_str());
    QCOMPARE(plan.rows.size(), size_t(2));
    QCOMPARE(TotalCost(plan), 0.0);
    QVERIFY(ImportSummary(plan).find("No costs in the file: every fill-up is stored at cost 0") !=
            std::string::npos);
    // Where the file has a cost, the answer changes nothing.
    const ImportPlan costed = PlanImport("Date,Miles,Litres,Cost\n2024-06-01,300,40,60\n", noCost);
    QCOMPARE(Two(TotalCost(costed)), std::string("60.00"));
    QVERIFY(!costed.noCost);
}

void TestImportFigures::EveryRowPartial() {
    // A phone log whose user never ticked "full": every row merged would make one record of 1,500 km.
    const std::string file =
        Lines("Date,Odometer (km),Litres,Cost,Full|2024-06-01,1000,40,60,no|"
              "2024-06-15,1500,41,61,no|2024-06-29,2010,42,62,no|2024-07-13,2500,39,59,no");
    const ImportPlan asked = PlanImport(file, {});
    QCOMPARE(asked.question, ImportQuestion::AllPartial);
    QVERIFY2(asked.fileError.starts_with("every one of the file's 3 fill-ups is marked partial"),
             asked.fileError.c_str());
    ImportOptions allFull;
    allFull.allFull = true;
    const ImportPlan plan = PlanImport(file, allFull);
    QVERIFY2(!plan.Refused(), plan.fileError.c_str());
    QCOMPARE(plan.rows.size(), size_t(3));
    QCOMPARE(plan.mergedPartials, 0);
    QCOMPARE(plan.markedInvalid, 0);
    // Some rows full: the mark is used, and nothing is asked.
    const ImportPlan used = PlanImport(Lines("Date,Odometer (km),Litres,Cost,Full|2024-06-01,1000,40,60,yes|"
                                             "2024-06-15,1500,21,31,no|2024-06-29,2010,42,62,yes"),
                                       {});
    QVERIFY2(!used.Refused(), used.fileError.c_str());
    QCOMPARE(used.mergedPartials, 1);
}

// The rows around the gap and their dates are named, with what can be done; the limit's both sides.
void TestImportFigures::DistanceTooLongForOneRecord() {
    const ImportPlan plan = PlanImport(Lines("Date,Odometer (km),Litres,Cost|2022-01-10,1000,40,60|"
                                             "2022-01-24,1500,41,61|2023-11-20,11499.99,42,62|"
                                             "2023-12-04,11500,2,3|2023-12-18,21500,40,60"),
                                       {});
    QCOMPARE(plan.rowErrors.size(), size_t(1)); // 9,999.99 fits; 10,000 does not
    QCOMPARE(plan.rowErrors[0].line, 6);
    QCOMPARE(
        plan.rowErrors[0].reason,
        std::string("the distance 10000.00 is over 9999.99, the most one record holds: it runs from line 5 "
                    "(04 Dec 2023) to line 6 (18 Dec 2023); add the fill-ups between them to the file, or "
                    "import the rows to line 5 and those from line 6 on as two files, the second starting "
                    "afresh at its "
                    "first reading"));
    // Distances without readings cannot start afresh: the first row of a file is a fill-up too.
    const ImportPlan trips =
        PlanImport(Lines("Date,Miles,Litres,Cost|2022-01-10,300,40,60|2023-11-20,10000,42,62"), {});
    QCOMPARE(trips.rowErrors.size(), size_t(1));
    QVERIFY2(trips.rowErrors[0].reason.ends_with("(20 Nov 2023); add the fill-ups between them to the file"),
             trips.rowErrors[0].reason.c_str());
}

void TestImportFigures::UnitsProvedByMostRows_data() {
    QTest::addColumn<int>("fitting"); // fill-ups whose economy the litres prove
    QTest::addColumn<bool>("proved");
    // One odd fill-up in five is a row to look at; one in four leaves the units unproved.
    QTest::newRow("4 and 1 odd") << 4 << true;
    QTest::newRow("3 and 1 odd") << 3 << false;
    QTest::newRow("none odd") << 2 << true;
}

// Spritmonitor's German export says km but not the fuel's unit: its l/100km column proves litres. The
// odd fill-up follows an unlogged one: 885 km driven on 30 litres, while the app's figure is 6.00.
void TestImportFigures::UnitsProvedByMostRows() {
    QFETCH(int, fitting);
    QFETCH(bool, proved);
    std::string file = "Datum;Km-Stand;Teil-Km;Spritmenge;Kosten;Tankart;Kraftstoff;Verbrauch\n"
                       "01.01.2024;10000;0;40,00;60,00;3;7;\n";
    int odometer = 10000, day = 2;
    auto row = [&](int distance, const char* economy) {
        odometer += distance;
        file += QString("%1.01.2024;%2;%3;30,00;45,00;1;7;%4\n")
                    .arg(day++, 2, 10, QChar('0'))
                    .arg(odometer)
                    .arg(distance)
                    .arg(economy)
                    .toStdString();
    };
    for (int i = 0; i < fitting; ++i) {
        row(500, "6,00");
    }
    if (fitting != 2) {
        row(885, "6,00");
    }
    const ImportPlan plan = PlanImport(file, {});
    if (!proved) {
        QCOMPARE(plan.question, ImportQuestion::FuelUnit);
        return;
    }
    QVERIFY2(!plan.Refused(), plan.fileError.c_str());
    QCOMPARE(plan.rows[0].FuelLitres(), 30.0);
    if (fitting != 2) {
        QCOMPARE(plan.warnings.size(), size_t(1));
        QCOMPARE(
            plan.warnings[0],
            "line " + std::to_string(fitting + 3) +
                ": the file's own economy figure is not the 3.39 its distance and fuel give, as on the other "
                "rows: look for a fill-up that was not logged before it");
    }
}

QTEST_APPLESS_MAIN(TestImportFigures)
#include "test_importfigures.moc"
