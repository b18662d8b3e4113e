#pragma once

#include "import/csvread.h"
#include "import/importcore.h"
#include "import/layouts.h"

#include <optional>
#include <string>
#include <string_view>

// Finding the fill-ups in a file: the section that holds them, the layout its header matches, and the
// metadata some exports keep in sections of their own.

// The section of fill-ups and the known layout it is in (null for a file of no known layout).
struct FillUpTable {
    const Layout* layout = nullptr;
    const CsvSection* section = nullptr; // its first row is the header line, or our own headerless export
};

// The first section whose title and key columns match a known layout; else the first section with a
// column that --column names; else the untitled part, or the first section whose header names a date
// column (or starts with a date). False with the plan's fileError when no section will do.
bool FindFillUpTable(const CsvFile& file, const ImportOptions& options, FillUpTable& table, ImportPlan& plan);

// Notes in the plan the sections left out, the layout's name and the vehicle the file's metadata names.
void NoteLayoutAndSections(const CsvFile& file, const FillUpTable& table, ImportPlan& plan);

// The first data row's value in the column `column` of the section `section` (`at` is "section|column"),
// or nothing: a file's metadata, such as its date format or its vehicle's name.
std::optional<std::string> MetadataValue(const CsvFile& file, std::string_view at);

// The gallons a vehicle's own settings name, where a layout keeps them in a section of vehicles (`at` is
// "section|name column|unit column"): the row of the vehicle named `vehicle`, or the only row when the
// plan names none. None when the section does not say.
GallonKind VehicleGallons(const CsvFile& file, std::string_view at, const std::string& vehicle);
