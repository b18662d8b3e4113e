/*
 * Checks typed text before a command uses it, and turns it into a date word, a record number or a
 * note's stored bytes. Most checks put their reason in `error` for the caller to show, while
 * RecordInFile reports through Fail itself.
 */
#include "cli/typedvalues.h"

#include "browse/dataunitcore.h"
#include "calc/calccore.h"
#include "cli/clirun.h"
#include "store/cp1252.h"
#include "store/datasets.h"
#include "store/oddprocs.h"
#include "store/real48.h"
#include "store/safetext.h"
#include "store/typeddate.h"

#include <CLI/CLI.hpp>

bool SixDigits(const std::string& text) {
    // Starting from the length makes an empty text fail, though the loop finds no bad character in
    // it.
    bool digits = text.size() == 6;
    for (char c : text) {
        digits = digits && c >= '0' && c <= '9';
    }
    return digits;
}

std::optional<uint16_t> TypedDate(const std::string& option, const std::string& text, std::string& error) {
    DateWord date = 0;
    std::string why;
    if (!ParseTypedDate(text, SystemDateStyle(), date, why)) {
        error = option + " " + text + ": not a valid date: " + why;
        return std::nullopt;
    }
    return date;
}

void AddRecordNumber(CLI::App* command, std::string& number) {
    command->add_option("N", number, "record number")
        ->required()
        ->check(
            [](const std::string& text) {
                // CLI11 takes an empty string from a check as accepted, and any other as the
                // message to show.
                return ReadRecordNumber(text) ? std::string() : "'" + text + "' is not a record number";
            },
            "NUMBER");
}

std::optional<int> RecordInFile(Database& db, const std::string& number) {
    const auto wanted = ReadRecordNumber(number);
    const int last = db.LastRecordNumber();
    // In an empty file `last` is 0, so no number passes. The range test also comes before the
    // narrowing to int below.
    if (!wanted || *wanted < 1 || *wanted > last) {
        Fail("record " + number + " does not exist: the database holds " +
             (last == 0 ? std::string("no records") : "records 1 to " + std::to_string(last)));
        return std::nullopt;
    }
    return static_cast<int>(*wanted);
}

bool BoxAmount(const std::string& name, const std::string& text, double limit, size_t maxChars,
               std::string& error) {
    std::string box;
    for (char c : text) {
        // Each character is judged against the text before it, as when typed: in 1.2.3 the second
        // point meets a box that already holds 1.2. The editing keys are refused first, as they
        // are no part of a number.
        if (c == KeyBackspace || c == KeyTab || c == KeyDelete || !RealKeyAccepts(box, c, limit)) {
            error = name + " '" + text + "' is not accepted: digits and one point, at most 9999.99";
            return false;
        }
        box += c;
    }
    if (box.size() > maxChars) {
        error = name + " '" + text + "' is not accepted: at most " + (maxChars == 7 ? "seven" : "eight") +
                " characters";
        return false;
    }
    return true;
}

bool TypedAmount(const std::string& name, const std::string& text, std::string& error) {
    return BoxAmount(name, text, Round48(EntryLimit), 7, error);
}

bool NoteToStore(const std::string& note, std::string& stored, std::string& error) {
    const std::string shown = "note '" + EscapedCut(note, 60) + "'";
    if (const std::string control = FirstControl(note); !control.empty()) {
        error = shown + " holds a control character (" + control +
                "); a note is printable text; nothing was stored";
        return false;
    }
    if (!Utf8ToCp1252(note, stored)) {
        error = shown + " holds a character that Milebook.dbf cannot store";
        return false;
    }
    // Measured after the conversion, where a character is one byte: é takes two bytes in UTF-8 but
    // counts once here.
    if (stored.size() > TripRecord::NoteCapacity) {
        error = shown + " is longer than 60 characters";
        return false;
    }
    return true;
}
