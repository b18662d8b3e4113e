#pragma once

#include <string>
#include <vector>

// What a look at a database file found.
struct DamageReport {
    // Every sign of damage: a length that is not a whole number of records, a text length beyond its
    // field, an impossible date, a header count above what the file holds. Empty: the file is sound.
    std::vector<std::string> damage;
    // What is not damage: a header count behind the file, as an add that was killed before it closed
    // the file leaves it. The next write puts it right.
    std::vector<std::string> notes;
};
// Reads the open database file `fd` as it is on disk, up to the last record a database can hold.
DamageReport FindDamage(int fd);
