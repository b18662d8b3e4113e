#pragma once

#include "support/testsupport.h"

#include <vector>

// Six records in file order: two usable in miles, one in kilometres, and three that are never totalled
// but whose dates are the earliest and the latest in the file.
inline std::vector<TripRecord> PeriodTrips() {
    return {
        MakeTrip({.distance = 300, .litres = 40, .cost = 60, .entryDate = PackDate(2024, 1, 10)}),
        MakeTrip({.entryDate = PackDate(2023, 12, 1), .invalid = 1}),
        MakeTrip({.entryDate = PackDate(2024, 6, 30), .garbage = 1}),
        MakeTrip({.distance = 300, .litres = 0, .cost = 60, .entryDate = PackDate(2024, 2, 1)}),
        MakeTrip({.distance = 480, .litres = 40, .cost = 60, .unit = 1, .entryDate = PackDate(2023, 12, 15)}),
        MakeTrip({.distance = 100, .litres = 10, .cost = 0, .entryDate = PackDate(2024, 4, 1)}),
    };
}
