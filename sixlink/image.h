// The paged output image: the output file written through at most 30 buffers of 1024 bytes,
// the least recently written one given back to the file first.
#pragma once

#include "sixlink/link.h"

// Creates the output file and sets up the page table for a file of `length` bytes.
bool openImage(Link& link, uint32_t length);
// Writes one byte at the current file position and advances it.
bool putImageByte(Link& link, uint8_t b);
// Writes every page (gaps as zero bytes) and closes the file.
bool flushImage(Link& link);
// Gives the complete image its final name; false when the close failed (a full disk).
bool closeImage(Link& link);
// Removes an image this run could not complete; an earlier file of the name stays.
void discardImage(Link& link);
