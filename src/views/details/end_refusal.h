// The text that tells the user which processes could not be ended. Pure
// C++: the window code loads the patterns from the string table.
#pragma once

#include <string>
#include <vector>

namespace veyra {

// `pattern` holds one "%s" for the names, each in single quotes and joined
// by "、"; `adminHint` follows after a blank line unless the program already
// runs elevated (then running as administrator would not help). A name is
// put in as it is, never read as a pattern.
std::wstring EndRefusedMessage(const std::wstring& pattern, const std::wstring& adminHint,
                               const std::vector<std::wstring>& names, bool elevated);

}  // namespace veyra
