// Benchmark of the browser's text search, run by hand (not by ctest):
//   search_bench           a text-search Find that passes all records of a 65,535-record file without a
//                          match, against `grep -c` of the same text over the same file, each as a whole
//                          process, alternated, medians and their ratio printed (target at most 3)
// Internal: search_bench find-once FOLDER TEXT (one Find, used by the comparison).
#include "browse/dataunitcore.h"
#include "store/datasets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* Missing = "Zanzibar";

class QuietSeam : public Seam {
public:
    void ShowInfo(const std::string&, int) override {}
    std::string AskYesNo(const std::string&, int) override { return "No"; }
    void ShowErrorBox(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void ShowCreatePrompt(Database& db) override { db.CreateDeclined = true; }
    void Beep(BeepKind) override {}
    void SetClipboardText(const std::string&) override {}
    std::optional<std::string> AskSaveFileName(const SaveFileRequest&) override { return std::nullopt; }
    void OpenDocument(const std::string&) override {}
    CivilDate Today() override { return {2024, 3, 5}; }
};

// Every record carries three full-length notes, so the search has all the text there is to read.
std::string MakeDatabase() {
    char name[] = "/tmp/milebook-search-XXXXXX";
    const std::string folder = mkdtemp(name);
    std::vector<uint8_t> bytes(size_t{65535} * RecordSize);
    HeaderRecord h = HeaderRecord::Defaults();
    h.SetRecordCount(65535);
    std::memcpy(bytes.data(), h.Data(), RecordSize);
    const char* const places[] = {"ring road services", "Inverness depot", "ferry terminal at Uig",
                                  "supermarket on the bypass", "motorway north of Carlisle"};
    for (int n = 1; n < 65535; ++n) {
        TripRecord t;
        t.SetDistance(300 + n % 97);
        t.SetFuelLitres(40);
        t.SetFuelCost(60);
        t.SetEntryDate(PackDate(2000 + n % 50, 1 + n % 12, 1 + n % 28));
        for (int k = 1; k <= 3; ++k) {
            std::string note = "Fill-up " + std::to_string(n) + " at the " + places[(n + k) % 5] +
                               ", tyres and oil checked, all well";
            note.resize(TripRecord::NoteCapacity, '.');
            t.SetNote(k, note);
        }
        std::memcpy(bytes.data() + size_t(n) * RecordSize, t.Data(), RecordSize);
    }
    FILE* f = std::fopen((folder + "/Milebook.dbf").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return folder;
}

double RunSeconds(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("spawn");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What a Find does when nothing matches: scan records 1 to the last, then read the record on display again.
int FindOnce(const std::string& folder, const std::string& text) {
    QuietSeam seam;
    Database db(folder, seam);
    db.OpenDatabase();
    TripRecord buffer;
    const FoundNote found = FindNextNote(db, 0, text, buffer);
    db.ReadRecord(1, buffer);
    std::printf("%d\n", found.recordNo);
    return found.recordNo == 0 ? 0 : 1;
}

void Compare(const char* self) {
    const std::string folder = MakeDatabase();
    const std::string file = folder + "/Milebook.dbf";
    std::vector<double> find, grep;
    for (int i = 0; i < 21; ++i) {
        find.push_back(RunSeconds({self, "find-once", folder, Missing}));
        grep.push_back(RunSeconds({"grep", "-c", Missing, file}));
    }
    const double f = Median(find), g = Median(grep);
    std::printf("text search of 65,535 records, no match: %.2f ms (median of 21 runs)\n", f * 1e3);
    std::printf("grep -c of the same text and file:       %.2f ms\n", g * 1e3);
    std::printf("ratio find / grep:                       %.2f (target at most 3)\n", f / g);
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "find-once") == 0) {
        return FindOnce(argv[2], argv[3]);
    }
    Compare(argv[0]);
    return 0;
}
