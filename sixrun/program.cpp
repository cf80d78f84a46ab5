/*
 * Gets a program's load address and bytes out of one of three kinds of input, and words the reason
 * when that fails. A file from a disk is reduced to the form of a linked program and then goes
 * through loadLinked like any other. checkPlacement is a separate step after loading, because the
 * loaders know only the 64 KB limit and not which machine will run the program. Messages from
 * describeLoad are written to follow the name of the file.
 */
#include "sixrun/program.h"

#include <cstdio>
#include <cstdlib>

#include "platform/bytes.h"
#include "sixdisk/contents.h"
#include "sixdisk/disk.h"

namespace sixrun {

// The length word must match the file's size exactly: a 260-byte file needs a length of 256. A
// bare image will rarely meet this by chance, which is how it is told apart.
LoadResult loadLinked(const std::vector<uint8_t>& file, Program& program) {
  if (file.size() < 4 || platform::readWord(file.data() + 2) + 4u != file.size())
    return {LoadStatus::BadHeader, ""};
  // The program is filled in before the last two checks because describeLoad quotes its address
  // and size when it reports PastTop.
  program.load = platform::readWord(file.data());
  program.bytes.assign(file.begin() + 4, file.end());
  if (program.bytes.empty()) return {LoadStatus::Empty, ""};
  if (program.load + program.bytes.size() > 0x10000) return {LoadStatus::PastTop, ""};
  return {};
}

// `address` must already be at most 0xFFFF, as parseAddress ensures, since the stored copy keeps
// 16 bits.
LoadResult loadBare(const std::vector<uint8_t>& file, unsigned address, Program& program) {
  program.load = static_cast<uint16_t>(address);
  program.bytes = file;
  if (file.empty()) return {LoadStatus::Empty, ""};
  // The sum is one past the last byte, so a program ending exactly at 0xFFFF passes.
  if (address + file.size() > 0x10000) return {LoadStatus::PastTop, ""};
  return {};
}

namespace {

std::string at(const sixdisk::DiskProblem& p) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "track %d sector %d", p.track, p.sector);
  return buffer;
}

// The faults readCatalog, walkFile and readFileData report, in words.
std::string describeDisk(const sixdisk::DiskProblem& p) {
  // The name is used only by the faults that concern one file; those of the image or its catalog
  // leave it out.
  const std::string file = "the file " + p.name;
  switch (p.status) {
    case sixdisk::DiskStatus::BadSize:
      return "is " + std::to_string(p.value) + " bytes, not the " +
             std::to_string(sixdisk::DISK_IMAGE_SIZE) + " of a DOS 3.3 image";
    case sixdisk::DiskStatus::BadVtoc:
      return "has a damaged VTOC (byte " + std::to_string(p.offset) + " holds " +
             std::to_string(p.value) + ", not " + std::to_string(p.need) + ")";
    case sixdisk::DiskStatus::CatalogOutside:
      return "has a catalog link outside the disk (" + at(p) + ")";
    case sixdisk::DiskStatus::CatalogLoop:
      return "has a loop in its catalog (" + at(p) + " met twice)";
    case sixdisk::DiskStatus::ListOutside:
      return "is damaged: " + file + " has a sector list outside the disk (" + at(p) + ")";
    case sixdisk::DiskStatus::ListLoop:
      return "is damaged: " + file + " has a loop in its sector lists (" + at(p) + ")";
    case sixdisk::DiskStatus::DataOutside:
      return "is damaged: " + file + " has a data sector outside the disk (" + at(p) + ")";
    default: return "is damaged";
  }
}

}  // namespace

