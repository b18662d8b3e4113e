/*
 * Picks the section of a file that holds the fill-ups and reads the settings some exports keep in
 * their other sections. FindFillUpTable tries the known layouts, then the columns named by
 * options, then any section that looks dated, and leaves in the table pointers into the CsvFile,
 * which must outlive it. NoteLayoutAndSections takes that table and the same file to fill in the
 * plan. MetadataValue and VehicleGallons look up single values by a "section|column" path.
 */
#include "import/findtable.h"

#include "import/messages.h"

#include <algorithm>

namespace {

// A header line's names in UTF-8, as the tables of names are written.
std::vector<std::string> HeaderNames(bool utf8, const CsvSection& section) {
    // Needs a section with at least one row; FindFillUpTable gives a section without rows an empty
    // list instead.
    std::vector<std::string> names;
    for (std::string_view h : section.rows.front().fields) {
        names.push_back(FieldAsUtf8(utf8, h));
    }
    return names;
}

// Whether the section is the layout's fill-up section and its header has every key column. A layout of
// section "*" takes any section of the file: its key columns alone decide.
bool MatchesLayout(const CsvSection& section, const std::vector<std::string>& header, const Layout& layout) {
    // An empty section name fits only the untitled part, "*" fits any, and any other must equal
    // TitleKey of the title, so layouts have to hold it in that form already.
    const std::string_view wanted = layout.section;
    const bool sectionFits =
        wanted == "*" || (wanted.empty() ? section.title.empty() : TitleKey(section.title) == wanted);
    if (!sectionFits) {
        return false;
    }
    // Columns not marked as key may be missing. A layout without key columns is decided by its
    // section alone.
    return std::all_of(layout.columns.begin(), layout.columns.end(), [&](const LayoutColumn& c) {
        return !c.key || std::any_of(header.begin(), header.end(),
                                     [&](std::string_view h) { return NamesHeader(c.names, h); });
    });
}

// Whether the header names a column that --column names.
bool NamesAnOptionColumn(const std::vector<std::string>& header, const ImportOptions& options) {
    // The last "=" parts the name from the field, so "a=b=cost" names the column "a=b". With no
    // options nothing matches, and the first pass in FindFillUpTable finds nothing.
    return std::any_of(options.columns.begin(), options.columns.end(), [&](const std::string& c) {
        const std::string name = NormalName(std::string_view(c).substr(0, c.rfind('=')));
        return std::any_of(header.begin(), header.end(),
                           [&](std::string_view h) { return NormalName(h) == name; });
    });
}

// Whether a file of no known layout has its fill-ups in the section: the untitled part, or a section
// whose header names a date column or starts with a date.
bool MayHoldFillUps(const CsvSection& section, const std::vector<std::string>& header) {
    // One header that CommonField takes for a date is enough, wherever it stands in the line.
    const bool dated = std::any_of(header.begin(), header.end(), [](std::string_view h) {
        const std::optional<GuessedField> g = CommonField(h);
        return g && g->field == Field::Date;
    });
    // Only whether the first field reads as a date matters here; the date and the reason are
    // thrown away.
    DateWord probe = 0;
    std::string ignored;
    return section.title.empty() || dated ||
           ParseImportDate(section.rows.front().fields.front(), DateOrder::Dmy, probe, ignored);
}

} // namespace

bool FindFillUpTable(const CsvFile& file, const ImportOptions& options, FillUpTable& table,
                     ImportPlan& plan) {
    // Cleared first, so that a failed search leaves both pointers null and a match by the later
    // passes leaves the layout null.
    table = {};
    std::vector<std::vector<std::string>> headers;
    for (const CsvSection& s : file.sections) {
        // Kept in step with file.sections, one entry for each, so that one index serves both.
        headers.push_back(s.rows.empty() ? std::vector<std::string>() : HeaderNames(file.utf8, s));
    }
    // The order of the layouts counts before the order of the sections: an earlier layout that
    // fits the third section beats a later one that fits the first.
    for (const Layout& l : KnownLayouts()) {
        for (size_t i = 0; i < file.sections.size(); ++i) {
            if (!file.sections[i].rows.empty() && MatchesLayout(file.sections[i], headers[i], l)) {
                table = {&l, &file.sections[i]};
                return true;
            }
        }
    }
    // A section with a column that --column names comes first: the option rescues a file whose header
    // no table of names knows.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < file.sections.size(); ++i) {
            const CsvSection& s = file.sections[i];
            if (!s.rows.empty() &&
                (pass == 0 ? NamesAnOptionColumn(headers[i], options) : MayHoldFillUps(s, headers[i]))) {
                table.section = &s;
                return true;
            }
        }
    }
    plan.fileError = "no section of the file has a header line with a date column";
    return false;
}

