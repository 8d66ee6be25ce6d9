#pragma once
// Product IDs name work folders that are later deleted with everything in
// them, so only 1 to 63 letters, digits and '-' are taken.
bool IsValidProductId(const char16_t* id);
