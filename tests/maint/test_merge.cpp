/*
 * Tests the finding, planning, writing and offering of merges between a log and the conflict
 * copies that sync tools leave beside it. Apart from the check of names, the tests write a log and
 * a diverged copy into a folder of their own, open a Database on it and pass a copy's path to
 * PlanMerge. WriteMerge then takes that plan, while OfferConflictMerges runs the whole sequence
 * behind scripted answers. Snapshots of the folder's bytes show that a refusal, a No or a rerun
 * leaves the files alone. What the user would have been told is read back from the ScriptedSeam.
 */
#include "maint/conflicts.h"
#include "maint/datedcopies.h"
#include "maint/mergecore.h"

#include "maintfixture.h"
#include "store/safetext.h"
#include "support/faultyfileio.h"

#include <QDir>
#include <QTest>

#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

// A fill-up of March 2024 whose distance and note tell it from the others.
TripRecord FillUp(int day, double distance = 0) {
    TripSpec spec;
    spec.entryDate = PackDate(2024, 3, day);
    // Zero stands for "no distance given" and yields 300 plus the day, so FillUp(3) has 303 and
    // FillUp(3, 333) has 333. A fill-up whose distance is really zero cannot be made here.
    spec.distance = distance != 0 ? distance : 300 + day;
    spec.note1 = "d" + std::to_string(day);
    return MakeTrip(spec);
}

// One log of the 1st, 3rd and 5th, gone two ways on two computers. The log: the 8th added, the 3rd's
// distance changed. The copy: the 2nd and the 9th added, the 3rd as it was.
void WriteDivergedCopies(const MaintFolder& f, const std::string& copyName,
                         HeaderRecord copyHeader = HeaderRecord::Defaults()) {
    // Against this pair a plan finds the 1st and 5th held, the 3rd changed, and the 2nd and 9th to
    // add. The 8th is in the log alone, and must survive the merge.
    f.Write("Milebook.dbf", {FillUp(1), FillUp(3, 333), FillUp(5), FillUp(8)});
    // The 2nd stands after the 5th here, out of date order, so a merge that simply appended the
    // copy's new records would not give the sorted log the tests expect.
    f.Write(copyName, {FillUp(1), FillUp(3), FillUp(5), FillUp(2), FillUp(9)}, copyHeader);
}

// Reduces records to their first notes, which FillUp derives from the day, so a list such as d2,
// d9 shows both which fill-ups are there and their order. It cannot tell the two versions of the
// 3rd apart, as both carry d3.
std::vector<std::string> Notes(const std::vector<TripRecord>& records) {
    std::vector<std::string> notes;
    for (const TripRecord& r : records) {
        notes.push_back(r.Note(1));
    }
    return notes;
}

using Files = std::map<std::string, std::string>;

// Maps file names to whole contents, so comparing two snapshots catches a file added, removed or
// altered by a single byte. Hidden files beside the log are included, so that a leftover temporary
// file would show up too.
Files Snapshot(const MaintFolder& f) {
    Files files;
    for (const QString& name : QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden)) {
        files[name.toStdString()] = ReadFileBytes(f.Path(name.toStdString()));
    }
    // A missing Backups folder simply lists nothing. The prefix keeps a backup from overwriting
    // the entry of a file of the same name beside the log.
    for (const QString& name : QDir(QString::fromStdString(f.Path("Backups"))).entryList(QDir::Files)) {
        files["Backups/" + name.toStdString()] = ReadFileBytes(f.Path("Backups/" + name.toStdString()));
    }
    return files;
}

const std::string Syncthing = "Milebook.sync-conflict-20261215-101010-ABCDEFG.dbf";

} // namespace

