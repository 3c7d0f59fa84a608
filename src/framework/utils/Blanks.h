#pragma once
// Blanks, as every reader and file check means them: within a line a blank is a space or a
// tab; where a whole line, or the rest of one, is judged, its line-end characters (CR, LF)
// are blank too. One home, so that no reader calls a field blank that another reads.
#include <algorithm>
#include <string_view>

namespace Utils {

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsBlankOrLineEnd(char c) { return IsBlank(c) || c == '\r' || c == '\n'; }
// The C library's white space (form feed and vertical tab too), which number texts may
// carry around them.
inline bool IsWhiteSpace(char c) { return IsBlankOrLineEnd(c) || c == '\v' || c == '\f'; }

// Only blanks (an empty text included): a field that holds no value.
inline bool IsBlankText(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlank); }

// Only blanks and line-end characters (an empty text included): a line that holds nothing.
inline bool IsBlankLine(std::string_view text) { return std::all_of(text.begin(), text.end(), IsBlankOrLineEnd); }

}  // namespace Utils
