#pragma once

#include "store/datasets.h"
#include "support/scriptedseam.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <string>
#include <vector>

// A folder with a database of trips whose first note names them ("r1", "r2", ...), and readers of what
// the files hold afterwards.
struct MaintFolder {
    QTemporaryDir dir;

    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    // Trips dated as given (day of March 2024; 0 for no date), flagged as garbage where asked.
    static std::vector<TripRecord> Trips(const std::vector<int>& marchDays,
                                         const std::vector<int>& garbage = {}) {
        std::vector<TripRecord> trips;
        for (size_t i = 0; i < marchDays.size(); ++i) {
            TripSpec spec;
            spec.entryDate = marchDays[i] == 0 ? DateWord(0) : PackDate(2024, 3, marchDays[i]);
            spec.note1 = "r" + std::to_string(i + 1);
            spec.garbage =
                std::find(garbage.begin(), garbage.end(), static_cast<int>(i + 1)) != garbage.end();
            trips.push_back(MakeTrip(spec));
        }
        return trips;
    }

    void Write(const std::string& name, const std::vector<TripRecord>& trips,
               HeaderRecord header = HeaderRecord::Defaults()) const {
        WriteDatabaseFile(Path(name), trips, header);
    }

    // The notes of the trip records of a file, in file order.
    std::vector<std::string> Notes(const std::string& name) const {
        const std::string bytes = ReadFileBytes(Path(name));
        std::vector<std::string> notes;
        for (size_t at = RecordSize; at + RecordSize <= bytes.size(); at += RecordSize) {
            TripRecord r;
            std::copy_n(bytes.data() + at, RecordSize, reinterpret_cast<char*>(r.Data()));
            notes.push_back(r.Note(1));
        }
        return notes;
    }

    HeaderRecord HeaderOf(const std::string& name) const {
        const std::string bytes = ReadFileBytes(Path(name));
        HeaderRecord h;
        std::copy_n(bytes.data(), std::min<size_t>(bytes.size(), RecordSize),
                    reinterpret_cast<char*>(h.Data()));
        return h;
    }

    bool Exists(const std::string& name) const { return QFile::exists(QString::fromStdString(Path(name))); }
};

inline std::vector<std::string> NoteList(std::initializer_list<const char*> names) {
    return std::vector<std::string>(names.begin(), names.end());
}
