#include "store/safetext.h"

#include "store/cp1252.h"

namespace {

constexpr char HexDigits[] = "0123456789abcdef";

void AppendHex(std::string& out, const char* prefix, unsigned value) {
    out += prefix;
    out += HexDigits[(value >> 4) & 0xF];
    out += HexDigits[value & 0xF];
}

// The visible form of one control character.
void AppendControl(std::string& out, char32_t c) {
    switch (c) {
    case 0x1B:
        out += "\\e";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        AppendHex(out, c < 0x80 ? "\\x" : "\\u00", static_cast<unsigned>(c));
    }
}

// Steps over the character at `i` and appends its printed form; `escapeBackslash` false leaves a
// backslash as it is. The number of characters appended.
size_t AppendShown(std::string_view text, size_t& i, std::string& out, bool escapeBackslash) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
        ++i;
        if (b == '\\' && escapeBackslash) {
            out += "\\\\";
            return 2;
        }
        out += static_cast<char>(b);
        return 1;
    }
    const size_t start = i;
    char32_t c = 0;
    if (!NextUtf8(text, i, c)) {
        ++i;
        AppendHex(out, "\\x", b);
        return 4;
    }
    if (IsControlChar(c)) {
        const size_t before = out.size();
        AppendControl(out, c);
        return out.size() - before;
    }
    out.append(text.substr(start, i - start));
    return 1;
}

} // namespace

std::string EscapedText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        AppendShown(utf8, i, out, true);
    }
    return out;
}

std::string EscapedStored(std::string_view cp1252) {
    return EscapedText(Cp1252ToUtf8(cp1252));
}

std::string EscapedCut(std::string_view utf8, size_t maxChars) {
    constexpr size_t Ellipsis = 3;
    std::string out;
    size_t chars = 0;
    // Where the text would be cut: the end of the last piece that leaves room for the ellipsis.
    size_t cutBytes = 0;
    for (size_t i = 0; i < utf8.size();) {
        chars += AppendShown(utf8, i, out, true);
        if (chars > maxChars) {
            out.resize(cutBytes);
            return out + (maxChars >= Ellipsis ? "..." : "");
        }
        if (chars + Ellipsis <= maxChars) {
            cutBytes = out.size();
        }
    }
    return out;
}

std::string FirstControl(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = 0;
        if (!NextUtf8(utf8, i, c)) {
            ++i;
            continue;
        }
        if (IsControlChar(c)) {
            std::string shown;
            AppendControl(shown, c);
            return shown;
        }
    }
    return {};
}

std::string ControlsShown(std::string_view text, bool keepLineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (keepLineFeeds && text[i] == '\n') {
            out += '\n';
            ++i;
            continue;
        }
        AppendShown(text, i, out, false);
    }
    return out;
}

StoreReplacements TextToStore(std::string_view text, bool utf8, std::string& stored) {
    StoreReplacements done;
    stored.clear();
    stored.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A run of printable ASCII, the same in both encodings.
        const size_t start = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) - 0x20u < 0x5Fu) {
            ++i;
        }
        if (i > start) {
            stored.append(text.substr(start, i - start));
            continue;
        }
        char32_t c = 0;
        int byte = -1;
        if (!utf8) {
            byte = static_cast<unsigned char>(text[i]);
            ++i;
            // The five bytes Windows-1252 leaves unassigned stand for the C1 controls; the other bytes from
            // 0x80 to 0x9F are printable (€ stands in for them here, only to be told from a control).
            c = byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D
                    ? static_cast<char32_t>(byte)
                    : (byte >= 0x80 && byte < 0xA0 ? U'\u20AC' : static_cast<char32_t>(byte));
        } else if (NextUtf8(text, i, c)) {
            byte = Cp1252ByteFor(c);
        } else {
            ++i;
            c = U'\uFFFD';
        }
        if (IsControlChar(c)) {
            ++done.controls;
            if (c == '\r' && i < text.size() && text[i] == '\n') {
                ++i; // a line break written CR LF is one space
                ++done.controls;
            }
            stored += c == '\r' || c == '\n' || c == '\t' ? ' ' : ReplacementChar;
        } else if (byte < 0) {
            ++done.unstorable;
            stored += ReplacementChar;
        } else {
            stored += static_cast<char>(byte);
        }
    }
    return done;
}
