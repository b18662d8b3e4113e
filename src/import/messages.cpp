/*
 * Stateless helpers that turn file texts, lists and figures into pieces of import messages.
 */
#include "import/messages.h"

#include "store/cp1252.h"
#include "store/oddprocs.h"
#include "store/safetext.h"

std::string FieldAsUtf8(bool utf8, std::string_view field) {
    return utf8 ? std::string(field) : Cp1252ToUtf8(field);
}

std::string Shown(std::string_view text) {
    return EscapedCut(text, ImportFieldShown);
}

std::string Quoted(std::string_view text) {
    // Added after the cut, so a long text keeps its closing quote.
    return "'" + Shown(text) + "'";
}

std::string ListText(const std::vector<std::string>& items) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) {
        // Testing i == 0 first keeps a lone item free of "and"; of three, i = 1 takes the comma, i
        // = 2 the "and".
        list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return list;
}

std::string NumberText(double value) {
    return PlainFixed(12, 2, value, ".");
}
