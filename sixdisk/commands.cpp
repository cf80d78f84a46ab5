/*
 * Runs one command on a DOS 3.3 disk image held wholly in memory and returns the exit status.
 * runSixdisk chooses the command by its first argument; the command checks its own arguments,
 * loads the image and hands it to the disk layer. A change is made to the memory copy and saved
 * only after the disk layer reports success, so a refused command leaves the file alone. Disk
 * problems come back as a DiskProblem, which becomes a message on standard error. Status 2 means a
 * wrong command line, 1 a failure of files, names or the disk.
 */
#include "sixdisk/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sixdisk/contents.h"
#include "sixdisk/disk.h"

const ProgramInfo SIXDISK_INFO = {
    "sixdisk",
    "make, fill, list and read DOS 3.3 disk images",
    "SYNOPSIS\n"
    "    sixdisk new DISK.dsk [VOLUME]\n"
    "    sixdisk put DISK.dsk FILE [NAME] [-t B|T|A|I] [-a ADDRESS]\n"
    "    sixdisk catalog DISK.dsk\n"
    "    sixdisk get DISK.dsk NAME [OUTFILE]\n"
    "    sixdisk delete DISK.dsk NAME\n"
    "    sixdisk lock DISK.dsk NAME\n"
    "    sixdisk unlock DISK.dsk NAME\n"
    "\n"
    "DESCRIPTION\n"
    "    Works on 140 KB DOS 3.3 disk images in DOS sector order (.dsk, .do): 35 tracks of\n"
    "    16 sectors of 256 bytes. A changed image is written to a temporary file that\n"
    "    replaces the old image only when complete; a command that fails leaves the image\n"
    "    as it was.\n"
    "\n"
    "COMMANDS\n"
    "    new      an empty data disk: the VTOC, the free-sector bitmap and the catalog on\n"
    "             track 17; tracks 1-16 and 18-34 free, no DOS on tracks 0-2. VOLUME 1-254\n"
    "             (default 254). An existing file is not replaced.\n"
    "    put      adds FILE as NAME (default: FILE's name without its directory, in\n"
    "             capitals; at most 30 characters). Type B (the default) without -a takes\n"
    "             sixlink's default output, whose 4-byte header of load address and length\n"
    "             becomes the B file's own; with -a FILE is a bare image (such as a .PRG)\n"
    "             loaded at ADDRESS (0x0800, $0800 or 2048). Type T stores text with the\n"
    "             high bit set and line ends as carriage returns. Types A and I store a\n"
    "             tokenised BASIC program behind its length.\n"
    "    catalog  lists the files as DOS's CATALOG does: lock flag, type, sectors, name.\n"
    "    get      writes NAME to OUTFILE (default: NAME): a B file as sixlink's default\n"
    "             output (header, then the bytes), a T file as plain text with line feeds,\n"
    "             an A or I file as the tokenised program.\n"
    "    delete   removes NAME and frees its sectors; a locked file is refused.\n"
    "    lock, unlock\n"
    "             sets or clears NAME's lock flag.\n"
    "    A NAME is found as written, else ignoring case.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 done; 1 a file could not be read or written, or the disk refused the command (a\n"
    "    damaged image, a full disk or catalog, a duplicate, missing or locked file); 2 a\n"
    "    wrong command line.\n",
};

namespace {

const char* const SHORT_USAGE =
    "usage: sixdisk new|put|catalog|get|delete|lock|unlock DISK.dsk ... (sixdisk --help)\n";

// Returns 2 so that a caller can print and leave in one statement. The detail follows directly
// after what, which is why messages that take one end in a blank.
int usageError(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "sixdisk: %s%s\n", what, detail.c_str());
  std::fputs(SHORT_USAGE, stderr);
  return 2;
}

