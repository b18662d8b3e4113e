#include "cli/jsontext.h"

#include "browse/dataunitcore.h"
#include "store/calendar.h"
#include "store/cp1252.h"
#include "store/oddprocs.h"

#include <cstdio>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

// The decimals of a figure by the name it stands under, and the name of the object holding it: a price
// per litre, and a cost per mile or km, have three.
int FigureDecimals(std::string_view key, std::string_view holder) {
    if (key == "maxMilesPerTank" || key == "maxKmPerTank") {
        return 0;
    }
    // The "value" of a StatPoint is a price only under "lowest" or "highest": there 1.459 keeps
    // three decimals, while under "best", "worst" or "median" it gets two.
    const bool price = key == "costPerLitre" || key == "costPerMile" || key == "costPerKm" ||
                       (key == "value" && (holder == "lowest" || holder == "highest"));
    return price ? 3 : 2;
}

// A string in JSON. The library escapes the C0 controls; DEL and the C1 controls (U+0080 to U+009F),
// which it leaves raw, are escaped here too, so that no control character reaches a terminal.
void WriteString(const Json& value, std::string& out) {
    static constexpr char Hex[] = "0123456789abcdef";
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (b == 0x7F || (b == 0xC2 && next >= 0x80 && next < 0xA0)) {
            const unsigned c = b == 0x7F ? b : next;
            out += "\\u00";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
            i += b == 0x7F ? 0 : 1;
        } else {
            out += text[i];
        }
    }
}

// `key` is the name the value stands under, `holder` the name its object stands under; the items of an
// array stand under their array's name.
void Write(const Json& value, std::string_view key, std::string_view holder, std::string& out) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        const char* separator = "";
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Our keys are plain ASCII names, written as they are.
            out += separator;
            out += '"';
            out += it.key();
            out += "\": ";
            Write(it.value(), it.key(), key, out);
            separator = ", ";
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        const char* separator = "";
        for (const Json& item : value) {
            out += separator;
            Write(item, key, holder, out);
            separator = ", ";
        }
        out += ']';
        break;
    }
    case Json::value_t::number_float:
        out += PlainFixed(8, FigureDecimals(key, holder), value.get<double>(), ".");
        break;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<long long>());
        break;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<unsigned long long>());
        break;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Json::value_t::null:
        out += "null";
        break;
    default: // a string
        WriteString(value, out);
        break;
    }
}

} // namespace

std::string JsonLine(const Json& value) {
    std::string out;
    // The outermost value has no name and no holder, so a bare floating value here would get two
    // decimals.
    Write(value, "", "", out);
    return out;
}

Json JsonDate(DateWord date) {
    const std::string text = IsoDateText(date);
    // Parentheses matter here: Json{nullptr} in braces could be read as an array holding null.
    return text.empty() ? Json(nullptr) : Json(text);
}

void SetFiguresJson(Json& j, const ResultsSet& s) {
    j["milesPerGallon"] = s.MilesPerGallon;
    j["milesPerLitre"] = s.MilesPerLitre;
    j["kmPerLitre"] = s.KmPerLitre;
    j["costPer100Miles"] = s.CostPer100Miles;
    j["costPer100Km"] = s.CostPer100Km;
    j["maxMilesPerTank"] = s.MaxMilesPerTank;
    j["maxKmPerTank"] = s.MaxKmPerTank;
}

void SetRecordJson(Json& j, int n, const TripRecord& r, double tankSize) {
    // Values are set in place, so an object used again for the next record keeps its keys and their order.
    j["record"] = n;
    j["entryDate"] = JsonDate(r.EntryDate());
    j["amendDate"] = JsonDate(r.AmendDate());
    j["distance"] = r.Distance();
    j["unit"] = r.DistUnit() != 0 ? "km" : "miles";
    j["litres"] = r.FuelLitres();
    j["cost"] = r.FuelCost();
    j["invalid"] = r.InvalidFlag() != 0;
    j["garbage"] = r.GarbageFlag() != 0;
    j["mergedPartial"] = r.MergedPartial(); // holds partial fill-ups merged into it
    j["afterMissed"] = r.AfterMissed();     // its economy is left out of the averages
    Json& notes = j["notes"];
    notes = Json::array();
    for (int line = 1; line <= 3; ++line) {
        notes.push_back(Cp1252ToUtf8(r.Note(line)));
    }
    BrowserFigures shown;
    Json& figures = j["figures"];
    if (!WorkOutFigures(shown, r, tankSize)) {
        figures = nullptr;
        return;
    }
    if (!figures.is_object()) {
        figures = Json::object();
    }
    SetFiguresJson(figures, shown.Results);
}