// Qt Test runs each private slot as a test, once for each row where a slot of the same name ending
// in _data supplies rows. Folders, seams and databases are local to the slots, so no test depends
// on what another one left.
class TestMerge : public QObject {
    Q_OBJECT
private slots:
    // Each tool's exact name, and the names beside it that are no conflict copy.
    void ConflictCopyNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tool"); // "" for none
        QTest::newRow("syncthing") << "Milebook.sync-conflict-20261215-101010-ABCDEFG.dbf"
                                   << "Syncthing";
        // The letters and digits of an id come from the base32 alphabet, A to Z and 2 to 7. This
        // row takes in both ends of the digit range, and a later one shows that 0 is refused.
        QTest::newRow("syncthing, id of base32 digits")
            << "Milebook.sync-conflict-20261215-235959-A2B3C7Z.dbf"
            << "Syncthing";
        QTest::newRow("syncthing, id of six") << "Milebook.sync-conflict-20261215-101010-ABCDEF.dbf"
                                              << "";
        QTest::newRow("syncthing, id of eight") << "Milebook.sync-conflict-20261215-101010-ABCDEFGH.dbf"
                                                << "";
        QTest::newRow("syncthing, id lower case") << "Milebook.sync-conflict-20261215-101010-abcdefg.dbf"
                                                  << "";
        QTest::newRow("syncthing, id with 0 (not base32)")
            << "Milebook.sync-conflict-20261215-101010-ABCDEF0.dbf"
            << "";
        // The stamp has to be a possible date and time, not just enough digits: 20261315 reads as
        // month 13. The next row does the same with hour 24, while 235959 above is accepted.
        QTest::newRow("syncthing, month 13") << "Milebook.sync-conflict-20261315-101010-ABCDEFG.dbf"
                                             << "";
        QTest::newRow("syncthing, hour 24") << "Milebook.sync-conflict-20261215-240000-ABCDEFG.dbf"
                                            << "";
        QTest::newRow("syncthing, of another file")
            << "Milebook.Bak.sync-conflict-20261215-101010-ABCDEFG.dbf"
            << "";
        QTest::newRow("nextcloud") << "Milebook (conflicted copy 2026-12-15 101010).dbf"
                                   << "Nextcloud";
        QTest::newRow("nextcloud, day 31") << "Milebook (conflicted copy 2026-12-31 000000).dbf"
                                           << "Nextcloud";
        QTest::newRow("nextcloud, day 32") << "Milebook (conflicted copy 2026-12-32 000000).dbf"
                                           << "";
        // The time 106010 reads as 10:60:10, so only its minutes are out of range.
        QTest::newRow("nextcloud, minute 60") << "Milebook (conflicted copy 2026-12-15 106010).dbf"
                                              << "";
        QTest::newRow("nextcloud, no time") << "Milebook (conflicted copy 2026-12-15).dbf"
                                            << "";
        QTest::newRow("nextcloud, other extension") << "Milebook (conflicted copy 2026-12-15 101010).Bak"
                                                    << "";
        QTest::newRow("dropbox") << "Milebook (Alice's conflicted copy 2026-12-15).dbf"
                                 << "Dropbox";
        QTest::newRow("dropbox, a computer's name")
            << "Milebook (alice-laptop's conflicted copy 2026-12-15).dbf"
            << "Dropbox";
        // A number in brackets after the date tells several copies of one day apart. It counts
        // from 1, which is why the row with (0) below expects no tool.
        QTest::newRow("dropbox, second of the day") << "Milebook (Alice's conflicted copy 2026-12-15 (1)).dbf"
                                                    << "Dropbox";
        QTest::newRow("dropbox, no name") << "Milebook ('s conflicted copy 2026-12-15).dbf"
                                          << "";
        QTest::newRow("dropbox, number 0") << "Milebook (Alice's conflicted copy 2026-12-15 (0)).dbf"
                                           << "";
        // The form with an owner's name carries a date alone, and the form without one needs a
        // time as well. Mixing the two matches neither.
        QTest::newRow("dropbox, with a time") << "Milebook (Alice's conflicted copy 2026-12-15 101010).dbf"
                                              << "";
        QTest::newRow("dropbox, a line feed in the name")
            << "Milebook (Al\nice's conflicted copy 2026-12-15).dbf"
            << "";
        QTest::newRow("the log") << "Milebook.dbf"
                                 << "";
        QTest::newRow("an editor's leftover") << "Milebook.dbf.orig"
                                              << "";
        QTest::newRow("a copy of our own") << "Milebook (copy).dbf"
                                           << "";
        QTest::newRow("another log's copy") << "Other (conflicted copy 2026-12-15 101010).dbf"
                                            << "";
        QTest::newRow("lower case") << "milebook (conflicted copy 2026-12-15 101010).dbf"
                                    << "";
    }
    void ConflictCopyNames() {
        QFETCH(QString, name);
        QFETCH(QString, tool);
        const std::optional<ConflictTool> found = ConflictCopyTool(name.toStdString());
        // An empty optional becomes the empty string, so one column can state both the tool
        // expected and that there is none.
        QCOMPARE(QString(found ? ConflictToolName(*found) : ""), tool);
    }

    // Plain files beside the log only, and beside the file a linked log names.
    void FindsTheCopiesBesideTheLog() {
        MaintFolder f;
        WriteDivergedCopies(f, Syncthing);
        // This copy holds no fill-ups and is found all the same: the search goes by name and
        // leaves judging the contents to PlanMerge.
        f.Write("Milebook (conflicted copy 2026-12-15 101010).dbf", {});
        f.Write("Milebook.dbf.orig", {});
        // A folder with a perfectly good conflict name, which must not be listed because only
        // plain files count.
        QVERIFY(QDir(f.dir.path()).mkdir("Milebook (Alice's conflicted copy 2026-12-15).dbf"));
        std::vector<std::string> names;
        for (const ConflictCopy& copy : FindConflictCopies(f.dir.path().toStdString())) {
            names.push_back(copy.name);
            QCOMPARE(copy.path, f.Path(copy.name));
        }
        // The list is expected in byte order of the names, whatever order the file system gives:
        // the space after Milebook sorts before the full stop.
        QCOMPARE(names, NoteList({"Milebook (conflicted copy 2026-12-15 101010).dbf", Syncthing.c_str()}));

        MaintFolder linked;
        QVERIFY(QDir(linked.dir.path()).mkdir("sync"));
        WriteDivergedCopies(linked, "sync/" + Syncthing);
        QVERIFY(::rename(linked.Path("Milebook.dbf").c_str(), linked.Path("sync/Milebook.dbf").c_str()) == 0);
        // The link's target is relative to the folder that holds the link. After the rename, log
        // and copy both lie in sync/, and nothing but the link is left in the folder searched, so
        // the copy is found only if the link is followed.
        QVERIFY(::symlink("sync/Milebook.dbf", linked.Path("Milebook.dbf").c_str()) == 0);
        const std::vector<ConflictCopy> copies = FindConflictCopies(linked.dir.path().toStdString());
        QCOMPARE(copies.size(), size_t{1});
        // Resolving both paths makes the check independent of whether the search returns the path
        // by way of the link or straight into sync/.
        QCOMPARE(std::filesystem::canonical(copies[0].path),
                 std::filesystem::canonical(linked.Path("sync/" + Syncthing)));
    }

    // The copy's new fill-ups go in among the log's by date; the one changed on one side is listed and
    // left; the log as it was is kept as a dated copy; a rerun adds nothing and writes nothing.
    void MergesTwoDivergedCopies() {
        MaintFolder f;
        WriteDivergedCopies(f, Syncthing);
        const std::string before = ReadFileBytes(f.Path("Milebook.dbf"));
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        const MergePlan plan = PlanMerge(db, f.Path(Syncthing));
        QVERIFY(plan.fileError.empty());
        QCOMPARE(Notes(plan.added), NoteList({"d2", "d9"}));
        // The 1st and the 5th, which are the same on both sides.
        QCOMPARE(plan.held, 2LL);
        QCOMPARE(plan.changed.size(), size_t{1});
        // A changed entry pairs one record of the copy with a list of the log's records it was
        // matched to, here the two versions of the 3rd.
        QCOMPARE(plan.changed[0].copy.Note(1), std::string("d3"));
        QCOMPARE(Notes(plan.changed[0].log), NoteList({"d3"}));
        QVERIFY(plan.differences.empty());
        const std::string summary = MergeSummary(plan);
        // The 303.00 is the copy's distance, 300 + 3 by FillUp's default; the log's own 333.00
        // follows in the same summary. Showing both lets the user settle the difference by hand.
        QVERIFY2(summary.find("Not merged, changed on one side: 2024-03-03 303.00 miles") !=
                     std::string::npos,
                 summary.c_str());
        QVERIFY2(summary.find("in the log: 2024-03-03 333.00 miles") != std::string::npos, summary.c_str());
        QVERIFY(summary.ends_with("2 fill-ups to add, 2 held already, 1 changed on one side\n"));

        QVERIFY(WriteMerge(db, plan));
        QVERIFY(db.IsOpen());
        // Four fill-ups of the log plus the two added. WriteMerge leaves the database open, and
        // its record count already covers the merged log.
        QCOMPARE(db.LastRecordNumber(), 6);
        db.CloseDatabase();
        // Still a single d3: the copy's version of a changed fill-up is not put in as a second
        // record.
        QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"d1", "d2", "d3", "d5", "d8", "d9"}));
        QCOMPARE(ReadFileBytes(f.Path("Milebook.Sav")), before);
        const QStringList dated = QDir(QString::fromStdString(f.Path("Backups"))).entryList(QDir::Files);
        QCOMPARE(dated.size(), 1);
        QCOMPARE(ReadFileBytes(f.Path("Backups/" + dated[0].toStdString())), before);
        QVERIFY(seam.Texts().back().starts_with("2 fill-ups have been merged into Milebook.dbf"));

        const Files merged = Snapshot(f);
        db.OpenDatabase();
        const MergePlan again = PlanMerge(db, f.Path(Syncthing));
        QVERIFY(again.added.empty());
        // The 2nd and 9th have joined the 1st and 5th as held. The 3rd is still reported as
        // changed, because the merge left the log's 333 alone.
        QCOMPARE(again.held, 4LL);
        QCOMPARE(again.changed.size(), size_t{1});
        // An empty plan counts as success, yet it must not leave another dated copy or rewrite
        // Milebook.Sav, or the snapshots below would differ.
        QVERIFY(WriteMerge(db, again));
        db.CloseDatabase();
        QCOMPARE(Snapshot(f), merged);
    }

    // A copy that is no sound database is refused before anything is written.
    void RefusesACopyThatIsNoSoundDatabase_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("missing") << "missing"
                                 << "No such file or directory";
        QTest::newRow("part of a record") << "partial"
                                          << "not a whole number of 256-byte records";
        QTest::newRow("a header too long a name") << "header"
                                                  << "record 0";
        QTest::newRow("a record too long a note") << "record"
                                                  << "it is damaged: record 2";
        QTest::newRow("the log itself") << "self"
                                        << "it is Milebook.dbf itself";
    }
    void RefusesACopyThatIsNoSoundDatabase() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        MaintFolder f;
        WriteDivergedCopies(f, Syncthing);
        std::string copy = ReadFileBytes(f.Path(Syncthing));
        std::string file = Syncthing;
        if (kind == "missing") {
            QVERIFY(::unlink(f.Path(Syncthing).c_str()) == 0);
        } else if (kind == "partial") {
            // One byte too many: the header and five fill-ups take 6 x 256 = 1536 bytes, so the
            // file becomes 1537 bytes long and no longer divides into records.
            WriteFileBytes(f.Path(Syncthing), copy + "x");
        } else if (kind == "header") {
            // The name's stored length now claims 40 characters, more than its field admits. The
            // header is record 0, which is how the message refers to it.
            copy[HeaderRecord::VehicleNameOffset] = 40;
            WriteFileBytes(f.Path(Syncthing), copy);
        } else if (kind == "record") {
            // Record k starts at k x RecordSize because the header takes the first place, so this
            // byte lies in record 2, the copy's second fill-up. The message has to name that
            // number.
            copy[2 * RecordSize + 22] = 90;
            WriteFileBytes(f.Path(Syncthing), copy);
        } else {
            file = "Milebook.dbf";
        }
        // Taken after the damage is done, so the comparison at the end measures only what opening,
        // planning and the attempted write do to the folder.
        const Files before = Snapshot(f);
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        const MergePlan plan = PlanMerge(db, f.Path(file));
        QVERIFY2(plan.fileError.find(said.toStdString()) != std::string::npos, plan.fileError.c_str());
        QVERIFY(plan.Refused());
        QVERIFY(plan.added.empty());
        // WriteMerge itself turns down a refused plan, so a caller that forgets to ask Refused()
        // still writes nothing.
        QVERIFY(!WriteMerge(db, plan));
        db.CloseDatabase();
        QCOMPARE(Snapshot(f), before);
    }

    // Settings and the vehicle are the log's own: a copy's other ones are reported, never taken.
    void ReportsDifferingSettings() {
        MaintFolder f;
        HeaderRecord other = HeaderRecord::Defaults();
        other.SetVehicleName("Golf");
        QVERIFY(other.SetTankSize(50));
        WriteDivergedCopies(f, Syncthing, other);
        const HeaderRecord mine = f.HeaderOf("Milebook.dbf");
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        const MergePlan plan = PlanMerge(db, f.Path(Syncthing));
        // Only the two settings altered above are listed, the vehicle before the tank; settings
        // that agree are passed over.
        QCOMPARE(plan.differences.size(), size_t{2});
        QVERIFY2(
            plan.differences[0].starts_with("vehicle=" + EscapedStored(mine.VehicleName()) + " in the log"),
            plan.differences[0].c_str());
        QVERIFY(plan.differences[0].ends_with("vehicle=Golf in the copy"));
        QVERIFY(plan.differences[1].starts_with("tank="));
        QVERIFY(plan.differences[1].ends_with("tank=50.00 in the copy"));
        QVERIFY(MergeSummary(plan).starts_with("Not merged, settings differ: vehicle="));
        // Differing settings do not block the merge. The fill-ups go in, making 4 + 2 = 6, and the
        // header keeps the log's values.
        QVERIFY(WriteMerge(db, plan));
        db.CloseDatabase();
        QVERIFY(f.HeaderOf("Milebook.dbf").SameSettings(mine));
        QCOMPARE(f.Notes("Milebook.dbf").size(), size_t{6});
    }

    // Every file call of a merge failed in turn: before the commit point nothing has changed and an error
    // says so; after it the merge is made (said as made), finished at the latest by the next open.
    void EveryCallFailedInTurn() {
        // Makes one complete merge and returns whether it was written. The faulty file layer is in
        // place only from after the open until before the close, so its call count covers planning
        // and writing and nothing else. The snapshot is handed back through before, because the
        // files are created in here.
        auto run = [](MaintFolder& f, FaultyFileIo& io, ScriptedSeam& seam, Files& before) {
            WriteDivergedCopies(f, Syncthing);
            before = Snapshot(f);
            Database db(f.dir.path().toStdString(), seam);
            db.OpenDatabase();
            db.SetFileIo(&io);
            const MergePlan plan = PlanMerge(db, f.Path(Syncthing));
            // A copy that could not be read is the command's to say; a failed write is reported here.
            const bool made = plan.fileError.empty() && WriteMerge(db, plan);
            if (!made && plan.fileError.empty()) {
                // A marker of the test's own, not a message of the program. Pushed last, it tells
                // the caller that planning worked and the write failed, the case in which an error
                // must have been shown.
                seam.messages.push_back({"planned", "", 0});
            }
            db.SetFileIo(nullptr);
            db.CloseDatabase();
            return made;
        };
        size_t calls = 0;
        {
            // A run without faults counts the file calls, and that number bounds the loop below.
            // Reading the count from a real run keeps the loop complete when the merge gains or
            // loses a step.
            MaintFolder f;
            FaultyFileIo io;
            ScriptedSeam seam;
            Files before;
            QVERIFY(run(f, io, seam, before));
            calls = io.log.size();
        }
        int failed = 0;
        for (size_t k = 1; k <= calls; ++k) {
            // A new folder for each k, since a merge that went through would leave the next run
            // nothing to add.
            MaintFolder f;
            FaultyFileIo io;
            io.FailCall(static_cast<int>(k));
            ScriptedSeam seam;
            Files before;
            const bool made = run(f, io, seam, before);
            // Proves that call k was reached and failed. Without this, a run that never met its
            // fault would pass as a plain successful merge.
            QVERIFY2(!io.injected.empty(), std::to_string(k).c_str());
            const std::string what = std::to_string(k) + " (" + io.injected.front() + ")";
            const bool errorShown =
                std::any_of(seam.messages.begin(), seam.messages.end(),
                            [](const ScriptedSeam::Message& m) { return m.kind == "error"; });
            const bool doneShown =
                std::any_of(seam.messages.begin(), seam.messages.end(), [](const ScriptedSeam::Message& m) {
                    return m.text.starts_with("2 fill-ups have been merged");
                });
            if (!made) {
                ++failed;
                // When the copy itself could not be read there is no marker, and no error is
                // demanded of the seam. In both cases the files must be unchanged and no success
                // may be claimed.
                const bool planned = !seam.messages.empty() && seam.messages.back().kind == "planned";
                QVERIFY2(!planned || errorShown, what.c_str());
                QVERIFY2(!doneShown, what.c_str());
                QVERIFY2(Snapshot(f) == before, what.c_str());
                continue;
            }
            QVERIFY2(!errorShown, what.c_str());
            QVERIFY2(doneShown, what.c_str());
            // A second database on the same folder stands for the next start of the program. Its
            // open has to complete whatever the failed call left undone, so the files are checked
            // only after it has closed.
            ScriptedSeam next;
            Database db(f.dir.path().toStdString(), next);
            db.OpenDatabase();
            QVERIFY2(db.IsOpen(), what.c_str());
            db.CloseDatabase();
            QVERIFY2(f.Notes("Milebook.dbf") == NoteList({"d1", "d2", "d3", "d5", "d8", "d9"}), what.c_str());
            QVERIFY2(ReadFileBytes(f.Path("Milebook.Sav")) == before.at("Milebook.dbf"), what.c_str());
            // Neither the new file nor the intent record may outlast that open.
            QVERIFY2(!f.Exists(DatabaseFileName + std::string(".new")), what.c_str());
            QVERIFY2(!f.Exists(IntentFileName), what.c_str());
            const QStringList dated = QDir(QString::fromStdString(f.Path("Backups"))).entryList(QDir::Files);
            QVERIFY2(dated.size() == 1 && ReadFileBytes(f.Path("Backups/" + dated[0].toStdString())) ==
                                              before.at("Milebook.dbf"),
                     what.c_str());
        }
        // Makes sure the loop met the case before the commit point at least once; otherwise the
        // checks in that branch would never have run.
        QVERIFY(failed > 0);
    }

    // The merged copy goes into Backups/ through one change, under a free name.
    void MovesTheMergedCopyIntoBackups() {
        MaintFolder f;
        WriteDivergedCopies(f, Syncthing);
        const std::string copy = ReadFileBytes(f.Path(Syncthing));
        QVERIFY(QDir().mkpath(QString::fromStdString(f.Path("Backups"))));
        // Occupies the name the copy would take, so the move has to choose another one and leave
        // this content as it is.
        WriteFileBytes(f.Path("Backups/" + Syncthing), "taken");
        ScriptedSeam seam;
        Database db(f.dir.path().toStdString(), seam);
        std::string movedAs;
        QVERIFY(MoveIntoBackups(db, f.Path(Syncthing), movedAs));
        // The number goes before the extension and starts at 2, as the file already there counts
        // as the first.
        QCOMPARE(movedAs, std::string("Milebook.sync-conflict-20261215-101010-ABCDEFG-2.dbf"));
        QVERIFY(!f.Exists(Syncthing));
        QCOMPARE(ReadFileBytes(f.Path("Backups/" + movedAs)), copy);
        QCOMPARE(ReadFileBytes(f.Path("Backups/" + Syncthing)), std::string("taken"));
        // Backups still holds a file whose name has the form of a conflict copy, but the search
        // does not look there, so a moved copy is not offered again.
        QVERIFY(FindConflictCopies(f.dir.path().toStdString()).empty());
    }

    // The start's offer: a question a copy, the merge on a Yes, then the move; a No leaves all as it was.
    void TheStartOffersEachCopy_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<bool>("moved");
        // The answers in a row are for the copy that has something to merge. A No to the merge
        // ends the matter, so the question about moving needs no answer.
        QTest::newRow("no") << QStringList{"No"} << false << false;
        QTest::newRow("merged, kept beside") << QStringList{"Yes", "No"} << true << false;
        QTest::newRow("merged and moved") << QStringList{"Yes", "Yes"} << true << true;
    }
    void TheStartOffersEachCopy() {
        QFETCH(QStringList, answers);
        QFETCH(bool, merged);
        QFETCH(bool, moved);
        MaintFolder f;
        WriteDivergedCopies(f, Syncthing);
        f.Write("Milebook (conflicted copy 2026-12-15 101010).dbf", {FillUp(1)});
        // Three bytes are no whole record. This copy brings only a notice, which uses up none of
        // the scripted answers.
        WriteFileBytes(f.Path("Milebook (Alice's conflicted copy 2026-12-15).dbf"), "xyz");
        const Files before = Snapshot(f);
        ScriptedSeam seam;
        seam.answers.push_back("No"); // the copy that holds nothing new stays
        for (const QString& answer : answers) {
            seam.answers.push_back(answer.toStdString());
        }
        Database db(f.dir.path().toStdString(), seam);
        db.OpenDatabase();
        // The result tells whether the log was changed, not whether a copy was moved: it is true
        // in the second row although the move is declined.
        QCOMPARE(OfferConflictMerges(db), merged);
        db.CloseDatabase();
        // The copies are dealt with in order of name: "(Alice's" comes before "(conflicted", as
        // capitals sort before small letters, and the Syncthing name comes last.
        const std::vector<std::string> texts = seam.Texts();
        QVERIFY(
            texts[0].starts_with("The conflict copy Milebook (Alice's conflicted copy 2026-12-15).dbf cannot "
                                 "be merged: file: 3 bytes"));
        QVERIFY(texts[1].starts_with(
            "The conflict copy Milebook (conflicted copy 2026-12-15 101010).dbf holds no "
            "fill-up that the log lacks. Move it into Backups ?"));
        QVERIFY(texts[2].starts_with(
            "Syncthing has left a conflict copy of Milebook.dbf beside it: " + Syncthing +
            ". Merge the fill-ups only the copy holds into the log ?\n"));
        QVERIFY(texts[2].find("To add: 2024-03-02") != std::string::npos);
        if (!merged) {
            // One notice and two questions. Declining the merge must not lead to a question about
            // moving the copy.
            QCOMPARE(texts.size(), size_t{3});
            QCOMPARE(Snapshot(f), before);
            return;
        }
        QCOMPARE(f.Notes("Milebook.dbf"), NoteList({"d1", "d2", "d3", "d5", "d8", "d9"}));
        // Index 4, because the report that the fill-ups have been merged comes between the merge
        // question and this one.
        QVERIFY(texts[4].starts_with("Move the merged copy " + Syncthing + " into Backups ?"));
        QCOMPARE(f.Exists(Syncthing), !moved);
        QCOMPARE(f.Exists("Backups/" + Syncthing), moved);
    }
};

// Nothing in these tests needs an event loop or a window, so they run without an application
// object.
QTEST_APPLESS_MAIN(TestMerge)
#include "test_merge.moc"