// Reads a whole file; false (with the message printed) when it cannot be read.
bool readWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  // Cleared so that an old error is not reported as the cause of this one.
  errno = 0;
  FILE* f = openRead(name);
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(openReadError(name)));
    return false;
  }
  // Earlier contents are dropped once the file is open. After a read error the vector holds only
  // part of the file, so callers must not use it when the result is false.
  bytes.clear();
  uint8_t chunk[16384];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  // errno is saved before fclose, which may change it, and EIO stands in when no cause was
  // recorded.
  bool ok = !std::ferror(f);
  int error = errno;
  std::fclose(f);
  if (!ok) std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(error ? error : EIO));
  return ok;
}

bool writeWholeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  errno = 0;
  FILE* f = createFile(name);
  if (!f) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(errno ? errno : EACCES));
    return false;
  }
  // An empty vector may have a null data pointer, so fwrite is not called for it and the empty
  // file counts as written.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // A short write is not reported on its own: ok goes to closeWritten, and that result alone
  // decides whether the file counts as written.
  if (closeWritten(f, ok) != 0) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(errno ? errno : EIO));
    return false;
  }
  return true;
}

std::string trackSector(int track, int sector) {
  return "track " + std::to_string(track) + " sector " + std::to_string(sector);
}

// The message for a problem the disk layer found, without the disk's name.
std::string describe(const DiskProblem& p, const std::string& newName) {
  // Which fields of p carry meaning depends on the status. An empty name in the bitmap and sharing
  // messages stands for the catalog, and newName is used only when the disk is full, for the file
  // that did not fit.
  switch (p.status) {
    case DISK_OK:
      return "";
    case DISK_BAD_SIZE:
      return "not a DOS 3.3 disk image: " + std::to_string(p.value) + " bytes, not " +
             std::to_string(DISK_IMAGE_SIZE);
    case DISK_BAD_VTOC: {
      // An offset below 256 needs five bytes with the terminator; snprintf cuts off anything that
      // would not fit.
      char field[8];
      std::snprintf(field, sizeof field, "0x%02X", p.offset);
      return std::string("damaged VTOC: byte ") + field + " holds " + std::to_string(p.value) +
             ", not " + std::to_string(p.need);
    }
    case DISK_CATALOG_OUTSIDE:
      return "damaged catalog: a link to " + trackSector(p.track, p.sector) + ", outside the disk";
    case DISK_CATALOG_LOOP:
      return "damaged catalog: its chain comes back to " + trackSector(p.track, p.sector);
    case DISK_LIST_OUTSIDE:
      return "damaged file " + p.name + ": a track/sector list link to " +
             trackSector(p.track, p.sector) + ", outside the disk";
    case DISK_LIST_LOOP:
      return "damaged file " + p.name + ": its track/sector list chain comes back to " +
             trackSector(p.track, p.sector);
    case DISK_DATA_OUTSIDE:
      return "damaged file " + p.name + ": a data sector at " + trackSector(p.track, p.sector) +
             ", outside the disk";
    case DISK_MARKED_FREE:
      return "damaged free-sector bitmap: " + trackSector(p.track, p.sector) + " of " +
             (p.name.empty() ? std::string("the catalog") : p.name) + " is marked free";
    case DISK_SHARED:
      return "damaged image: " + trackSector(p.track, p.sector) + " belongs to both " +
             (p.other.empty() ? std::string("the catalog") : p.other) + " and " +
             (p.name.empty() ? std::string("the catalog") : p.name);
    case DISK_FULL:
      return "disk full: " + newName + " needs " + std::to_string(p.need) + " sectors, " +
             std::to_string(p.have) + " are free";
    case DISK_CATALOG_FULL:
      return "catalog full: it holds " + std::to_string(p.value) + " files";
    case DISK_DUPLICATE:
      return p.name + " is already on the disk";
    case DISK_NOT_FOUND:
      return "no file " + p.name + " on the disk";
    case DISK_LOCKED:
      return p.name + " is locked; unlock it first";
  }
  return "";
}

// The result is the exit status 1, for commands to return directly. loadDisk calls it only for the
// message and ignores the value.
int diskError(const std::string& disk, const DiskProblem& problem, const std::string& newName = "") {
  std::fprintf(stderr, "%s: %s\n", disk.c_str(), describe(problem, newName).c_str());
  return 1;
}

