// Opens arbitrary bytes as Milebook.dbf and reads and formats every field of every record.
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/figures.h"
#include "store/oddprocs.h"
#include "store/quietseam.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The folder is made on the first call and kept for the life of the process, so successive inputs
// share one path.
const std::string& Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/milebook-fuzz-XXXXXX";
        return std::string(mkdtemp(name));
    }();
    return folder;
}

// Adds up the text lengths across inputs, so that each formatted string has a use; the total
// itself is never read.
size_t sink = 0;

void Use(const std::string& s) {
    sink += s.size();
}

void FormatNumber(double v) {
    Use(PaddedFixed(11, 2, v));
    Use(PaddedFixed(9, 0, v));
    Use(PanelFigure(v, 2));
    Use(PanelFigure(v, 0));
}

void FormatDate(DateWord d) {
    Use(DateText(d, 0));
    Use(DateText(d, 1));
    Use(DateTextShort(d));
    Use(DateEntryText(d));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/Milebook.dbf";
    // Mode "wb" empties the file first, so a short input keeps no tail of a longer one before it.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, f);
    // Closing flushes the bytes to the file, which must happen before the database opens it.
    std::fclose(f);

    QuietSeam seam;
    seam.printErrors = false;
    Database db(Folder(), seam);
    db.OpenDatabase();
    // The result of the open is not consulted: the header is formatted as it stands, even after a
    // file that was refused.
    const HeaderRecord& h = db.Header;
    Use(Cp1252ToUtf8(h.VehicleName()));
    Use(Cp1252ToUtf8(h.SearchText()));
    for (double v : {h.TankSize(), h.MpgHigh(), h.MpgLow(), h.CostHigh(), h.CostLow()}) {
        FormatNumber(v);
    }
    FormatDate(h.LastBackupDate());
    // Record numbers start at 1, so a last number of 0 skips the loop.
    for (int n = 1; n <= db.LastRecordNumber(); ++n) {
        db.ReadRecord(n, db.RecordBuffer);
        const TripRecord& r = db.RecordBuffer;
        for (int i = 1; i <= 3; ++i) {
            Use(Cp1252ToUtf8(r.Note(i)));
        }
        for (double v : {r.Distance(), r.FuelLitres(), r.FuelCost()}) {
            FormatNumber(v);
        }
        FormatDate(r.EntryDate());
        FormatDate(r.AmendDate());
        const double miles = DistanceInMiles(r.Distance(), r.DistUnit());
        // Distance and fuel are the divisors in figures such as cost per 100 miles and miles per
        // gallon, so a record with either near zero skips all three calculations.
        if (!IsNearZero(miles) && !IsNearZero(r.FuelLitres())) {
            for (const ResultsSet& s :
                 {ComputeResults(miles, r.FuelLitres(), r.FuelCost(), h.TankSize()),
                  ComputeBrowserResults(miles, r.FuelLitres(), r.FuelCost(), h.TankSize()),
                  ComputeAverageResults(miles, r.FuelLitres(), r.FuelCost(), h.TankSize())}) {
                for (double v : {s.MilesPerGallon, s.MilesPerLitre, s.KmPerLitre, s.CostPer100Miles,
                                 s.CostPer100Km, s.MaxMilesPerTank, s.MaxKmPerTank}) {
                    FormatNumber(v);
                }
            }
        }
    }
    // A second pass takes the sequential path, from record 1 again; a failed read ends it as the
    // end of the file does, so it cannot spin on a bad record.
    db.SeekRecord(1);
    TripRecord scanned;
    while (!db.AtEndOfFile() && db.ReadNextRecord(scanned)) {
        FormatDate(scanned.EntryDate());
    }
    return 0;
}
