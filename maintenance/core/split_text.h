#pragma once
// Cutting a text into its parts at every delimiter character.
#include <string>
#include <vector>

// The whole text as the only part when it holds no delimiter; otherwise the
// parts between delimiters (empty ones kept), a trailing run of delimiters
// dropped.
std::vector<std::u16string> SplitByDelimiters(std::u16string text, std::u16string delimiters);
