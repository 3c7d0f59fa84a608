#pragma once
// The 64-byte palette file: series colours 1 to 10 and the six named colours.
#include <string>

#include "plot/Multiplotdefinitions.h"

// Reads whole 4-byte values into entries 0-9, 16, 17, 19, 18, 20, 21 in file order; a
// shorter file changes only what it covers. A file that does not open or is no plain file
// (a folder, a pipe) gets the file-access error box and false, the table unchanged.
bool ReadPaletteFile(const std::string& path, MultiplotColourTable& colours);
// Writes through a temporary file, so a failed write leaves the old file; the failure gets
// the file-access error box and false.
bool WritePaletteFile(const std::string& path, const MultiplotColourTable& colours);
