// Reading decimal numbers from text typed by a user or given on a command line.
//
// Accepted: optional blanks (space, tab, line breaks), an optional sign ('+' or '-'), then
// digits with an optional fractional part after a '.', or a '.' followed by digits, then an
// optional exponent ('e' or 'E', an optional sign, digits). The decimal point is '.' whatever
// the process locale (the toolkit may have switched to one with a decimal comma). Not accepted:
// a decimal comma, digit grouping, hexadecimal, "inf", "nan", and values that overflow a double;
// a value too small for a double reads as 0.
//
// Threads: any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vesk::base {

// The whole text is one number, with optional blanks around it. False (value unchanged) if not.
bool ParseNumber(std::string_view text, double& value);

// The whole text is one whole number in [minimum, maximum], with optional blanks around it and
// no fractional part or exponent. False (value unchanged) if not.
bool ParseInteger(std::string_view text, int64_t& value, int64_t minimum, int64_t maximum);

// The number at the start of the text, as an edit box reads what it holds: leading blanks, then
// the longest prefix in the form above; whatever follows is ignored ("2.5 m" reads 2.5).
// Returns the characters used (0 and value 0 when the text does not start with a number).
size_t ParseLeadingNumber(std::string_view text, double& value);

}  // namespace vesk::base
