// The raster outputs and the row palette file.
//
// NAME.RAG  0 bytes per row (W / 7), 1 rows (low 8 bits), then the raster bytes, top row first
// NAME.RAX  the same two bytes, then the raster bytes encoded by encodeRax
// NAME.RAT  C source holding both as arrays named after the picture (ratText below), with DOS
//           line ends
// NAME.MAP  text, read line by line (127 characters at most a line): on each line H=, V= and Y=
//           (either case) set a height, a palette bit and a first row; rows Y to Y + H - 1
//           (not past 191) take the palette bit V. "V=O" is 0x80, "V=G" 0, a number 0x80 when
//           it is not 0; H of 0 or less is 0, of 192 or more 191; a Y outside 0..191 is none;
//           without a Y the line changes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fragments/raster.h"

namespace fragments {

// The two header bytes followed by the raster: the whole of NAME.RAG.
std::vector<uint8_t> ragBytes(int bytesPerRow, int rows, const std::vector<uint8_t>& raster);

// The whole of NAME.RAX: the two header bytes, then the raster encoded.
std::vector<uint8_t> raxBytes(int bytesPerRow, int rows, const std::vector<uint8_t>& raster);

// The C source of NAME.RAT with "\n" line ends; `name` is the base name, which titles the file
// and, made a C identifier (cIdentifier: "my-ship" gives my_ship), names both arrays. The raw array
// (RAW defined, as the text defines it) holds the bytes of NAME.RAG, the other one those of
// NAME.RAX; 11 values to a line.
std::string ratText(const std::string& name, const std::vector<uint8_t>& rag,
                    const std::vector<uint8_t>& rax);

// Writes bytes to a new file (complete or not at all). 0 or -1.
int writeBinaryFile(const std::string& fileName, const std::vector<uint8_t>& bytes);

// Writes text with every "\n" written as CR LF (complete or not at all). 0 or -1.
int writeDosText(const std::string& fileName, const std::string& text);

// The palette bit of each of the 192 raster rows.
using RowPalette = std::span<uint8_t, RASTER_MAX_ROWS>;

// One line of a .MAP file applied to the row palette bits.
void applyMapLine(const char* line, RowPalette rowPalette, uint8_t paletteBit);

// Every line of the .MAP file applied; -1 when there is no such file (not an error).
int readRowPaletteMap(const std::string& fileName, RowPalette rowPalette, uint8_t paletteBit);

}  // namespace fragments
