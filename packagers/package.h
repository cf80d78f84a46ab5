// Packaging a linked program for a DOS 3.3 disk: the linker's default output loses its 4-byte
// header, and mkdos33p can lay a hi-res title picture over the part of the image that falls on
// hi-res page 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "apple/hires.h"

namespace packagers {

// The picture buffer holds hi-res page 1 as Apple II memory lays it out.
constexpr size_t PICTURE_SIZE = 8192;
// The picture replaces the image from this offset: address 0x2000 with the usual base of 0x800.
constexpr long PICTURE_IMAGE_OFFSET = 0x1800;
// Bytes of the linker's header in front of the image.
constexpr long PROGRAM_HEADER_SIZE = 4;
// Longest program name: NAME + ".PRG" and its terminator fit 64 bytes.
constexpr size_t PROGRAM_NAME_LIMIT = 59;
// Longest picture name.
constexpr size_t PICTURE_NAME_LIMIT = 63;

// The picture name up to its first character below 32.
std::string cutPictureName(const std::string& name);

// The number of rows the picture file's name (its last path component) asks for: 0 for the raw
// form, 192 or 160 for the row forms (a 2-byte header, then rows of 40 bytes).
int pictureRowCount(const std::string& name);

// A raw screen may leave out its last 8 bytes, which belong to no row (the usual BSAVE of a
// hi-res page is 0x1FF8 bytes long).
constexpr long RAW_PICTURE_MINIMUM = 0x1FF8;

// What loading a picture found: the bytes the file gave, and how many its form needs.
struct PictureLoad {
  bool complete = false;  // the file holds all that its form needs
  long size = 0;          // bytes read (up to what the form can use)
  long needed = 0;        // what the form needs: a raw screen, or the header and every row
  int rows = 0;           // rows the form holds (0: raw)
};

// Clears the buffer and reads an open picture file into it: raw when rows is 0, else a 2-byte
// header and that many rows of 40 bytes. Bytes the file does not supply stay zero. A raw screen
// is complete from 0x1FF8 bytes on; a row file when it holds every row of its form, or every
// row of a narrower count that its header states (40 bytes a row, fewer rows: a raster cut to
// its picture's height).
[[nodiscard]] PictureLoad loadPicture(FILE* f, int rows, std::span<uint8_t, PICTURE_SIZE> buffer);

enum class PictureStatus { Read, CannotOpen, TooShort };

struct PictureResult {
  PictureStatus status = PictureStatus::CannotOpen;
  int error = 0;  // errno when the file cannot be opened
  PictureLoad load;
};

// Clears the buffer and reads the picture into it in the form its name chooses.
[[nodiscard]] PictureResult readPicture(const std::string& name,
                                        std::span<uint8_t, PICTURE_SIZE> buffer);

// What packageProgram did.
enum class PackageStatus {
  Written,
  NoInput,     // the input cannot be opened
  NoOutput,    // the output cannot be created
  WriteError,  // writing failed part way
  BadHeader,   // the header's image size + 4 is not the input's length
  ReadError,   // reading failed part way
};

// What packageProgram found besides its result.
struct PackageReport {
  int error = 0;       // errno of the failing call
  long length = -1;    // the input's length
  long declared = -1;  // the image size its header gives (-1: shorter than a header)
  unsigned base = 0;   // the load address its header gives
  // With a picture: the non-zero program bytes it changed, and the first and last image
  // offsets of them.
  long replaced = 0, firstReplaced = -1, lastReplaced = -1;
};

// Writes output as input without its first four bytes, once the header's image size is found
// to match the input's length. With a picture (hi-res page 1 as loadPicture leaves it), the output
// bytes from image offset 0x1800 on are the picture's, for as far as the image reaches; the output
// is never longer than the image.
[[nodiscard]] PackageStatus packageProgram(
    const std::string& input, const std::string& output,
    std::optional<std::span<const uint8_t, PICTURE_SIZE>> picture, PackageReport& report);

}  // namespace packagers
