// Programs adding records race a program that backs up, restores and rebuilds in a loop. Every add that
// reported success must be in the database afterwards, exactly once.
#include "maintfixture.h"

#include <QTest>

#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks and execs RACE_HELPER with args, returning the child's pid, or -1 if the pipe or fork
// fails. When out is given it receives the read end of a pipe on the child's standard output, and
// the caller must close it. A failed exec ends the child with 127, which no check in the test
// accepts.
pid_t Start(const std::vector<std::string>& args, int* out = nullptr) {
    int pipeFds[2] = {-1, -1};
    if (out != nullptr && ::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (out != nullptr) {
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(RACE_HELPER));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(RACE_HELPER, argv.data());
        ::_exit(127);
    }
    // The parent drops its copy of the write end, so a read can reach end of file once the child
    // has exited.
    if (out != nullptr) {
        ::close(pipeFds[1]);
        *out = pipeFds[0];
    }
    return pid;
}

} // namespace

class TestRace : public QObject {
    Q_OBJECT
private slots:
    void AddsSurviveMaintenance() {
        MaintFolder f;
        f.Write("Milebook.dbf", MaintFolder::Trips({3, 1, 2}));
        const std::string folder = f.dir.path().toStdString();
        int maintOut = -1;
        const pid_t maint = Start({"maint", folder, "3000"}, &maintOut);
        QVERIFY(maint > 0);

        constexpr int Writers = 3;
        std::map<pid_t, std::string> running;
        std::set<std::string> stored;
        int next = 0;
        int refused = 0;
        bool maintRunning = true;
        int maintStatus = 0;
        while (maintRunning || !running.empty()) {
            // New writers start only while maintenance runs. After that the outer loop just reaps
            // those still going.
            while (maintRunning && static_cast<int>(running.size()) < Writers) {
                // Each add gets its own note, w1, w2 and so on, so a lost or doubled record can be
                // traced to one add.
                const std::string note = "w" + std::to_string(++next);
                running[Start({"add", folder, note})] = note;
            }
            int status = 0;
            // Reaps whichever child ends first, so maintenance has to be told apart by its pid.
            const pid_t done = ::waitpid(-1, &status, 0);
            QVERIFY(done > 0);
            if (done == maint) {
                maintRunning = false;
                maintStatus = status;
                continue;
            }
            const auto it = running.find(done);
            QVERIFY(it != running.end());
            QVERIFY(WIFEXITED(status));
            if (WEXITSTATUS(status) == 0) {
                stored.insert(it->second);
            } else {
                // Exit codes 1 and 3 count as refusals, and their notes stay out of stored.
                QVERIFY2(WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 1, "an add crashed");
                ++refused;
            }
            running.erase(it);
        }
        char rounds[32] = {};
        const ssize_t got = ::read(maintOut, rounds, sizeof rounds - 1);
        ::close(maintOut);
        QVERIFY(WIFEXITED(maintStatus));
        QCOMPARE(WEXITSTATUS(maintStatus), 0);
        QVERIFY(got > 0 && std::atoi(rounds) > 0);
        QVERIFY(!stored.empty());
        qInfo("%d maintenance rounds, %zu adds stored, %d refused while in use", std::atoi(rounds),
              stored.size(), refused);

        // A multiset keeps repeats, so a note stored twice counts 2 and fails.
        std::multiset<std::string> notes;
        for (const std::string& note : f.Notes("Milebook.dbf")) {
            notes.insert(note);
        }
        for (const std::string& note : stored) {
            QVERIFY2(notes.count(note) == 1, note.c_str());
        }
        // Each round imported one fill-up too.
        for (int round = 1; round <= std::atoi(rounds); ++round) {
            QVERIFY(notes.count("i" + std::to_string(round)) == 1);
        }
        // The 3 are the records written at the start. With 40 adds stored and 5 rounds the file
        // must hold 48, so a refused add that was written anyway shows up here.
        QCOMPARE(notes.size(), stored.size() + 3 + std::atoi(rounds));
    }
};

QTEST_APPLESS_MAIN(TestRace)
#include "test_race.moc"
