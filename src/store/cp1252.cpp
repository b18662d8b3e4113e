/*
 * Converts text between Windows-1252 and UTF-8, one code point at a time. Towards UTF-8, a byte
 * becomes a code point through the High table or by its own value, and AppendUtf8 encodes it.
 * Towards Windows-1252, NextUtf8 decodes and checks a character and Cp1252ByteFor finds its byte,
 * and the first failure ends the conversion. Runs of ASCII skip the decoder, being the same in
 * both encodings.
 */
#include "store/cp1252.h"

#include "store/records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Code points of bytes 0x80 to 0x9F; the unassigned ones keep their byte value.
constexpr char32_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form needed, since the code points passed in lie below 0x10000. The
// euro sign, 0x20AC, becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char ch : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // miss the table.
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? High[b - 0x80] : char32_t{b});
    }
    return out;
}

int Cp1252ByteFor(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<int>(c);
    }
    // The table's index is the byte's offset from 0x80: 0x20AC is found at 0 and gives 0x80.
    // U+0080 itself is not in the table and gives -1.
    for (int i = 0; i < 32; ++i) {
        if (High[i] == c) {
            return 0x80 + i;
        }
    }
    return -1;
}

// The caller must make sure that `i` is inside the text. On failure `i` stays where it was, but
// `c` may already hold a partial value.
bool NextUtf8(std::string_view utf8, size_t& i, char32_t& c) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int extra;
    if (b < 0x80) {
        c = b;
        ++i;
        return true;
    } else if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        extra = 3;
    } else {
        return false;
    }
    if (i + static_cast<size_t>(extra) >= utf8.size()) {
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto cont = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
        if ((cont & 0xC0) != 0x80) {
            return false;
        }
        c = (c << 6) | (cont & 0x3F);
    }
    // The smallest code point that needs each count of continuation bytes. C0 AF decodes to 0x2F,
    // below 0x80, and is refused as overlong.
    const char32_t least[4] = {0, 0x80, 0x800, 0x10000};
    if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return false;
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

bool IsValidUtf8(std::string_view utf8) {
    size_t i = 0;
    char32_t c;
    while (i < utf8.size()) {
        // Plain ASCII, most of every file, eight bytes at a time.
        uint64_t eight = 0;
        // The mask tests the top bit of each byte, so byte order does not matter, and memcpy
        // allows any alignment.
        if (i + 8 <= utf8.size() &&
            (std::memcpy(&eight, utf8.data() + i, 8), (eight & 0x8080808080808080u) == 0)) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        if (!NextUtf8(utf8, i, c)) {
            return false;
        }
    }
    return true;
}

bool Utf8ToCp1252(std::string_view utf8, std::string& out) {
    out.clear();
    // A character takes at least one byte in UTF-8 and exactly one in the output, so the output
    // never outgrows this. `utf8` must not view `out`, which has just been cleared.
    out.reserve(utf8.size());
    size_t i = 0;
    char32_t c;
    while (i < utf8.size()) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            const size_t start = i;
            while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) {
                ++i;
            }
            out.append(utf8.substr(start, i - start)); // a run of ASCII, the same in both
            continue;
        }
        if (!NextUtf8(utf8, i, c)) {
            return false;
        }
        const int byte = Cp1252ByteFor(c);
        if (byte < 0) {
            return false;
        }
        out += static_cast<char>(byte);
    }
    return true;
}

bool VehicleNameToStore(std::string_view utf8, std::string& stored) {
    if (!Utf8ToCp1252(utf8, stored)) {
        return false;
    }
    // The cut comes after the conversion, where one byte is one character, so none is split. The
    // minimum keeps resize from padding a short name with zero bytes.
    stored.resize(std::min<size_t>(stored.size(), HeaderRecord::VehicleNameCapacity));
    return true;
}
