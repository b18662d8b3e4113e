/*
 * Gives the browse tests a real database file and the two windows that work on it. A test names
 * its trips, Browser writes them to a temporary folder and opens the file, and Open shows the
 * browsing window. From then on a test drives the controls by name and checks three places: the
 * labels and boxes, the buffer in db, and the bytes on disk. Messages, questions and the date come
 * from the scripted seam, so no real message box waits for a user.
 */
#pragma once

#include "browse/amending.h"
#include "browse/dataunit.h"
#include "store/datasets.h"
#include "support/scripteduiseam.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

inline TripRecord Trip(double distance, double litres = 40, double cost = 60, uint16_t unit = 0,
                       const std::string& note1 = {}) {
    TripSpec spec;
    spec.distance = distance;
    spec.litres = litres;
    spec.cost = cost;
    spec.unit = unit;
    spec.note1 = note1;
    return MakeTrip(spec);
}

// A database file in a temporary folder, opened, with the browser and the amend dialog on it.
struct Browser {
    // Declaration order matters: db needs the folder and the seam, amend needs db, and form needs
    // amend. Destruction runs the other way, so the folder goes last.
    QTemporaryDir dir;
    ScriptedUiSeam seam;
    Database db{dir.path().toStdString(), seam};
    TAmendForm amend{db, seam};
    TDataForm form{db, seam, amend};

    explicit Browser(const std::vector<TripRecord>& trips, int currentRecord = 1) {
        HeaderRecord header = HeaderRecord::Defaults();
        header.SetCurrentRecord(static_cast<uint16_t>(currentRecord));
        WriteDatabaseFile(Path(), trips, header);
        db.OpenDatabase();
        seam.today = {2025, 1, 2};
    }
    ~Browser() { db.CloseDatabase(); }

    std::string Path() const { return dir.filePath(QStringLiteral("Milebook.dbf")).toStdString(); }
    void Open() {
        form.show();
        QApplication::processEvents();
    }
    // Reads the file afresh, so unsaved edits in memory do not show. The first RecordSize bytes
    // come before the trips, so n starts at 1.
    TripRecord Stored(int n) const {
        const std::string bytes = ReadFileBytes(Path());
        TripRecord r;
        std::memcpy(r.Data(), bytes.data() + n * RecordSize, RecordSize);
        return r;
    }

    template <typename T> T* In(QWidget& window, const char* name) {
        T* widget = window.findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr) {
            qFatal("no control %s", name);
        }
        return widget;
    }
    void Click(const char* name) { In<QAbstractButton>(form, name)->click(); }
    QString Text(const char* name) { return In<QLabel>(form, name)->text(); }
    QLineEdit* Box(const char* name) { return In<QLineEdit>(form, name); }
    QString Shown() { return Text("RecorPan"); }
    // Sends real key presses, which setText on the box would bypass.
    void Type(const char* box, const QString& text) { QTest::keyClicks(Box(box), text); }
    std::vector<std::string> Asked() const {
        std::vector<std::string> out;
        for (const auto& m : seam.messages) {
            if (m.kind == "ask") {
                out.push_back(m.text);
            }
        }
        return out;
    }
};

inline QColor BoxColour(QWidget* w) {
    return w->palette().color(QPalette::Base);
}
