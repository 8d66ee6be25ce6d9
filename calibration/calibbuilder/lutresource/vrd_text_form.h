// Helpers of the LUT resource text form.
#pragma once

// Cuts line in place at every tab, line feed, blank and comma; clears limit
// slots and stores the start of each field while fewer than limit are
// filled. Returns the number of fields found (may exceed limit).
int SplitFields(char* line, char** slots, int limit);