void NoteLayoutAndSections(const CsvFile& file, const FillUpTable& table, ImportPlan& plan) {
    // Sections are told apart by address, so the table must come from this very file and not from
    // a copy. Untitled parts left out are not listed.
    for (const CsvSection& s : file.sections) {
        if (&s != table.section && !s.title.empty()) {
            plan.ignoredSections.push_back(FieldAsUtf8(file.utf8, s.title));
        }
    }
    if (table.layout != nullptr) {
        plan.layout = table.layout->name;
        // An empty path means the layout names no place for the vehicle. A path that finds nothing
        // leaves the vehicle empty.
        if (*table.layout->vehicleAt != '\0') {
            plan.vehicle = FieldAsUtf8(file.utf8, MetadataValue(file, table.layout->vehicleAt).value_or(""));
        }
    }
}

std::optional<std::string> MetadataValue(const CsvFile& file, std::string_view at) {
    const size_t bar = at.find('|');
    if (bar == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string section = TitleKey(at.substr(0, bar));
    const std::string column(at.substr(bar + 1));
    for (const CsvSection& s : file.sections) {
        // Two rows are the least that can answer: the header line and one data row.
        if (s.title.empty() || TitleKey(s.title) != section || s.rows.size() < 2) {
            continue;
        }
        const std::span<const std::string_view> header = s.rows.front().fields;
        for (size_t i = 0; i < header.size(); ++i) {
            // A data row shorter than its header may lack the column; the search then goes on,
            // also into later sections of the same title.
            if (NamesHeader(column.c_str(), header[i]) && i < s.rows[1].fields.size()) {
                return std::string(Trim(s.rows[1].fields[i]));
            }
        }
    }
    return std::nullopt;
}

GallonKind VehicleGallons(const CsvFile& file, std::string_view at, const std::string& vehicle) {
    // The path needs two bars: "cars|name|fuel unit" gives the section "cars", the name column
    // "name" and the unit column "fuel unit".
    const size_t bar = at.find('|'), bar2 = at.rfind('|');
    if (bar == std::string_view::npos || bar2 == bar) {
        return GallonKind::None;
    }
    const std::string section = TitleKey(at.substr(0, bar));
    const std::string nameColumn(at.substr(bar + 1, bar2 - bar - 1)), unitColumn(at.substr(bar2 + 1));
    for (const CsvSection& s : file.sections) {
        if (s.title.empty() || TitleKey(s.title) != section || s.rows.size() < 2) {
            continue;
        }
        const std::span<const std::string_view> header = s.rows.front().fields;
        // header.size() stands for "not found yet", and the first header that fits keeps its
        // place.
        size_t name = header.size(), unit = header.size();
        for (size_t i = 0; i < header.size(); ++i) {
            name = name == header.size() && NamesHeader(nameColumn.c_str(), header[i]) ? i : name;
            unit = unit == header.size() && NamesHeader(unitColumn.c_str(), header[i]) ? i : unit;
        }
        if (name == header.size() || unit == header.size()) {
            return GallonKind::None;
        }
        // The header and one vehicle make two rows. Only then may an empty vehicle name settle on
        // that row, as with several it would be a guess.
        const bool onlyOne = s.rows.size() == 2;
        for (size_t r = 1; r < s.rows.size(); ++r) {
            const std::span<const std::string_view> row = s.rows[r].fields;
            if (name >= row.size() || unit >= row.size() ||
                !(Folded(row[name]) == Folded(vehicle) || (vehicle.empty() && onlyOne))) {
                continue;
            }
            // The first row that fits decides, even when its unit is no kind of gallon.
            const std::optional<Unit> u = UnitOfWord(row[unit]);
            return u == Unit::UkGallons   ? GallonKind::Uk
                   : u == Unit::UsGallons ? GallonKind::Us
                                          : GallonKind::None;
        }
    }
    return GallonKind::None;
}
