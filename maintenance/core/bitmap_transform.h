#pragma once
// Two transformations of Windows bitmap files (14-byte file header, 40-byte
// information header, 8, 24 or 32 bits per pixel, rows padded to 4 bytes)
// for the ink and guide pictures. The files are opened by the caller in
// byte mode, positioned at their start, and stay the caller's.
#include <cstdint>
#include <cstdio>

// Every pixel black, except those that are black (mode 0) or white (mode
// not 0) in the source, which take the colour (its low bytes, as many as a
// pixel has).
void RecolourBitmap(std::FILE* source, std::uint32_t colour, int mode, std::FILE* destination);
// Pixel by pixel of the first and the second file: AND (mode 1), the first
// file's pixel where the second's is black and black elsewhere (mode 2), OR
// (any other mode). 0 for a missing file, else 1.
int CombineBitmaps(std::FILE* first, std::FILE* second, std::FILE* destination, int mode);
