#pragma once
// Module and data paths: every file, library and folder of the installation
// is looked up by number.
#include <cstdint>

// Data ID of the data area (0 to 32); output holds 1024 characters.
int ZELUtilGetAppDataPath(int data_id, char16_t* output);
