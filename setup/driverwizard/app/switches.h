#pragma once
// The command-line tokenizer of the setup: switches begin with "/" or "-",
// a value follows ":" or "=" (or a double quote directly), double quotes
// keep blanks and "" inside quotes is one literal quote.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace driverwizard {

// Every occurrence of the switch in order. Each value given with a
// separator is added to values; *length is the characters of those values
// with one ending NUL each (0 for a switch given once without a value).
// True when the switch occurs at least once.
bool FindSwitch(std::u16string_view line, std::u16string_view name, std::vector<std::u16string>* values,
                std::size_t* length);

}  // namespace driverwizard
