// The trends window on a full 65,535-record Milebook.dbf, from the press of the averages window's Trends
// button to the first chart painted, against a bare QChartView painting a scatter series of the same
// fill-ups (date against miles per gallon). Each side is a whole process that starts Qt, draws once and
// ends, and reports the milliseconds from its start mark to the paint; they run alternately and the
// medians and their ratio are printed. Target: at most 1.5 times the
// bare chart. Run by hand: trends_bench. Internal: trends_bench ours FOLDER, trends_bench bare FOLDER.
#include "average/average.h"
#include "benchsupport.h"
#include "calc/calcunit.h"
#include "trends/trends.h"
#include "trends/trendscore.h"
#include "ui/look.h"
#include "ui/qtseam.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QDateTimeAxis>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>
#include <QValueAxis>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Ends the run once a chart view has painted: the first paint of any viewport it watches, finished.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(std::function<void()> done) : done_(std::move(done)) {}
    void Watch(QChartView* view) { view->viewport()->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, this, [this] { done_(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> done_;
    bool seen_ = false;
};

void Report(Clock::time_point start) {
    std::printf("%.3f\n", std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

// Runs one side as its own process and returns the milliseconds it reported.
double RunSide(const std::string& folder, const char* side, const std::string& out) {
    bench::RunSeconds({bench::Self(), side, folder}, out.c_str());
    double ms = 0;
    FILE* f = std::fopen(out.c_str(), "r");
    if (f == nullptr || std::fscanf(f, "%lf", &ms) != 1) {
        std::fprintf(stderr, "%s reported no time\n", side);
        std::exit(1);
    }
    std::fclose(f);
    return ms;
}

int Ours(const std::string& folder) {
    int argc = 1;
    char name[] = "trends_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QtSeam seam;
    Database db(folder, seam);
    TCalcForm calc(db, seam);
    Look::SetMainWindow(&calc);
    db.OpenDatabase();
    if (!db.IsOpen()) {
        return 1;
    }
    TAverageForm averages(db, seam, &calc);
    TTrendsForm trends(db, seam, &calc);
    averages.SetTrendsOpener([&trends](const AveragesState& state) { trends.OpenOn(state); });
    FirstPaint painted([&trends] { trends.reject(); });
    for (QChartView* view : trends.findChildren<QChartView*>()) {
        painted.Watch(view);
    }
    const Clock::time_point start = Clock::now();
    averages.findChild<QPushButton*>(QStringLiteral("TrendsBtn"))->click(); // returns when closed
    Report(start);
    db.CloseDatabase();
    return 0;
}

int Bare(const std::string& folder) {
    int argc = 1;
    char name[] = "trends_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const Clock::time_point start = Clock::now();
    bench::QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    TripRecord buffer;
    Trends trends;
    if (!ReadTrends(db, TrendsRange{}, buffer, trends)) {
        return 1;
    }
    auto* series = new QScatterSeries;
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(trends.FillUps.size()));
    for (const FillUp& f : trends.FillUps) {
        const CivilDate d = UnpackDate(f.Date);
        points.append(
            QPointF(static_cast<double>(QDate(d.year, d.month, d.day).startOfDay().toMSecsSinceEpoch()),
                    f.MilesPerGallon));
    }
    series->replace(points);
    series->setMarkerSize(6);
    auto* chart = new QChart;
    chart->addSeries(series);
    auto* x = new QDateTimeAxis;
    x->setFormat(QStringLiteral("MMM yyyy"));
    auto* y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    QChartView view(chart);
    view.resize(760, 420);
    FirstPaint painted([&app] { app.quit(); });
    painted.Watch(&view);
    view.show();
    app.exec();
    Report(start);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (argc == 3 && std::strcmp(argv[1], "ours") == 0) {
        return Ours(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "bare") == 0) {
        return Bare(argv[2]);
    }
    const std::string folder = bench::MakeDatabase();
    const std::string out = folder + "/side.txt";
    RunSide(folder, "ours", out); // warm the page cache and the font cache for both
    RunSide(folder, "bare", out);
    std::vector<double> ours;
    std::vector<double> bare;
    for (int i = 0; i < 9; ++i) {
        ours.push_back(RunSide(folder, "ours", out));
        bare.push_back(RunSide(folder, "bare", out));
    }
    const double ratio = bench::Median(ours) / bench::Median(bare);
    std::printf("Trends window on 65,535 records, to the first chart painted\n  milebook %8.2f ms\n"
                "  bare     %8.2f ms\n  ratio    %8.2f\n",
                bench::Median(ours), bench::Median(bare), ratio);
    std::printf("  target   at most 1.5 times the bare chart: %s\n", ratio <= 1.5 ? "met" : "NOT met");
    std::remove(out.c_str());
    std::remove((folder + "/Milebook.dbf").c_str());
    rmdir(folder.c_str());
    return 0;
}