// Reads the image, refusing anything that is not 143360 bytes.
bool loadDisk(const std::string& name, DiskImage& disk) {
  // readWholeFile prints its own message, so only the size needs one here. Nothing inside the
  // image is examined yet; damage to the VTOC, catalog or file lists shows up in the later disk
  // calls.
  if (!readWholeFile(name, disk.bytes)) return false;
  if (disk.bytes.size() == DISK_IMAGE_SIZE) return true;
  DiskProblem problem;
  problem.status = DISK_BAD_SIZE;
  problem.value = static_cast<long>(disk.bytes.size());
  diskError(name, problem);
  return false;
}

// Writes the changed image over the file it was read from.
int saveDisk(const std::string& name, const DiskImage& disk) {
  // When findFile returns an empty path, the name is used as typed. The closing message also shows
  // the typed name.
  std::string path = findFile(name);
  if (!writeWholeFile(path.empty() ? name : path, disk.bytes)) {
    std::fprintf(stderr, "%s: not changed\n", name.c_str());
    return 1;
  }
  return 0;
}

// A number in decimal, or in hexadecimal behind "0x" or "$".
bool parseNumber(const std::string& text, unsigned long& value) {
  // "$0800" loses its prefix and gives 2048 in base 16. A bare "0x" or "$" is too short to count
  // as a prefix, stays in base 10 and fails at its first non-digit.
  std::string digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  } else if (digits.size() > 1 && digits[0] == '$') {
    digits = digits.substr(1);
    base = 16;
  }
  // Eight digits are at most 0xFFFFFFFF, which fits even a 32-bit unsigned long, so the sum below
  // cannot overflow.
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    // 99 is beyond both bases, and the letters give 10 to 15, which base 10 refuses: "1A" fails
    // while "0x1A" gives 26. After a failure value may hold the digits read so far, so callers use
    // it only on success.
    int d = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    if (d >= base) return false;
    value = value * base + static_cast<unsigned long>(d);
  }
  return true;
}

// What makes a name unusable on the disk, or "" when it is fine. DOS separates a command's
// parts with commas, so a name with one could never be typed at DOS.
std::string nameFault(const std::string& name) {
  // Each result completes the phrase that commandPut begins with the name. The empty test must
  // come first, because front and back below need at least one character.
  if (name.empty()) return "is empty";
  if (name.size() > FILE_NAME_LENGTH) return "is longer than 30 characters";
  // Bytes from 0x80 up are refused whether char is signed or not: they are either negative, below
  // 0x20, or above 0x7E.
  for (char c : name)
    if (c < 0x20 || c > 0x7E || c == ',') return "holds a character DOS names cannot hold";
  if (name.front() == ' ' || name.back() == ' ') return "starts or ends with a blank";
  return "";
}

int commandNew(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return usageError("new takes DISK.dsk [VOLUME]");
  const std::string& name = args[0];
  // The default stays when no VOLUME is given. parseNumber runs before the range test and
  // overwrites it, so hexadecimal volumes work too.
  unsigned long volume = DEFAULT_VOLUME;
  if (args.size() == 2 && (!parseNumber(args[1], volume) || volume < 1 || volume > 254))
    return usageError("the volume number must be 1 to 254: ", args[1]);
  if (fileExists(name)) {
    // A typo must not wipe a disk full of files.
    std::fprintf(stderr, "%s: already exists; delete it first to make a new disk there\n",
                 name.c_str());
    return 1;
  }
  // The image is built in memory and written in one go, after the arguments and the existing file
  // have been checked.
  DiskImage disk;
  newDisk(disk, static_cast<int>(volume));
  return writeWholeFile(name, disk.bytes) ? 0 : 1;
}

