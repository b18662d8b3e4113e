#pragma once

#include "store/figures.h"
#include "store/records.h"
#include "trends/trendscore.h"

#include <nlohmann/json.hpp>
#include <string>

// The JSON that the commands write, built with nlohmann/json and written on one line in our own fixed
// layout: {"key": value, ...} and [a, b], one space after each comma and colon. A floating value is a
// figure and is written with the decimals the reports show: none for the miles and km of a full tank
// ("maxMilesPerTank", "maxKmPerTank"), three for a price per litre ("costPerLitre"), two for any other
// (34.10). Text that is not UTF-8 (read from a damaged file) has its bad bytes written as U+FFFD.
std::string JsonLine(const nlohmann::ordered_json& value);

// "2024-03-05" for a calendar day; null for no date and for a date word no calendar has (31 April).
nlohmann::ordered_json JsonDate(DateWord date);

// The seven figures of a fill-up or a range under their JSON names, from "milesPerGallon" to
// "maxKmPerTank".
void SetFiguresJson(nlohmann::ordered_json& j, const ResultsSet& figures);

// The statistics of a range as stats --json writes them: the range, the best, worst and median mpg and
// the lowest and highest price per litre (each with its record and date), the costs per mile and km, the
// litres per 100 km and each month's totals. One line, ended by a line feed.
std::string StatsJson(const Trends& trends, const TrendsStats& stats);

// stats --all --json: the range, each vehicle's totals and the household's, and each month's cost per
// vehicle. One line, ended by a line feed.
std::string HouseholdJson(const Household& household);

// Record `n` as list --json and show --json write it: its stored values, marks, notes and, when the
// record has them, the browser's figures (else null).
nlohmann::ordered_json RecordJson(int n, const TripRecord& r, double tankSize);
// The same, set into `j`: a list sets each record into one object, which saves building its keys again.
void SetRecordJson(nlohmann::ordered_json& j, int n, const TripRecord& r, double tankSize);
