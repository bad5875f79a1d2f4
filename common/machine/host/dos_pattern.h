// DOS's name patterns, as the machine's directory search matches them:
// the host side (ombrisk's render mode) picks files by the same rule.
#pragma once

#include <string_view>

// Whether `name` matches the DOS pattern `pattern`: case-insensitively,
// the name before its last dot and the extension each matched on their
// own, "*" the rest of a part and "?" any one character or none at its end.
bool MatchDosPattern(std::string_view name, std::string_view pattern);
