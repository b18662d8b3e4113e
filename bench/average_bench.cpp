// Apply of the averages window with both date boxes empty over a 65,535-record Milebook.dbf (the earliest
// and latest dates and the totals, the missed-fill-up rule included, in one pass), against `cat FILE FILE
// FILE >/dev/null`, the three passes it once took. Both run as whole processes, alternated; the medians and
// their ratio are printed. Target: within 1.5x.
// Run by hand: average_bench. Internal: average_bench apply-once FOLDER.
#include "average/averagecore.h"
#include "benchsupport.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "apply-once") == 0) {
        bench::QuietSeam seam;
        Database db(argv[2], seam);
        db.OpenDatabase();
        AveragesState state;
        if (ApplyAverages(db, state, "", "") != ApplyEnd::Done) {
            return 1;
        }
        std::printf("%d records, %s miles\n", state.RecordsFound,
                    PanelFigure(state.PeriodDistance, 2).c_str());
        return 0;
    }
    const std::string folder = bench::MakeDatabase();
    const std::string file = folder + "/Milebook.dbf";
    const double ratio = bench::Compare("Apply with both date boxes empty, 65,535 records",
                                        {bench::Self(), "apply-once", folder}, "/dev/null", "cat x3",
                                        {"cat", file, file, file}, "/dev/null");
    std::printf("  target   within 1.5x: %s\n", ratio <= 1.5 ? "met" : "NOT met");
    std::remove(file.c_str());
    rmdir(folder.c_str());
    return 0;
}