// Works from the outside in: catalog, name, type, sectors, header. The type is tested before the
// sectors are read, so a text file is reported as such even when its data is damaged too.
LoadResult loadFromDisk(const std::vector<uint8_t>& image, const std::string& name,
                        Program& program) {
  sixdisk::DiskImage disk;
  disk.bytes = image;
  sixdisk::DiskCatalog catalog;
  sixdisk::DiskProblem problem;
  if (sixdisk::readCatalog(disk, catalog, problem) != 0)
    return {LoadStatus::DiskDamaged, describeDisk(problem)};
  const int index = sixdisk::findCatalogFile(catalog, name);
  if (index < 0) return {LoadStatus::NotOnDisk, name};
  const sixdisk::CatalogEntry& entry = catalog.files[static_cast<size_t>(index)];
  // The top bit of a DOS 3.3 file type marks a locked file, so it is masked off and a locked B
  // file loads like an unlocked one.
  if ((entry.type & 0x7F) != sixdisk::TYPE_BINARY) {
    const int bits = entry.type & 0x7F;
    std::string type = bits == sixdisk::TYPE_TEXT        ? "T"
                       : bits == sixdisk::TYPE_INTEGER   ? "I"
                       : bits == sixdisk::TYPE_APPLESOFT ? "A"
                                                         : "";
    if (type.empty()) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "0x%02X", bits);
      type = buffer;
    }
    return {LoadStatus::NotBinary, entry.name + ", of type " + type};
  }
  std::vector<uint8_t> data, file;
  if (sixdisk::readFileData(disk, entry, data, problem) != 0)
    return {LoadStatus::DiskDamaged, describeDisk(problem)};
  if (sixdisk::binaryToPc(data, file) != 0)
    return {LoadStatus::DiskDamaged,
            "is damaged: the file " + entry.name + " is shorter than its header says"};
  // loadLinked still has to refuse a file whose header gives a length of 0 or reaches past the top
  // of memory.
  return loadLinked(file, program);
}

// Expects a program that holds at least one byte.
LoadResult checkPlacement(const Program& program, bool iie) {
  const size_t end = program.load + program.bytes.size();
  if (end > 0x10000) return {LoadStatus::PastTop, ""};
  if (!iie || end <= 0xC000) return {};
  // The first area touched names the fault. $BF00 with $200 bytes ends at $C0FF and is OverIo, as
  // is a program that starts below $D000 and runs on into the ROM; one loaded at $E000 is OverRom.
  return {end <= 0xD000 || program.load < 0xD000 ? LoadStatus::OverIo : LoadStatus::OverRom, ""};
}

// `program` must be the one the failed call worked on, as its address and size go into the text.
// Ok gives an empty string.
std::string describeLoad(const LoadResult& result, const Program& program) {
  char range[40];
  const size_t end = program.load + program.bytes.size();
  std::snprintf(range, sizeof range, "$%04X-$%04zX", program.load, end - 1);
  switch (result.status) {
    case LoadStatus::Ok: return "";
    case LoadStatus::BadHeader:
      return "is not a linked program (its 4-byte header's length + 4 is not the file's size; "
             "give a bare image's load address with -a)";
    case LoadStatus::Empty: return "holds no bytes to run";
    case LoadStatus::PastTop:
      // The range is rewritten as the start alone, because an end past $FFFF is no address on this
      // machine.
      std::snprintf(range, sizeof range, "$%04X", program.load);
      return std::string("loaded at ") + range + " runs past $FFFF (" +
             std::to_string(program.bytes.size()) + " bytes)";
    case LoadStatus::OverIo:
      return std::string("loaded at ") + range + " would lie over the I/O area $C000-$CFFF";
    case LoadStatus::OverRom:
      return std::string("loaded at ") + range + " would lie over the ROM at $D000-$FFFF";
    case LoadStatus::DiskDamaged: return result.detail;
    case LoadStatus::NotOnDisk: return "holds no file named " + result.detail;
    case LoadStatus::NotBinary: return "holds " + result.detail + ", not a binary (B) file";
  }
  return "";
}

// `value` is written only on success. Hexadecimal digits need a prefix, so "0800" is decimal 800
// and "C000" is no number.
bool parseAddress(const std::string& text, unsigned& value, bool& pastTop) {
  pastTop = false;
  std::string digits = text;
  int base = 10;
  if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
    digits = digits.substr(2);
    base = 16;
  } else if (!digits.empty() && digits[0] == '$') {
    digits = digits.substr(1);
    base = 16;
  }
  if (digits.empty()) return false;
  unsigned long v = 0;
  for (char c : digits) {
    const int d = c >= '0' && c <= '9'                 ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
    if (d < 0) return false;
    // Once past 0xFFFF the value stays put, so a long number cannot overflow and come back into
    // range. The remaining digits are still checked: "99999z" is not a number rather than past the
    // top.
    v = v > 0xFFFF ? v : v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  if (v > 0xFFFF) {
    pastTop = true;
    return false;
  }
  value = static_cast<unsigned>(v);
  return true;
}

}  // namespace sixrun