// put's command line: DISK.dsk FILE [NAME] with -t and -a anywhere among them.
struct PutRequest {
  std::string disk, file, name;
  // One of the capitals B, T, A and I, whichever case was typed.
  char type = 'B';
  // Address 0 is valid, so this flag and not the number tells whether -a was given. For type B it
  // also decides whether FILE is read as having a header.
  bool haveAddress = false;
  unsigned long address = 0;
};

// 0, or the exit code of a wrong command line (its message printed).
int parsePut(const std::vector<std::string>& args, PutRequest& put) {
  // Whatever is not an option is collected in order, which lets -t and -a stand before, between or
  // after the names.
  std::vector<std::string> names;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // rfind from position 0 tests for a prefix. A name that begins with -t or -a is therefore read
    // as an option.
    bool typeOption = a.rfind("-t", 0) == 0, addressOption = a.rfind("-a", 0) == 0;
    // A value that is not attached is taken from the next argument, and ++i keeps the loop from
    // reading that one again. A missing value becomes an empty string, which both tests below
    // refuse.
    if (typeOption || addressOption) {
      // "-t B" or "-tB".
      std::string value = a.size() > 2 ? a.substr(2) : (i + 1 < args.size() ? args[++i] : "");
      if (typeOption) {
        if (value.size() != 1 || !std::strchr("BTAIbtai", value[0]))
          return usageError("-t takes B, T, A or I: ", value);
        // Clearing bit 5 turns a small letter into its capital: 'b', 0x62, becomes 'B', 0x42.
        put.type = static_cast<char>(value[0] & ~0x20);
      } else {
        if (!parseNumber(value, put.address) || put.address > 0xFFFF)
          return usageError("-a takes an address from 0 to 0xFFFF: ", value);
        put.haveAddress = true;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError("unknown option ", a);
    } else {
      names.push_back(a);
    }
  }
  if (names.size() < 2 || names.size() > 3) return usageError("put takes DISK.dsk FILE [NAME]");
  // Tested only after the loop, since -a may come before the -t that rules it out.
  if (put.haveAddress && put.type != 'B') return usageError("-a is for B files only");
  put.disk = names[0];
  put.file = names[1];
  if (names.size() == 3) {
    put.name = names[2];
  } else {
    // Both kinds of slash end a directory part, so "build/game.prg" becomes "GAME.PRG". A NAME
    // given explicitly keeps its case.
    size_t slash = put.file.find_last_of("/\\");
    put.name = put.file.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : put.name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return 0;
}

// The DOS file's type byte and data made from the PC file; false (with the message printed)
// when the file cannot be stored as that type.
bool makeFileData(const PutRequest& put, const std::vector<uint8_t>& file, uint8_t& typeByte,
                  std::vector<uint8_t>& data) {
  const char* name = put.file.c_str();
  // Without -a the load address and length must come from the file's own header, and
  // binaryFromLinked refuses a file that does not match.
  if (put.type == 'B' && !put.haveAddress) {
    typeByte = TYPE_BINARY;
    if (binaryFromLinked(file, data) == 0) return true;
    // This test picks the message and also protects the other branch, which reads header bytes 2
    // and 3 and subtracts 4 from the size. The length there is low byte first: 0x00 0x02 means
    // 512.
    if (file.size() < 4)
      std::fprintf(stderr, "%s: %zu bytes, too short for the 4-byte header of load address and "
                           "length; to put a bare image, give its load address with -a\n",
                   name, file.size());
    else
      std::fprintf(stderr, "%s: its header says %u bytes but %zu follow it; to put a bare "
                           "image, give its load address with -a\n",
                   name, file[2] | (file[3] << 8), file.size() - 4);
    return false;
  }
  if (put.type == 'B') {
    typeByte = TYPE_BINARY;
    // The whole image must lie below 0x10000: 0x200 bytes at 0xFF00 would end at 0x10100 and are
    // refused.
    if (binaryFromImage(static_cast<unsigned>(put.address), file, data) == 0) return true;
    std::fprintf(stderr, "%s: %zu bytes at 0x%04lX do not fit below 0x10000\n", name, file.size(),
                 put.address);
    return false;
  }
  if (put.type == 'T') {
    typeByte = TYPE_TEXT;
    // textFromPc puts the index of the byte it refuses here, counted from 0, for the messages
    // below.
    size_t at = 0;
    int result = textFromPc(file, data, at);
    if (result == CONTENTS_NUL)
      std::fprintf(stderr, "%s: byte %zu is NUL, which ends a DOS text file; put it as type B\n",
                   name, at);
    else if (result == CONTENTS_NOT_ASCII)
      std::fprintf(stderr, "%s: byte %zu (0x%02X) is not 7-bit ASCII, which a DOS text file "
                           "cannot hold; put it as type B\n",
                   name, at, file[at]);
    return result == 0;
  }
  // Both BASIC types are stored the same way and differ only in the type byte.
  typeByte = put.type == 'A' ? TYPE_APPLESOFT : TYPE_INTEGER;
  if (basicFromPc(file, data) == 0) return true;
  std::fprintf(stderr, "%s: %zu bytes, more than a BASIC program's length can count\n", name,
               file.size());
  return false;
}

int commandPut(const std::vector<std::string>& args) {
  PutRequest put;
  // parsePut has printed its message already, so its status is passed on unchanged.
  if (int status = parsePut(args, put)) return status;
  // The name is checked before any file is read, whether it was typed or made from the file's
  // name.
  std::string fault = nameFault(put.name);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s: the name \"%s\" %s; give a NAME for the disk\n", put.file.c_str(),
                 put.name.c_str(), fault.c_str());
    return 1;
  }
  DiskImage disk;
  std::vector<uint8_t> file, data;
  uint8_t typeByte = TYPE_BINARY;
  // The order is image, file, conversion, and the first failure stops the rest. Each step prints
  // its own message, so none is added here.
  if (!loadDisk(put.disk, disk) || !readWholeFile(put.file, file) ||
      !makeFileData(put, file, typeByte, data))
    return 1;
  DiskProblem problem;
  // addFile works on the memory copy. If it fails, that copy is dropped and the image file stays
  // as it was.
  if (addFile(disk, put.name, typeByte, data, problem) != 0) return diskError(put.disk, problem, put.name);
  return saveDisk(put.disk, disk);
}

