/*
 * Gives tests their trip records, database files, file contents and environment. Database files
 * are a header followed by trips, each RecordSize bytes long, and the helpers write them straight
 * to disk.
 */
#include "support/testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/xattr.h>

TripRecord MakeTrip(const TripSpec& spec) {
    TripRecord r;
    r.SetDistance(spec.distance);
    r.SetFuelLitres(spec.litres);
    r.SetFuelCost(spec.cost);
    r.SetDistUnit(spec.unit);
    r.SetEntryDate(spec.entryDate);
    r.SetAmendDate(spec.entryDate);
    r.SetInvalidFlag(spec.invalid);
    r.SetGarbageFlag(spec.garbage);
    r.SetNote(1, spec.note1);
    return r;
}

// The header is a copy, so the caller's own keeps its count. The stored count is one more than the
// trips, so three trips store 4; it is cut to 16 bits, which 65534 trips just fit.
void WriteDatabaseFile(const std::string& path, const std::vector<TripRecord>& trips, HeaderRecord header) {
    header.SetRecordCount(static_cast<uint16_t>(trips.size() + 1));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(header.Data()), RecordSize);
    for (const TripRecord& t : trips) {
        out.write(reinterpret_cast<const char*>(t.Data()), RecordSize);
    }
}

// A file that cannot be opened reads as an empty string.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutTripAt(const std::string& path, long long n) {
    TripRecord trip;
    trip.SetNote(1, "end");
    // Opening for reading too keeps the existing bytes, and needs the file to exist. The header
    // fills position 0, so an n of 1 is the first trip.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(n * RecordSize));
    out.write(reinterpret_cast<const char*>(trip.Data()), RecordSize);
}

std::string GoldenText(const std::string& name) {
    return ReadFileBytes(std::string(MILEBOOK_TEST_DATA_DIR) + "/" + name);
}

// Changes the whole process and replaces values already set.
void PinHomeAndConfig(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
}

std::map<std::string, std::string> TreeSnapshot(const std::string& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).string();
        // Links are tested first because is_directory follows them.
        if (entry.is_symlink()) {
            tree[path] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            tree["/" + path] = "";
        } else {
            tree[path] = ReadFileBytes(entry.path().string());
        }
    }
    return tree;
}

bool KeepsUserAttributes(const std::string& folder) {
    const std::string probe = folder + "/.attribute-probe";
    WriteFileBytes(probe, "");
    // The file system may refuse user attributes, so the answer comes from trying one.
    const bool kept = ::setxattr(probe.c_str(), "user.milebook.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return kept;
}
