#include "cli/jsontext.h"

#include "browse/dataunitcore.h"
#include "store/calendar.h"
#include "store/cp1252.h"
#include "store/oddprocs.h"

#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

int FigureDecimals(std::string_view key) {
    if (key == "maxMilesPerTank" || key == "maxKmPerTank") {
        return 0;
    }
    return key == "costPerLitre" ? 3 : 2;
}

// `key` is the name the value stands under; the items of an array stand under their array's name.
void Write(const Json& value, std::string_view key, std::string& out) {
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        const char* separator = "";
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += separator;
            out += Json(it.key()).dump();
            out += ": ";
            Write(it.value(), it.key(), out);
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
            Write(item, key, out);
            separator = ", ";
        }
        out += ']';
        break;
    }
    case Json::value_t::number_float:
        out += FixedDigits(8, FigureDecimals(key), value.get<double>(), ".");
        break;
    default:
        out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
        break;
    }
}

} // namespace

std::string JsonLine(const Json& value) {
    std::string out;
    Write(value, "", out);
    return out;
}

Json JsonDate(DateWord date) {
    const std::string text = IsoDateText(date);
    return text.empty() ? Json(nullptr) : Json(text);
}

Json RecordJson(int n, const TripRecord& r, double tankSize) {
    Json j;
    j["record"] = n;
    j["entryDate"] = JsonDate(r.EntryDate());
    j["amendDate"] = JsonDate(r.AmendDate());
    j["distance"] = r.Distance();
    j["unit"] = r.DistUnit() != 0 ? "km" : "miles";
    j["litres"] = r.FuelLitres();
    j["cost"] = r.FuelCost();
    j["invalid"] = r.InvalidFlag() != 0;
    j["garbage"] = r.GarbageFlag() != 0;
    j["notes"] = Json::array({Cp1252ToUtf8(r.Note(1)), Cp1252ToUtf8(r.Note(2)), Cp1252ToUtf8(r.Note(3))});
    BrowserFigures shown;
    if (!WorkOutFigures(shown, r, tankSize)) {
        j["figures"] = nullptr;
        return j;
    }
    const ResultsSet& s = shown.Results;
    j["figures"] = {{"milesPerGallon", s.MilesPerGallon}, {"milesPerLitre", s.MilesPerLitre},
                    {"kmPerLitre", s.KmPerLitre},         {"costPer100Miles", s.CostPer100Miles},
                    {"costPer100Km", s.CostPer100Km},     {"maxMilesPerTank", s.MaxMilesPerTank},
                    {"maxKmPerTank", s.MaxKmPerTank}};
    return j;
}