Json RecordJson(int n, const TripRecord& r, double tankSize) {
    Json j;
    SetRecordJson(j, n, r, tankSize);
    return j;
}

namespace {

Json PointJson(const StatPoint& p) {
    // A braced list whose items are all pairs starting with a string becomes an object, not an
    // array.
    return {{"value", p.Value}, {"record", p.RecordNo}, {"date", JsonDate(p.Date)}};
}

} // namespace

std::string HouseholdJson(const Household& h) {
    auto totals = [](const VehicleTotals& v) {
        Json j;
        j["name"] = v.Name;
        j["fillUps"] = v.FillUps;
        j["miles"] = v.Miles;
        j["litres"] = v.Litres;
        j["cost"] = v.Cost;
        j["milesPerGallon"] = v.MilesPerGallon;
        j["costPerMile"] = v.CostPerMile;
        return j;
    };
    Json j;
    j["from"] = JsonDate(h.Range.Start);
    j["to"] = JsonDate(h.Range.End);
    Json vehicles = Json::array();
    for (size_t i = 0; i < h.Totals.size(); ++i) {
        Json v = totals(h.Totals[i]);
        v["currency"] = i < h.Currencies.size() ? h.Currencies[i] : std::string();
        vehicles.push_back(std::move(v));
    }
    j["vehicles"] = std::move(vehicles);
    // Money of different currencies is never added: the household's cost is then null, and each
    // currency's totals are under "byCurrency".
    Json all = totals(h.All);
    if (h.MixedCurrencies()) {
        all["cost"] = nullptr;
        all["costPerMile"] = nullptr;
    }
    j["household"] = std::move(all);
    Json byCurrency = Json::array();
    for (size_t c = 0; c < h.ByCurrency.size(); ++c) {
        Json v = totals(h.ByCurrency[c]);
        v["currency"] = h.CurrencyNames[c];
        byCurrency.push_back(std::move(v));
    }
    j["byCurrency"] = std::move(byCurrency);
    Json months = Json::array();
    for (const HouseholdMonth& m : h.Months) {
        char month[16];
        std::snprintf(month, sizeof month, "%04d-%02d", m.Year, m.Month);
        Json costs = Json::object();
        for (size_t i = 0; i < m.Cost.size(); ++i) {
            costs[h.Names[i]] = m.Cost[i];
        }
        Json totalsByCurrency = Json::object();
        for (size_t c = 0; c < m.Totals.size() && c < h.CurrencyNames.size(); ++c) {
            totalsByCurrency[h.CurrencyNames[c]] = m.Totals[c];
        }
        Json monthJson = {{"month", month}, {"cost", std::move(costs)}};
        monthJson["total"] = h.MixedCurrencies() ? Json(nullptr) : Json(m.Total);
        monthJson["totals"] = std::move(totalsByCurrency);
        months.push_back(std::move(monthJson));
    }
    j["months"] = std::move(months);
    return JsonLine(j) + "\n";
}

std::string StatsJson(const Trends& t, const TrendsStats& s) {
    Json j;
    j["from"] = JsonDate(t.Range.Start);
    j["to"] = JsonDate(t.Range.End);
    j["fillUps"] = s.FillUps;
    if (s.FillUps > 0) {
        j["milesPerGallon"] = s.HasEconomy ? Json{{"best", PointJson(s.BestMpg)},
                                                  {"worst", PointJson(s.WorstMpg)},
                                                  {"median", PointJson(s.MedianMpg)}}
                                           : Json(nullptr);
        j["pricePerLitre"] =
            s.HasPrices ? Json{{"lowest", PointJson(s.LowestPrice)}, {"highest", PointJson(s.HighestPrice)}}
                        : Json(nullptr);
        j["costPerMile"] = s.CostPerMile;
        j["costPerKm"] = s.CostPerKm;
        j["litresPer100Km"] = s.LitresPer100Km;
    }
    Json months = Json::array();
    for (const MonthTotals& m : t.Months) {
        char month[16];
        std::snprintf(month, sizeof month, "%04d-%02d", m.Year, m.Month);
        months.push_back({{"month", month},
                          {"fillUps", m.FillUps},
                          {"miles", m.Miles},
                          {"litres", m.Litres},
                          {"cost", m.Cost},
                          {"milesPerGallon", m.MilesPerGallon},
                          {"litresPer100Km", m.LitresPer100Km}});
    }
    j["months"] = std::move(months);
    return JsonLine(j) + "\n";
}
