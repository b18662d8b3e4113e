#pragma once

#include <string>
#include <vector>

// Reads a database file as it is on disk and lists every sign of damage: a length that is not a whole
// number of records, a text length beyond its field, an impossible date, a header count that disagrees
// with the file. An empty list means the file is sound.
std::vector<std::string> FindDamage(const std::string& path);
