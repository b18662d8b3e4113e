#pragma once

#include "import/csvread.h"

#include <string>
#include <string_view>
#include <vector>

// Figures as people's apps write them: a currency sign or code beside a cost ("$79.78", "12,50 €",
// "EUR 40"), and thousands grouped by a comma or point ("106,421", "1.234,56"). A grouping mark is read
// only where the column shows that it cannot be the decimal separator.

// How one column writes its figures, from all of its values.
struct NumberStyle {
    bool commaGroups = false;   // "1,234" is 1234 in this column
    bool pointGroups = false;   // "1.234" is 1234 in this column
    bool commaDecimals = false; // a value such as "3,5" uses the comma as the decimal separator
};

// The style of `column` over `rows`. `decimal` is the file's decimal separator besides the point ("." in a
// comma-separated file, where a comma can only group thousands unless the column shows otherwise).
NumberStyle ColumnNumberStyle(const std::vector<const CsvRow*>& rows, size_t column, std::string_view decimal,
                              bool money);

// The currency sign or code written before or after a figure, taken off `text`; empty when there is none.
// The currency is handed back in UTF-8 ("$", "£", "€", "EUR").
std::string TakeCurrency(std::string_view& text, bool utf8);

// A currency as a code ("EUR" for "€", "GBP" for "£", "USD" for "US$", "eur" as "EUR"), so that a sign
// and a code of one currency compare equal; "$" stays "$" (the dollars of several countries). Empty when
// `text` (UTF-8) is neither a sign TakeCurrency knows nor three letters.
std::string CurrencyCode(std::string_view text);

enum class AmountRead { Ok, NotNumber, Unclear };

// Reads a figure (its currency already taken off) as the column writes it. Unclear: the value has groups
// of three digits that the column does not prove to be thousands ("1,234" where "3,5" is also written).
AmountRead ReadAmount(std::string_view text, const NumberStyle& style, std::string_view decimal,
                      double& value);