// The letter CATALOG shows for a type byte: the lowest type bit set, T when there is none.
char typeLetter(uint8_t type) {
  // Indexed by bit number: 0x04 has bit 2 set and shows B, while 0x06 shows A because bit 1 is
  // found first. Bit 7, the lock flag, is not looked at, so 0x84 shows B as well.
  static const char letters[] = "IABSRAB";
  for (int bit = 0; bit < 7; ++bit)
    if (type & (1 << bit)) return letters[bit];
  return 'T';
}

int commandCatalog(const std::vector<std::string>& args) {
  if (args.size() != 1) return usageError("catalog takes DISK.dsk");
  DiskImage disk;
  if (!loadDisk(args[0], disk)) return 1;
  DiskCatalog catalog;
  DiskProblem problem;
  if (readCatalog(disk, catalog, problem) != 0) return diskError(args[0], problem);
  // The listing starts only after the whole catalog has been read, so a damaged one yields an
  // error and no partial list.
  std::string out = "\nDISK VOLUME " + std::to_string(catalog.volume) + "\n\n";
  for (const CatalogEntry& file : catalog.files) {
    char line[64];
    // Control characters in a name would act on the terminal; they show as '?'.
    std::string shown = file.name;
    for (char& c : shown)
      if (c < 0x20 || c == 0x7F) c = '?';
    // The count keeps three columns by dropping its thousands: 1003 shows as 003. Only this short
    // prefix goes through the fixed buffer; the name is appended as a string and cannot be cut.
    std::snprintf(line, sizeof line, "%c%c %03d ", (file.type & TYPE_LOCKED) ? '*' : ' ',
                  typeLetter(file.type), file.sectorCount % 1000);
    out += line + shown + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return 0;
}

int commandGet(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) return usageError("get takes DISK.dsk NAME [OUTFILE]");
  const std::string& diskName = args[0];
  DiskImage disk;
  if (!loadDisk(diskName, disk)) return 1;
  DiskCatalog catalog;
  DiskProblem problem;
  if (readCatalog(disk, catalog, problem) != 0) return diskError(diskName, problem);
  // A missing name is no problem to readCatalog, so the DiskProblem is filled in by hand to give
  // the same message as the other commands.
  int index = findCatalogFile(catalog, args[1]);
  if (index < 0) {
    problem.status = DISK_NOT_FOUND;
    problem.name = args[1];
    return diskError(diskName, problem);
  }
  const CatalogEntry& file = catalog.files[index];
  // The default is the name as the catalog holds it, which may differ in case from the one typed.
  std::string outName = args.size() == 3 ? args[2] : file.name;
  // A name taken from the disk must not choose a directory, so slashes, "." and ".." need an
  // explicit OUTFILE. An OUTFILE itself may hold a path.
  if (args.size() < 3 && (outName.find_first_of("/\\") != std::string::npos || outName == "." ||
                          outName == "..")) {
    std::fprintf(stderr, "%s: %s cannot be a file name here; give an OUTFILE\n", diskName.c_str(),
                 file.name.c_str());
    return 1;
  }
  // Must come before the write at the end, which would otherwise replace the whole disk image with
  // one of its files.
  if (outputReplaces(outName, diskName)) {
    std::fprintf(stderr, "%s: is the disk image itself; give another OUTFILE\n", outName.c_str());
    return 1;
  }
  std::vector<uint8_t> data, out;
  if (readFileData(disk, file, data, problem) != 0) return diskError(diskName, problem);
  // The lock bit is masked off so that a locked file is converted like an unlocked one.
  uint8_t kind = file.type & 0x7F;
  // Stays 0 for text and the other types. Only the binary and BASIC forms carry a length, which
  // can disagree with the sectors read.
  int result = 0;
  if (kind == TYPE_TEXT)
    out = textToPc(data);
  else if (kind == TYPE_BINARY)
    result = binaryToPc(data, out);
  else if (kind == TYPE_APPLESOFT || kind == TYPE_INTEGER)
    result = basicToPc(data, out);
  else
    out = data;  // other types as their sectors hold them
  // No output has been created at this point, so a file with an impossible length leaves an
  // existing OUTFILE untouched.
  if (result != 0) {
    std::fprintf(stderr, "%s: damaged file %s: its length says more bytes than its %zu sectors hold\n",
                 diskName.c_str(), file.name.c_str(), data.size() / SECTOR_SIZE);
    return 1;
  }
  return writeWholeFile(outName, out) ? 0 : 1;
}

int commandChange(const std::string& command, const std::vector<std::string>& args) {
  // The joined string is a temporary that lasts until the end of this statement, long enough for
  // usageError to print it.
  if (args.size() != 2) return usageError((command + " takes DISK.dsk NAME").c_str());
  DiskImage disk;
  if (!loadDisk(args[0], disk)) return 1;
  DiskProblem problem;
  // Any command other than "delete" and "lock" clears the lock flag, so the caller must pass one
  // of the three names it accepts.
  int result = command == "delete" ? removeFile(disk, args[1], problem)
                                   : setFileLock(disk, args[1], command == "lock", problem);
  if (result != 0) return diskError(args[0], problem);
  return saveDisk(args[0], disk);
}

}  // namespace

int runSixdisk(int argc, char** argv) {
  // Needed before argv[1] is read and before the range from argv + 2 is formed. With argc 2 that
  // range is empty, and the command itself reports the missing arguments.
  if (argc < 2) return usageError("no command");
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "new") return commandNew(args);
  if (command == "put") return commandPut(args);
  if (command == "catalog") return commandCatalog(args);
  if (command == "get") return commandGet(args);
  if (command == "delete" || command == "lock" || command == "unlock") return commandChange(command, args);
  return usageError("unknown command ", command);
}
