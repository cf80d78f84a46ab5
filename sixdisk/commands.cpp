/*
 * Runs the sixdisk commands on disk images held whole in memory. `new` builds an image from
 * nothing; each other command parses its options, loads the image, under a lock if it will change
 * it, and then takes the DOS 3.3 or the ProDOS path by the kind found in the image. Changes are
 * made in memory and reach the file in one write at the very end, so a command that fails earlier
 * leaves the file as it was. Functions that return an int give the exit code, with the message
 * already printed: 2 for a wrong command line, 1 for a file or disk problem.
 */
#include "sixdisk/commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/wholefile.h"
#include "sixdisk/applesoft.h"
#include "sixdisk/contents.h"
#include "sixdisk/disk.h"
#include "sixdisk/image.h"
#include "sixdisk/prodos.h"

namespace sixdisk {

// The limits, defaults and option names in this text are typed by hand. A change to
// LOCK_WAIT_SECONDS, parseArgs, the type tables or sizeBlocks has to be repeated here.
const platform::ProgramInfo SIXDISK_INFO = {
    "sixdisk",
    "make, fill, list and read DOS 3.3 and ProDOS disk images",
    "SYNOPSIS\n"
    "    sixdisk new DISK [VOLUME] [--name NAME] [--size 140K|800K|32M] [--prodos|--dos33]\n"
    "    sixdisk put DISK FILE [NAME] [-t TYPE] [-a ADDRESS] [-x AUX] [--replace]\n"
    "    sixdisk catalog DISK [DIRECTORY]\n"
    "    sixdisk get DISK NAME [OUTFILE] [--raw] [--list]\n"
    "    sixdisk mkdir DISK DIRECTORY\n"
    "    sixdisk delete DISK NAME\n"
    "    sixdisk lock DISK NAME\n"
    "    sixdisk unlock DISK NAME\n"
    "    sixdisk rename DISK NAME NEWNAME\n"
    "\n"
    "DESCRIPTION\n"
    "    Works on DOS 3.3 disks (140 KB: 35 tracks of 16 sectors of 256 bytes) and ProDOS\n"
    "    volumes (140 KB, 800 KB, up to 32 MB), as bare images (.dsk, .do, .po, .hdv) or\n"
    "    .2mg files. The kind of an existing image and its sector order are found from its\n"
    "    contents; a name says only what `new` makes. A changed image is written to a\n"
    "    temporary file that replaces the old image only when complete; a command that\n"
    "    fails leaves the image as it was. A run that changes an image holds a lock on it,\n"
    "    so a second run waits for the first (up to 10 seconds).\n"
    "\n"
    "COMMANDS\n"
    "    new      an empty data disk. DOS 3.3 (.dsk, .do, or --dos33): the VTOC, the\n"
    "             free-sector bitmap and the catalog on track 17, VOLUME 1-254 (default\n"
    "             254). ProDOS (.po, .hdv, .2mg, or --prodos): the volume directory at\n"
    "             block 2 and the bitmap, named NAME (default: the file's base name, else\n"
    "             BLANK), of --size blocks (default 140K; 32M for .hdv). No system\n"
    "             software on either. An existing file is not replaced.\n"
    "    put      adds FILE as NAME (default: FILE's name without its directory, in\n"
    "             capitals; on ProDOS a path such as GAMES/HELLO). Types: B or BIN (the\n"
    "             default) takes sixlink's default output, whose header gives the load\n"
    "             address (on ProDOS the auxiliary type); with -a FILE is a bare image\n"
    "             loaded at ADDRESS (0x0800, $0800 or 2048). T or TXT: text, line ends as\n"
    "             carriage returns. A or BAS: an Applesoft program, tokenised or a listing\n"
    "             (tokenised here). I: Integer BASIC. ProDOS also: SYS (loaded at $2000;\n"
    "             the default for a name ending in .SYSTEM), and any type as $XX with\n"
    "             -x AUX. --replace replaces a file of that name once the new one fits.\n"
    "    catalog  lists the files as DOS's CATALOG does, or a ProDOS directory with its\n"
    "             type, blocks, dates, end of file and auxiliary type, and the blocks free.\n"
    "    get      writes NAME to OUTFILE (default: NAME): a B or BIN file as sixlink's\n"
    "             default output, text with line feeds, an Applesoft program tokenised or\n"
    "             with --list as its listing; --raw gives the file's bytes as stored.\n"
    "    mkdir    makes a ProDOS subdirectory.\n"
    "    delete   removes NAME (on ProDOS also an empty directory); a locked file is\n"
    "             refused.\n"
    "    lock, unlock\n"
    "             sets or clears NAME's lock.\n"
    "    rename   gives NAME the name NEWNAME.\n"
    "    A NAME is found as written, else ignoring case.\n"
    "\n"
    "ENVIRONMENT\n"
    "    SOURCE_DATE_EPOCH  seconds since 1970 (UTC) to date ProDOS files and volumes\n"
    "             with, instead of the time of the run.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 done; 1 a file could not be read or written, or the disk refused the command (a\n"
    "    damaged image, a full disk or catalog, a duplicate, missing or locked file); 2 a\n"
    "    wrong command line.\n",
};

namespace {

const char* const SHORT_USAGE =
    "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
    "--help)\n";
constexpr int LOCK_WAIT_SECONDS = 10;
constexpr size_t MAX_PUT_SIZE = PRODOS_MAX_EOF + 4;  // the largest ProDOS file behind a header

// Returns 2 so that callers can print and leave in one statement. `detail` follows `what`
// directly, so a message that takes one has to end in ": ".
int usageError(const std::string& what, const std::string& detail = "") {
  std::fprintf(stderr, "sixdisk: %s%s\n", what.c_str(), detail.c_str());
  std::fputs(SHORT_USAGE, stderr);
  return 2;
}

// Returns 1, the exit code for a file or disk problem. Functions that return a bool ignore it and
// return false themselves.
int fileError(const std::string& name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), message.c_str());
  return 1;
}

// Reads a file of at most `limit` bytes whole; false (with the message printed) otherwise.
bool readInput(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
  const platform::WholeReadResult read = platform::readWholeFile(name, limit, bytes);
  switch (read.outcome) {
    case platform::WholeRead::Read: return true;
    case platform::WholeRead::TooLarge: {
      // The size is not known for every input; then the message can say no more than that the
      // limit was passed.
      const std::string size = read.sizeKnown ? std::to_string(read.size) + " bytes"
                                              : "more than " + std::to_string(limit) + " bytes";
      fileError(name,
                size + ", more than sixdisk reads (at most " + std::to_string(limit) + " bytes)");
      return false;
    }
    case platform::WholeRead::CannotOpen:
    case platform::WholeRead::ReadFailed: break;
  }
  // Reached by the two cases that break out of the switch: both leave the system's error code in
  // read.error.
  fileError(name, std::strerror(read.error));
  return false;
}

bool writeWholeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  // Cleared so that a code left by an earlier call is not reported as the reason here. If the
  // failure sets none, EACCES is named instead.
  errno = 0;
  FILE* f = platform::createFile(name);
  if (!f) {
    fileError(name, std::strerror(errno ? errno : EACCES));
    return false;
  }
  // An empty file skips fwrite, which would otherwise be given the data pointer of an empty
  // vector.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Called after a failed write too, with `ok` telling it so; a failed write and a failed close
  // are thus reported in one place.
  if (platform::closeWritten(f, ok) != 0) {
    fileError(name, std::strerror(errno ? errno : EIO));
    return false;
  }
  return true;
}

// ---- The command line ---------------------------------------------------------------------

struct Args {
  // names[0] is the disk and the rest depend on the command. commandNew and commandOnDisk check
  // the count before anything is read from names[1] or names[2].
  std::vector<std::string> names;  // the operands after the command
  std::string type;
  // The have flags tell an option that was given from its default value: -a 0 is a real address
  // and differs from no -a at all.
  bool haveType = false, haveAddress = false, haveAux = false;
  unsigned long address = 0, aux = 0;
  bool replace = false, raw = false, list = false, prodos = false, dos33 = false;
  bool haveName = false, haveSize = false;
  std::string volumeName, size;
};

// A number in decimal, or in hexadecimal behind "0x" or "$".
bool parseNumber(const std::string& text, unsigned long& value) {
  std::string digits = text;
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
    base = 16;
  } else if (digits.size() > 1 && digits[0] == '$') {
    digits = digits.substr(1);
    base = 16;
  }
  // Eight digits are at most 0xFFFFFFFF in hexadecimal, which fits an unsigned long even where
  // that has 32 bits. So 2048, $0800 and 0x0800 are all accepted and give the same value.
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    // 99 is above both bases, so this one test refuses signs and blanks as well as a letter in a
    // decimal number. `value` may hold the digits read so far when the result is false.
    if (d >= base) return false;
    value = value * base + static_cast<unsigned long>(d);
  }
  return true;
}

// 0, or the exit code of a wrong command line (its message printed). `allowed` lists the options
// the command takes.
int parseArgs(const std::string& command, const std::vector<std::string>& args,
              const std::vector<std::string>& allowed, Args& a) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and anything such as "-5" count as operands, since no option starts with a digit.
    if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
      a.names.push_back(arg);
      continue;
    }
    // "-t B" or "-tB"; "--name X" or "--name=X".
    std::string option = arg, value;
    bool takesValue = false;
    if (arg[1] != '-') {
      option = arg.substr(0, 2);
      takesValue = option == "-t" || option == "-a" || option == "-x";
    } else {
      // Without "=" the position is npos and substr gives the whole argument as the option.
      size_t eq = arg.find('=');
      option = arg.substr(0, eq);
      takesValue = option == "--name" || option == "--size";
      if (eq != std::string::npos) value = arg.substr(eq + 1);
    }
    bool known = takesValue || option == "--replace" || option == "--raw" || option == "--list" ||
                 option == "--prodos" || option == "--dos33";
    if (!known || (arg[1] != '-' && !takesValue)) return usageError("unknown option ", arg);
    bool ok = false;
    // Kept apart from the test for unknown options, so that a real option given to the wrong
    // command gets a message that names the command.
    for (const std::string& o : allowed) ok = ok || o == option;
    if (!ok) return usageError(option + " is not an option of " + command);
    // The value is the rest of the argument, or else the next argument, whatever that looks like.
    // If there is none it stays empty, and the check on each option's value has to deal with that:
    // parseNumber, for one, refuses an empty text.
    if (takesValue && value.empty()) {
      if (arg[1] != '-' && arg.size() > 2)
        value = arg.substr(2);
      else if (i + 1 < args.size())
        value = args[++i];
    }
    if (option == "-t") {
      a.type = value;
      a.haveType = true;
    } else if (option == "-a") {
      // Later code casts the address and the auxiliary type to 16 bits, which relies on the bounds
      // tested here and for -x.
      if (!parseNumber(value, a.address) || a.address > 0xFFFF)
        return usageError("-a takes an address from 0 to 0xFFFF: ", value);
      a.haveAddress = true;
    } else if (option == "-x") {
      if (!parseNumber(value, a.aux) || a.aux > 0xFFFF)
        return usageError("-x takes an auxiliary type from 0 to 0xFFFF: ", value);
      a.haveAux = true;
    } else if (option == "--name") {
      a.volumeName = value;
      a.haveName = true;
    } else if (option == "--size") {
      a.size = value;
      a.haveSize = true;
    } else {
      (option == "--replace"  ? a.replace
       : option == "--raw"    ? a.raw
       : option == "--list"   ? a.list
       : option == "--prodos" ? a.prodos
                              : a.dos33) = true;
    }
  }
  // Tested after the loop, so the order in which the two options are typed does not matter.
  if (a.prodos && a.dos33) return usageError("--prodos and --dos33 exclude each other");
  if (a.raw && a.list) return usageError("--raw and --list exclude each other");
  return 0;
}

// ---- Dates --------------------------------------------------------------------------------

// The moment to date files with: SOURCE_DATE_EPOCH (UTC) when set, so that a build makes the
// same image twice, else the time of the run on the local clock. false when the variable holds
// no number of seconds.
bool runDate(ProdosDate& date) {
  // An empty variable counts as not set. When the result is false the message has been printed,
  // and callers leave with 2.
  std::string epoch = platform::getEnv("SOURCE_DATE_EPOCH");
  std::time_t t = std::time(nullptr);
  if (!epoch.empty()) {
    long long seconds = 0;
    bool digits = epoch.size() <= 12;
    for (char c : epoch) {
      digits = digits && c >= '0' && c <= '9';
      seconds = seconds * 10 + (c - '0');
    }
    if (!digits) {
      usageError("SOURCE_DATE_EPOCH is not a number of seconds: ", epoch);
      return false;
    }
    t = static_cast<std::time_t>(seconds);
  }
  // The run's own time is shown on the local clock, while a given epoch is read as UTC, so that
  // the result does not depend on the time zone of the machine. If the time cannot be split into
  // fields, `date` stays as the caller passed it.
  std::tm* tm = epoch.empty() ? std::localtime(&t) : std::gmtime(&t);
  if (tm)
    date = prodosDate(tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min);
  return true;
}

// ---- Images -------------------------------------------------------------------------------

std::string describe(const DiskProblem& p, const std::string& newName);

// What one command carries from loadDisk to saveDisk. The name is kept as typed, for messages and
// for finding the file again when it is written.
struct Disk {
  std::string name;
  ImageFile image;
  platform::FileLock lock;  // held to the end of the run
};

// What r.value means depends on the status: a header length, a format number, a count of blocks or
// an offset into the file.
std::string imageProblem(const ImageResult& r) {
  switch (r.status) {
    case ImageStatus::Ok: return "";
    case ImageStatus::TooLarge:
      return "not a disk image: " + std::to_string(r.size) +
             " bytes, more than a ProDOS volume holds";
    case ImageStatus::NotAnImage:
      // Separates a size that no image can have from a fitting size without a known structure.
      // 1000 bytes get the first message; 143360 bytes, a 140K floppy, get the second.
      if (r.size != FLOPPY_SIZE && r.size % BLOCK_SIZE != 0)
        return "not a disk image: " + std::to_string(r.size) + " bytes, neither " +
               std::to_string(FLOPPY_SIZE) + " nor whole blocks of 512";
      return "not a disk image: no DOS 3.3 VTOC and no ProDOS volume directory in its " +
             std::to_string(r.size) + " bytes";
    case ImageStatus::TwoMgHeaderSize:
      return "damaged 2MG header: its header length is " + std::to_string(r.value) + ", not 64";
    case ImageStatus::TwoMgFormat:
      return "a 2MG image of format " + std::to_string(r.value) +
             (r.value == 2 ? " (nibbles)" : "") +
             ", which sixdisk does not read (0 DOS order, 1 ProDOS order)";
    case ImageStatus::Truncated:
      // The remainder is named only when there is one: a file of 1000 bytes is said to hold 1
      // blocks and 488 bytes.
      return "a ProDOS volume cut short: its directory says " + std::to_string(r.value) +
             " blocks, the file holds " + std::to_string(r.size / BLOCK_SIZE) +
             (r.size % BLOCK_SIZE ? " and " + std::to_string(r.size % BLOCK_SIZE) + " bytes" : "");
    case ImageStatus::TwoMgData:
      return "damaged 2MG header: " + std::to_string(r.size) + " bytes of data at offset " +
             std::to_string(r.value) + " are not whole blocks inside the file";
  }
  return "";
}

// Reads and identifies the image. A change first takes the image's lock, held to the end of the
// run, so that the read, the change and the final rename are one step for other runs.
bool loadDisk(const std::string& name, Disk& disk, bool forChange) {
  disk.name = name;
  if (forChange) {
    // Saving puts a whole new file in the image's place, which makes sense for a regular file
    // only.
    if (platform::isSpecialFile(name)) {
      fileError(name, "not a regular file; an image to change must be one");
      return false;
    }
    // The lock is taken on the path that the name resolves to. saveDisk resolves the name in the
    // same way, so the file locked and the file written agree.
    std::string path = platform::findFile(name);
    if (path.empty()) {
      fileError(name, std::strerror(platform::openReadError(name)));
      return false;
    }
    disk.lock = platform::lockExclusive(path, LOCK_WAIT_SECONDS);
    if (disk.lock.status == platform::LockStatus::Locked && disk.lock.created) {
      // Removed before the lock was had: there is no image to change.
      platform::unlockFile(disk.lock, path);
      fileError(name, std::strerror(ENOENT));
      return false;
    }
    if (disk.lock.status == platform::LockStatus::TimedOut) {
      fileError(name, "another run has held the image for " + std::to_string(LOCK_WAIT_SECONDS) +
                          " seconds; not changed");
      return false;
    }
    // What is left here is a lock that failed for another reason than time. When the system gave
    // no code, EACCES stands in for it.
    if (disk.lock.status != platform::LockStatus::Locked) {
      fileError(name, std::string("cannot be locked: ") +
                          std::strerror(disk.lock.error ? disk.lock.error : EACCES));
      return false;
    }
  }
  std::vector<uint8_t> bytes;
  // The read must come after the lock. If it came before, a change by another run in between would
  // be overwritten by this run's older copy.
  if (!readInput(name, MAX_IMAGE_FILE_SIZE, bytes)) return false;
  ImageResult r = readImageFile(bytes, name, disk.image);
  if (!r.ok()) {
    std::string problem = imageProblem(r);
    // A VTOC whose own fields say DOS 3.3 but whose catalog cannot be reached: that damage.
    DiskImage dos;
    dos.bytes = bytes;
    DiskCatalog catalog;
    DiskProblem damage;
    const uint8_t* vtoc = bytes.data() + VTOC_TRACK * DISK_SECTORS * SECTOR_SIZE;
    // The order of these tests matters: the VTOC bytes may be read only once the size is known to
    // be a floppy's. One matching field of the two is enough to take the disk for DOS 3.3, and the
    // general message is replaced only if reading the catalog really finds damage.
    if (r.status == ImageStatus::NotAnImage && bytes.size() == FLOPPY_SIZE &&
        (vtoc[0x27] == LIST_PAIRS || vtoc[0x35] == DISK_SECTORS) &&
        readCatalog(dos, catalog, damage) != 0)
      problem = describe(damage, "");
    fileError(name, problem);
    return false;
  }
  return true;
}

// Has to be the last step of a change. When the write fails, two messages appear: the reason from
// writeWholeFile, then the note that the image is not changed.
int saveDisk(const Disk& disk) {
  std::string path = platform::findFile(disk.name);
  if (!writeWholeFile(path.empty() ? disk.name : path, imageFileBytes(disk.image)))
    return fileError(disk.name, "not changed");
  return 0;
}

// For printing names read from an image, not for looking them up. Each control character becomes
// one "?", so the length and with it the catalog's columns stay the same; bytes from 0x80 up pass
// unchanged.
std::string shown(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';  // would act on the terminal
  return s;
}

// The output's name for get: OUTFILE, else the file's own name when it can be one here.
bool outputName(const Disk& disk, const Args& a, const std::string& fileName, std::string& out) {
  out = a.names.size() == 3 ? a.names[2] : fileName;
  // Tested only when the name comes from the disk: a DOS name such as A/B would otherwise be taken
  // as a path into a directory A. An OUTFILE typed by the user may be a path.
  if (a.names.size() < 3 &&
      (out.find_first_of("/\\") != std::string::npos || out == "." || out == ".." || out.empty())) {
    fileError(disk.name, shown(fileName) + " cannot be a file name here; give an OUTFILE");
    return false;
  }
  // Applies to a typed OUTFILE as well: the file taken from the image must not replace the image.
  if (platform::outputReplaces(out, disk.name)) {
    fileError(out, "is the disk image itself; give another OUTFILE");
    return false;
  }
  return true;
}

// An Applesoft program for the disk from FILE: a tokenised program as it is, a listing
// tokenised; false (with the message printed) for anything else.
bool applesoftProgram(const std::string& name, const std::vector<uint8_t>& file,
                      std::vector<uint8_t>& program) {
  // The two forms cannot be confused: a tokenised program ends in a link of two zero bytes, and
  // isListing refuses any zero byte. The check uses the usual start address 0x0801, so a program
  // whose links count from elsewhere is not recognised.
  if (isTokenisedProgram(file)) {
    program = file;
    return true;
  }
  if (!isListing(file)) {
    fileError(name,
              "neither a tokenised Applesoft program nor a listing (lines of text, each starting "
              "with its "
              "number)");
    return false;
  }
  // `program` is filled even when this fails part of the way, so callers must not use it after a
  // false result.
  TokeniseResult r = tokeniseListing(file, program);
  std::string at = "line " + std::to_string(r.line);
  switch (r.status) {
    case TokeniseStatus::Ok: return true;
    case TokeniseStatus::NoLineNumber: fileError(name, at + ": no line number"); return false;
    case TokeniseStatus::LineNumberTooLarge:
      fileError(name, at + ": a line number above " + std::to_string(APPLESOFT_MAX_LINE));
      return false;
    case TokeniseStatus::LineOutOfOrder:
      fileError(name,
                at + ": line number " + std::to_string(r.number) + " is not above the one before");
      return false;
    case TokeniseStatus::TooLong:
      fileError(name, at + ": the program passes the end of memory at 0xFFFF");
      return false;
  }
  return false;
}

// `system` is either "DOS" or "ProDOS". It goes into the message and, by comparison with "DOS",
// picks the type name to suggest, so another spelling of DOS would suggest BIN.
bool textForDisk(const std::string& name, const std::vector<uint8_t>& file,
                 std::vector<uint8_t>& data, const char* system) {
  size_t at = 0;
  // On failure `at` is the offset in the PC file of the byte that cannot be stored, which both
  // messages below name.
  const TextStatus result = textFromPc(file, data, at);
  if (result == TextStatus::HoldsNul)
    fileError(name, "byte " + std::to_string(at) + " is NUL, which ends a " + system +
                        " text file; put it as type " +
                        (std::strcmp(system, "DOS") == 0 ? "B" : "BIN"));
  if (result == TextStatus::NotAscii) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", file[at]);
    fileError(name, "byte " + std::to_string(at) + " (" + code + ") is not 7-bit ASCII, which a " +
                        system + " text file cannot hold; put it as type " +
                        (std::strcmp(system, "DOS") == 0 ? "B" : "BIN"));
  }
  return result == TextStatus::Converted;
}

// sixlink's default output as a B file's data, its header included; false (with the message
// printed) when the header does not match the file.
bool linkedProgram(const std::string& name, const std::vector<uint8_t>& file,
                   std::vector<uint8_t>& data) {
  // The header is the load address and then the length, both words with the low byte first. A file
  // that starts 00 08 03 00 loads at 0x0800 and must have 3 bytes after the header.
  if (binaryFromLinked(file, data) == 0) return true;
  // The size is tested first because the other message reads the length word at offset 2 and
  // subtracts the header's 4 bytes.
  if (file.size() < 4)
    fileError(name, std::to_string(file.size()) +
                        " bytes, too short for the 4-byte header of load address and "
                        "length; to put a bare image, give its load address with -a");
  else
    fileError(name, "its header says " + std::to_string(platform::readWord(file.data() + 2)) +
                        " bytes but " + std::to_string(file.size() - 4) +
                        " follow it; to put a bare image, give its load address with -a");
  return false;
}

// The disk name put gives a PC file: its name without the directory, in capitals.
std::string defaultName(const std::string& file) {
  // Either slash ends a directory, whatever the platform: build/hello.bin becomes HELLO.BIN. A
  // path that ends in a slash gives an empty name, which the caller's name check has to refuse.
  size_t slash = file.find_last_of("/\\");
  std::string name = file.substr(slash == std::string::npos ? 0 : slash + 1);
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return name;
}

// ---- DOS 3.3 ------------------------------------------------------------------------------

std::string trackSector(int track, int sector) {
  return "track " + std::to_string(track) + " sector " + std::to_string(sector);
}

std::string describe(const DiskProblem& p, const std::string& newName) {
  switch (p.status) {
    case DiskStatus::Ok: return "";
    case DiskStatus::BadSize:
      return "not a DOS 3.3 disk image: " + std::to_string(p.value) + " bytes, not " +
             std::to_string(DISK_IMAGE_SIZE);
    case DiskStatus::BadVtoc: {
      char field[8];
      std::snprintf(field, sizeof field, "0x%02X", p.offset);
      return std::string("damaged VTOC: byte ") + field + " holds " + std::to_string(p.value) +
             ", not " + std::to_string(p.need);
    }
    case DiskStatus::CatalogOutside:
      return "damaged catalog: a link to " + trackSector(p.track, p.sector) + ", outside the disk";
    case DiskStatus::CatalogLoop:
      return "damaged catalog: its chain comes back to " + trackSector(p.track, p.sector);
    case DiskStatus::CatalogIntoVtoc:
      return "damaged catalog: a link to " + trackSector(p.track, p.sector) + ", the VTOC";
    case DiskStatus::ListOutside:
      return "damaged file " + p.name + ": a track/sector list link to " +
             trackSector(p.track, p.sector) + ", outside the disk";
    case DiskStatus::ListLoop:
      return "damaged file " + p.name + ": its track/sector list chain comes back to " +
             trackSector(p.track, p.sector);
    case DiskStatus::DataOutside:
      return "damaged file " + p.name + ": a data sector at " + trackSector(p.track, p.sector) +
             ", outside the disk";
    // For this status and the next an empty file name stands for the catalog itself, which owns
    // sectors but has no name.
    case DiskStatus::MarkedFree:
      return "damaged free-sector bitmap: " + trackSector(p.track, p.sector) + " of " +
             (p.name.empty() ? std::string("the catalog") : p.name) + " is marked free";
    case DiskStatus::Shared:
      return "damaged image: " + trackSector(p.track, p.sector) + " belongs to both " +
             (p.other.empty() ? std::string("the catalog") : p.other) + " and " +
             (p.name.empty() ? std::string("the catalog") : p.name);
    // The one status that uses `newName`: the file being added is not on the disk yet, so the name
    // comes from the caller.
    case DiskStatus::Full:
      return "disk full: " + newName + " needs " + std::to_string(p.need) + " sectors, " +
             std::to_string(p.have) + " are free";
    case DiskStatus::CatalogFull:
      return "catalog full: it holds " + std::to_string(p.value) + " files";
    case DiskStatus::Duplicate: return p.name + " is already on the disk";
    case DiskStatus::NotFound: return "no file " + p.name + " on the disk";
    case DiskStatus::Locked: return p.name + " is locked; unlock it first";
  }
  return "";
}

// `newName` is needed where a file is added, for the message about a full disk; other callers
// leave it out.
int diskError(const std::string& disk, const DiskProblem& problem,
              const std::string& newName = "") {
  return fileError(disk, describe(problem, newName));
}

// What makes a name unusable on the disk, or "" when it is fine. DOS separates a command's
// parts with commas, so a name with one could never be typed at DOS.
std::string dosNameFault(const std::string& name) {
  // Each result is a phrase that completes `the name "X" ...` in the caller's message. The empty
  // name has to be caught first, because front() and back() below need at least one character.
  if (name.empty()) return "is empty";
  if (name.size() > FILE_NAME_LENGTH) return "is longer than 30 characters";
  // Works whether char is signed or not: a byte from 0x80 up is then either negative and below
  // 0x20, or above 0x7E, and is refused in both cases.
  for (char c : name)
    if (c < 0x20 || c > 0x7E || c == ',') return "holds a character DOS names cannot hold";
  if (name.front() == ' ' || name.back() == ' ') return "starts or ends with a blank";
  return "";
}

// The DOS type letter that -t names: B, T, A or I, also as ProDOS spells them.
char dosType(const Args& a) {
  // Without -t a file is put as B. A result of 0 means that -t names no DOS type; the caller
  // reports it.
  if (!a.haveType) return 'B';
  std::string t = a.type;
  for (char& c : t) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (t == "B" || t == "BIN") return 'B';
  if (t == "T" || t == "TXT") return 'T';
  if (t == "A" || t == "BAS") return 'A';
  if (t == "I" || t == "INT") return 'I';
  return 0;
}

// The checks run from cheap to costly: options and name first, then the PC file, then the disk.
// The file is converted into `data` by its type, added to a copy of the volume, and the copy is
// taken over only when every step has worked.
int dosPut(Disk& disk, const Args& a, const std::string& fileName, const std::string& name) {
  char type = dosType(a);
  if (!type) return usageError("-t takes B, T, A or I: ", a.type);
  if (a.haveAddress && type != 'B') return usageError("-a is for B files only");
  if (a.haveAux) return usageError("-x is for ProDOS files only");
  std::string fault = dosNameFault(name);
  if (!fault.empty())
    return fileError(fileName, "the name \"" + name + "\" " + fault + "; give a NAME for the disk");
  std::vector<uint8_t> file, data;
  if (!readInput(fileName, MAX_PUT_SIZE, file)) return 1;
  uint8_t typeByte = TYPE_BINARY;
  // Without -a the file has to bring its own header, which linkedProgram checks; with -a the file
  // is a bare image and the header is made from the address.
  if (type == 'B' && !a.haveAddress) {
    if (!linkedProgram(fileName, file, data)) return 1;
  } else if (type == 'B') {
    if (binaryFromImage(static_cast<unsigned>(a.address), file, data) != 0) {
      char at[8];
      std::snprintf(at, sizeof at, "0x%04lX", a.address);
      return fileError(
          fileName, std::to_string(file.size()) + " bytes at " + at + " do not fit below 0x10000");
    }
  } else if (type == 'T') {
    typeByte = TYPE_TEXT;
    if (!textForDisk(fileName, file, data, "DOS")) return 1;
  } else {
    typeByte = type == 'A' ? TYPE_APPLESOFT : TYPE_INTEGER;
    // An Integer BASIC program is used as it is. For Applesoft, applesoftProgram replaces this
    // copy with the tokenised form.
    std::vector<uint8_t> program = file;
    if (type == 'A' && !applesoftProgram(fileName, file, program)) return 1;
    // basicFromPc fails when the program is longer than the length stored with it can express.
    if (basicFromPc(program, data) != 0)
      return fileError(fileName, std::to_string(program.size()) +
                                     " bytes, more than a BASIC program's length can count");
  }
  DiskImage image;
  image.bytes = disk.image.volume;
  DiskProblem problem;
  // Removing the old file and adding the new one both happen in this copy. Any return before the
  // end leaves disk.image, and so the file, untouched.
  DiskImage work = image;
  if (a.replace) {
    // Read before the removal, so the loop runs over a list that removeFile does not alter. A name
    // that is not on the disk yet is no error with --replace: no entry matches and the file is
    // simply added. The comparison is exact, so a name in other case is not replaced.
    DiskCatalog catalog;
    if (checkForWrite(work, catalog, problem) != 0) return diskError(disk.name, problem);
    for (const CatalogEntry& f : catalog.files)
      if (f.name == name && removeFile(work, name, problem) != 0)
        return diskError(disk.name, problem);
  }
  // The old file goes only when the new one fits in what it leaves.
  if (addFile(work, name, typeByte, data, problem) != 0) return diskError(disk.name, problem, name);
  disk.image.volume = work.bytes;
  return saveDisk(disk);
}

// The lowest bit set among the low seven picks the letter, and a type with none of them is text.
// Bit 7 is left out: 0x04 and 0x84 both give B, and 0x00 and 0x80 both give T.
char typeLetter(uint8_t type) {
  static const char letters[] = "IABSRAB";
  for (int bit = 0; bit < 7; ++bit)
    if (type & (1 << bit)) return letters[bit];
  return 'T';
}

int dosCatalog(const Disk& disk, const Args& a) {
  if (a.names.size() != 1) return fileError(disk.name, "a DOS 3.3 disk has no directories");
  DiskImage image;
  image.bytes = disk.image.volume;
  DiskCatalog catalog;
  DiskProblem problem;
  // Only a catalog that cannot be read at all fails here. One that breaks off later still gives
  // its files, with the break recorded in catalog.damage.
  if (readCatalog(image, catalog, problem) != 0) return diskError(disk.name, problem);
  std::string out = "\nDISK VOLUME " + std::to_string(catalog.volume) + "\n\n";
  for (const CatalogEntry& file : catalog.files) {
    char line[64];
    // The remainder keeps the count to three digits so that the names stay in line: 1005 sectors
    // are shown as 005.
    std::snprintf(line, sizeof line, "%c%c %03d ", (file.type & TYPE_LOCKED) ? '*' : ' ',
                  typeLetter(file.type), file.sectorCount % 1000);
    out += line + shown(file.name) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  // DOS lists the files before a broken link too, then stops with an error; the listing is all
  // there is to have, so it counts as done, with the damage named.
  if (catalog.damage.status != DiskStatus::Ok)
    std::fprintf(stderr, "%s: %s; the files before it are listed\n", disk.name.c_str(),
                 describe(catalog.damage, "").c_str());
  return 0;
}

int dosGet(const Disk& disk, const Args& a) {
  DiskImage image;
  image.bytes = disk.image.volume;
  DiskCatalog catalog;
  DiskProblem problem;
  if (readCatalog(image, catalog, problem) != 0) return diskError(disk.name, problem);
  // The index, not the typed name, is used from here on, so messages and the default output name
  // follow the disk's own spelling.
  int index = findCatalogFile(catalog, a.names[1]);
  if (index < 0) {
    problem.status = DiskStatus::NotFound;
    problem.name = a.names[1];
    return diskError(disk.name, problem);
  }
  const CatalogEntry& file = catalog.files[index];
  std::string outName;
  // Settled before the file's sectors are read, so an unusable output name is reported first.
  if (!outputName(disk, a, file.name, outName)) return 1;
  FileSectors sectors;
  std::vector<uint8_t> data, out;
  if (walkFile(image, file, sectors, problem) != 0 || readFileData(image, file, data, problem) != 0)
    return diskError(disk.name, problem);
  // Drops bit 7, so a locked file is converted like an unlocked one.
  uint8_t kind = file.type & 0x7F;
  if (a.list && kind != TYPE_APPLESOFT)
    return fileError(disk.name, "--list is for Applesoft programs; " + file.name + " is a " +
                                    typeLetter(file.type) + " file");
  int result = 0;
  if (a.raw) {
    out = data;
  } else if (kind == TYPE_TEXT) {
    // A file written by record has holes where no record was written, and zeros after each
    // record's text: all of its text is read, as by record. A file without holes ends at its
    // first zero, since what follows may be left from a longer file written before.
    bool holes = false;
    // `data` has one sector's worth of bytes for each entry of sectors.data, holes included, so
    // entry i starts at i * SECTOR_SIZE. With entries 5, -1, 9 and sectors of 256 bytes, bytes
    // 0-255 and 512-767 are kept and the hole between them is left out.
    std::vector<uint8_t> allocated;
    for (size_t i = 0; i < sectors.data.size(); ++i) {
      if (sectors.data[i] < 0)
        holes = true;
      else
        allocated.insert(allocated.end(), data.begin() + static_cast<long>(i * SECTOR_SIZE),
                         data.begin() + static_cast<long>((i + 1) * SECTOR_SIZE));
    }
    out = holes ? recordTextToPc(allocated) : textToPc(data);
  } else if (kind == TYPE_BINARY) {
    result = binaryToPc(data, out);
  } else if (kind == TYPE_APPLESOFT || kind == TYPE_INTEGER) {
    result = basicToPc(data, out);
    // The listing is made from the bytes that basicToPc gave, and only if it succeeded.
    // listProgram then assumes the usual start address 0x0801, since no other is passed.
    if (result == 0 && a.list) {
      std::string listing = listProgram(out);
      out.assign(listing.begin(), listing.end());
    }
  } else {
    out = data;  // other types as their sectors hold them
  }
  // Set by the B and BASIC conversions alone: both fail when the length stored in the file passes
  // the sectors it has.
  if (result != 0)
    return fileError(disk.name, "damaged file " + file.name +
                                    ": its length says more bytes than its " +
                                    std::to_string(data.size() / SECTOR_SIZE) +
                                    " sectors hold; --raw gives the sectors as they are");
  return writeWholeFile(outName, out) ? 0 : 1;
}

// Rename, delete, lock and unlock share one pattern: change a copy, and store and save it only on
// success.
int dosChange(Disk& disk, const std::string& command, const Args& a) {
  DiskImage image;
  image.bytes = disk.image.volume;
  DiskProblem problem;
  int result;
  if (command == "rename") {
    // The new name gets the same check as in put; the old one does not, so a file with a name that
    // could not be put can still be renamed.
    std::string fault = dosNameFault(a.names[2]);
    if (!fault.empty()) return fileError(disk.name, "the name \"" + a.names[2] + "\" " + fault);
    result = renameCatalogFile(image, a.names[1], a.names[2], problem);
  } else if (command == "delete") {
    result = removeFile(image, a.names[1], problem);
  } else {
    // Whatever is not rename or delete ends up here, and anything but "lock" unlocks. A new
    // command needs its own branch above.
    result = setFileLock(image, a.names[1], command == "lock", problem);
  }
  if (result != 0) return diskError(disk.name, problem);
  disk.image.volume = image.bytes;
  return saveDisk(disk);
}

// ---- ProDOS -------------------------------------------------------------------------------

std::string describe(const ProdosResult& r) {
  std::string block = "block " + std::to_string(r.block);
  switch (r.status) {
    case ProdosStatus::Ok: return "";
    case ProdosStatus::BadHeader: return "damaged volume directory: " + r.what;
    case ProdosStatus::DirectoryDamaged:
      return "damaged " +
             (r.name == "/" ? std::string("volume directory") : "directory " + r.name) + ": " +
             r.what + " at " + block;
    case ProdosStatus::FileDamaged:
      return "damaged file " + r.name + ": " + r.what + " (" + block + ")";
    case ProdosStatus::BlockShared:
      return "damaged volume: " + block + " belongs to both " + r.other + " and " + r.name;
    case ProdosStatus::MarkedFree:
      return "damaged volume bitmap: " + block + " of " + r.name + " is marked free";
    // `have` is the count that the entry gives and `need` the count that was found.
    case ProdosStatus::CountWrong:
      return "damaged entry " + r.name + ": it counts " + std::to_string(r.have) + " " + r.what +
             ", " + std::to_string(r.need) + " are there";
    case ProdosStatus::UnknownStorage:
      return r.name + " is of storage type " + std::to_string(r.value) +
             ", which sixdisk does not know";
    case ProdosStatus::NotFound: return "no file " + r.name + " on the disk";
    case ProdosStatus::NotDirectory: return r.name + " is not a directory";
    case ProdosStatus::IsDirectory: return r.name + " is a directory";
    case ProdosStatus::Duplicate: return r.name + " is already on the disk";
    // `what` is a phrase about the name. The rule for ProDOS names is added as a help, except when
    // the phrase starts with "is in", where the spelling is not the matter; rewording those
    // phrases changes this message.
    case ProdosStatus::BadName:
      return "the name \"" + r.name + "\" " + r.what +
             (r.what.rfind("is in", 0) == 0
                  ? ""
                  : " (ProDOS names: a letter, then letters, digits and dots, at most 15)");
    case ProdosStatus::VolumeFull:
      return "disk full: " + r.name + " needs " + std::to_string(r.need) + " blocks, " +
             std::to_string(r.have) + " are free";
    case ProdosStatus::DirectoryFull:
      return "directory full: " + r.name + " holds " + std::to_string(r.need) + " files";
    case ProdosStatus::TooLarge:
      return r.name + " is " + std::to_string(r.need) +
             " bytes, more than a ProDOS file holds (16777215)";
    case ProdosStatus::Locked: return r.name + " is locked; unlock it first";
    case ProdosStatus::NotEmpty:
      return r.name + " holds " + std::to_string(r.need) + " files; delete them first";
  }
  return "";
}

int prodosError(const Disk& disk, const ProdosResult& r) {
  return fileError(disk.name, describe(r));
}

// The ProDOS file type that -t names, or -1. Without -t a file named *.SYSTEM is a system
// program, as ProDOS starts only those; any other a BIN file.
int prodosType(const Args& a, const std::string& path) {
  if (!a.haveType) {
    // The ending is compared with the tail of the whole path, so GAMES/X.SYSTEM is found too. The
    // name has to be longer than the ending: .SYSTEM alone gives BIN.
    std::string name = prodosName(path);
    return name.size() > 7 && name.compare(name.size() - 7, 7, ".SYSTEM") == 0 ? PRODOS_SYS
                                                                               : PRODOS_BIN;
  }
  std::string t = a.type;
  for (char& c : t) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (t == "BIN" || t == "B") return PRODOS_BIN;
  if (t == "SYS") return PRODOS_SYS;
  if (t == "TXT" || t == "T") return PRODOS_TXT;
  if (t == "BAS" || t == "A") return PRODOS_BAS;
  if (t == "INT" || t == "I") return 0xFA;  // an Integer BASIC program, stored as it is
  unsigned long value;
  // A number counts as a type only when it is written in hexadecimal: $06 and 0x06 are taken, a
  // plain 6 is not. The prefix is tested on the capitals and the number is read from the text as
  // typed.
  if ((t[0] == '$' || t.rfind("0X", 0) == 0) && parseNumber(a.type, value) && value <= 0xFF)
    return static_cast<int>(value);
  return -1;
}

// Checks the options and the name, then the date, and only then reads the file. The file's bytes
// and auxiliary type are collected in `f` according to the type, and putProdosFile does the work
// on the volume.
int prodosPut(Disk& disk, const Args& a, const std::string& fileName, const std::string& path) {
  int type = prodosType(a, path);
  if (type < 0) return usageError("-t takes BIN, SYS, TXT, BAS, INT or a type $00-$FF: ", a.type);
  // Catches a directory's type given as a number, $0F.
  if (type == PRODOS_DIR) return usageError("a directory is made with mkdir");
  // For these two types the auxiliary type is the load address. That is why -a belongs to them
  // alone and -x is refused: both options would fill the same field.
  bool loaded = type == PRODOS_BIN || type == PRODOS_SYS;
  if (a.haveAddress && !loaded) return usageError("-a is for BIN and SYS files only");
  if (a.haveAux && loaded)
    return usageError("-x is not for BIN and SYS files, whose address -a gives");
  if (type == PRODOS_SYS && a.haveAddress && a.address != 0x2000)
    return usageError("a SYS file is loaded at $2000: ", "-a " + std::to_string(a.address));
  // The name first, as on a DOS 3.3 disk, before the file is read.
  std::string leaf = path;
  while (!leaf.empty() && leaf.back() == '/') leaf.pop_back();
  // The last part of the path: GAMES/HELLO/ gives HELLO, once the slashes at the end are gone. The
  // parts before it are left to putProdosFile.
  leaf = leaf.substr(leaf.find_last_of('/') == std::string::npos ? 0 : leaf.find_last_of('/') + 1);
  if (std::string fault = prodosNameFault(leaf); !fault.empty()) {
    ProdosResult bad;
    bad.status = ProdosStatus::BadName;
    bad.name = leaf;
    bad.what = fault;
    return prodosError(disk, bad);
  }
  ProdosDate now;
  if (!runDate(now)) return 2;
  std::vector<uint8_t> file;
  if (!readInput(fileName, MAX_PUT_SIZE, file)) return 1;
  ProdosFile f;
  f.type = static_cast<uint8_t>(type);
  // Stays for the types that are not loaded at an address, and is 0 without -x. The branches for
  // BIN and SYS overwrite it.
  f.aux = static_cast<uint16_t>(a.aux);
  if (loaded && !a.haveAddress) {
    // Used only to have the header checked against the file. ProDOS keeps the address in the
    // directory entry, so what is stored is the bytes behind the header and not this converted
    // form.
    std::vector<uint8_t> linkedData;
    if (!linkedProgram(fileName, file, linkedData)) return 1;
    f.aux = platform::readWord(file.data());
    if (type == PRODOS_SYS && f.aux != 0x2000) {
      char at[8];
      std::snprintf(at, sizeof at, "$%04X", f.aux);
      return fileError(fileName,
                       std::string("a SYS file is loaded at $2000, but its header says ") + at);
    }
    // Skips the 4-byte header; the check above has shown that the file is long enough to have one.
    f.data.assign(file.begin() + 4, file.end());
  } else if (loaded) {
    f.aux = static_cast<uint16_t>(a.address);
    f.data = file;
    // The last byte may lie at 0xFFFF: from 0xFF00 on there is room for 256 bytes.
    if (file.size() > 0x10000 - a.address) {
      char at[8];
      std::snprintf(at, sizeof at, "0x%04lX", a.address);
      return fileError(
          fileName, std::to_string(file.size()) + " bytes at " + at + " do not fit below 0x10000");
    }
  } else if (type == PRODOS_TXT) {
    if (!textForDisk(fileName, file, f.data, "ProDOS")) return 1;
    for (uint8_t& c : f.data) c &= 0x7F;  // ProDOS keeps text as plain ASCII
  } else if (type == PRODOS_BAS) {
    if (!applesoftProgram(fileName, file, f.data)) return 1;
    // The address that the program's links count from. prodosGet passes it to listProgram, so an
    // -x that does not match the links would spoil a later --list.
    if (!a.haveAux) f.aux = APPLESOFT_START;
  } else {
    f.data = file;
  }
  // Changes the volume in memory directly. After an error it may be partly changed, so nothing may
  // be saved then, and the return below sees to that.
  ProdosResult r = putProdosFile(disk.image.volume, path, f, a.replace, now);
  if (!r.ok()) return prodosError(disk, r);
  return saveDisk(disk);
}

// clang-format off
const char* const TYPE_NAMES[][2] = {
    {"\x01", "BAD"}, {"\x04", "TXT"}, {"\x06", "BIN"}, {"\x0F", "DIR"}, {"\x19", "ADB"}, {"\x1A", "AWP"},
    {"\x1B", "ASP"}, {"\xEF", "PAS"}, {"\xF0", "CMD"}, {"\xFA", "INT"}, {"\xFB", "IVR"}, {"\xFC", "BAS"},
    {"\xFD", "VAR"}, {"\xFE", "REL"}, {"\xFF", "SYS"},
};
// clang-format on

std::string typeName(uint8_t type) {
  // The table keeps each type as a string of one character. The cast is needed where char is
  // signed: there "\xFF" would read as -1 and never equal 255. A type that is not in the table is
  // shown as hexadecimal, such as $07.
  for (const auto& t : TYPE_NAMES)
    if (static_cast<uint8_t>(t[0][0]) == type) return t[1];
  char hex[8];
  std::snprintf(hex, sizeof hex, "$%02X", type);
  return hex;
}

std::string dateText(ProdosDate d) {
  static const char* const MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // The date word holds the day in bits 0-4, the month in bits 5-8 and the year from bit 9 up; the
  // time word has the hour in its high byte and the minute in its low one. A date of 0x0065 is day
  // 5 of month 3, and a time of 0x0D07 is 13:07.
  int day = d.date & 0x1F, month = (d.date >> 5) & 0x0F, year = d.date >> 9;
  int hour = (d.time >> 8) & 0x1F, minute = d.time & 0x3F;
  // The month is tested before it is used as an index into MONTHS. A date word of 0 means no date,
  // whatever the time says.
  if (d.date == 0 || month < 1 || month > 12 || day == 0 || hour > 23 || minute > 59)
    return "<NO DATE>";
  char text[24];
  std::snprintf(text, sizeof text, "%2d-%s-%02d %2d:%02d", day, MONTHS[month - 1], year, hour,
                minute);
  return text;
}

int prodosCatalog(const Disk& disk, const Args& a) {
  const std::vector<uint8_t>& v = disk.image.volume;
  ProdosVolumeInfo info;
  ProdosDirectory dir;
  // An empty path names the volume directory itself.
  std::string path = a.names.size() == 2 ? a.names[1] : "";
  if (ProdosResult r = readProdosVolume(v, info); !r.ok()) return prodosError(disk, r);
  if (ProdosResult r = readProdosDirectory(v, path, dir); !r.ok()) return prodosError(disk, r);
  // The directory's path as ProDOS writes it: from the volume's name, in capitals.
  std::string title = "/" + shown(info.name), part;
  // True until the first part that is not empty has been handled. Only that part can be the
  // volume's name, and only if the path starts with a slash. On a volume WORK, both /WORK/GAMES
  // and GAMES give the title /WORK/GAMES.
  bool first = true;
  // The slash added at the end makes the loop finish the last part like the others. Doubled
  // slashes give empty parts, which are skipped.
  for (char c : path + "/") {
    if (c != '/') {
      part += c;
      continue;
    }
    if (!part.empty() && !(first && path[0] == '/' && prodosName(part) == info.name))
      title += "/" + shown(prodosName(part));
    if (!part.empty()) first = false;
    part.clear();
  }
  // One format for the heading and the rows, so that a change of width keeps them in line. A date
  // with a two-digit year fills its 15 characters exactly.
  const char* const LINE = "%c%-15s %-4s %7s  %-15s  %-15s  %8s  %s";
  char line[160];
  std::string out = "\n" + title + "\n\n";
  std::snprintf(line, sizeof line, LINE, ' ', "NAME", "TYPE", "BLOCKS", "MODIFIED", "CREATED",
                "ENDFILE", "SUBTYPE");
  out += std::string(line) + "\n\n";
  for (const ProdosEntry& e : dir.entries) {
    // The auxiliary type is shown by what it means for the type: a record length for text, a load
    // address for programs, plain hexadecimal otherwise, and nothing for a directory.
    char sub[16] = "";
    if (e.type == PRODOS_TXT)
      std::snprintf(sub, sizeof sub, "R=%5u", e.aux);
    else if (e.type == PRODOS_BIN || e.type == PRODOS_SYS || e.type == PRODOS_BAS)
      std::snprintf(sub, sizeof sub, "A=$%04X", e.aux);
    else if (e.type != PRODOS_DIR)
      std::snprintf(sub, sizeof sub, "$%04X", e.aux);
    // An entry is starred as soon as either right is missing, not only when both are.
    bool locked = !(e.access & ACCESS_DESTROY) || !(e.access & ACCESS_WRITE);
    std::snprintf(line, sizeof line, LINE, locked ? '*' : ' ', shown(e.name).c_str(),
                  typeName(e.type).c_str(), std::to_string(e.blocksUsed).c_str(),
                  dateText(e.modified).c_str(), dateText(e.created).c_str(),
                  std::to_string(e.eof).c_str(), sub);
    // The padding of the columns would otherwise leave blanks at the end of the line, as in a
    // directory's row with its empty last column.
    std::string l = line;
    while (!l.empty() && l.back() == ' ') l.pop_back();
    out += l + "\n";
  }
  std::snprintf(line, sizeof line,
                "\nBLOCKS FREE:%5zu     BLOCKS USED:%5zu     TOTAL BLOCKS:%5zu\n", info.freeBlocks,
                info.totalBlocks - info.freeBlocks, info.totalBlocks);
  out += line;
  std::fputs(out.c_str(), stdout);
  // As on a DOS 3.3 disk, a directory whose chain breaks off lists what comes before the break.
  if (!dir.damage.empty()) {
    ProdosResult damage;
    damage.status = ProdosStatus::DirectoryDamaged;
    // Takes the volume's part off the title. For the volume WORK and the title /WORK/GAMES, 11
    // characters are more than 5, and the text from position 6 is GAMES. The title /WORK alone
    // becomes "/", which describe() words as the volume directory.
    damage.name = title.size() > info.name.size() + 1 ? title.substr(info.name.size() + 2) : "/";
    damage.what = dir.damage;
    damage.block = dir.damageBlock;
    std::fprintf(stderr, "%s: %s; the files before it are listed\n", disk.name.c_str(),
                 describe(damage).c_str());
  }
  return 0;
}

// Finds the entry, settles the output name, reads the file whole and then converts it by type. BIN
// and SYS files get a header made from the auxiliary type, so that put can take the result back
// without -a.
int prodosGet(const Disk& disk, const Args& a) {
  const std::vector<uint8_t>& v = disk.image.volume;
  ProdosEntry entry;
  if (ProdosResult r = findProdosEntry(v, a.names[1], entry); !r.ok()) return prodosError(disk, r);
  std::string outName;
  if (!outputName(disk, a, entry.name, outName)) return 1;
  std::vector<uint8_t> data, out;
  if (ProdosResult r = readProdosFile(v, entry, data); !r.ok()) return prodosError(disk, r);
  if (a.list && entry.type != PRODOS_BAS)
    return fileError(disk.name, "--list is for Applesoft programs; " + entry.name + " is of type " +
                                    typeName(entry.type));
  // Types without a PC form of their own are treated as if --raw had been given.
  if (a.raw || (entry.type != PRODOS_BIN && entry.type != PRODOS_SYS && entry.type != PRODOS_TXT &&
                entry.type != PRODOS_BAS)) {
    out = data;
  } else if (entry.type == PRODOS_TXT) {
    // A file of records (its auxiliary type the record length) has zeros after each record.
    for (uint8_t& c : data) c &= 0x7F;
    out = entry.aux ? recordTextToPc(data) : textToPc(data);
  } else if (entry.type == PRODOS_BAS) {
    if (a.list) {
      // The links are absolute, so the listing has to start from the address the program was saved
      // for; an auxiliary type of 0 is taken as not recorded.
      std::string listing = listProgram(data, entry.aux ? entry.aux : APPLESOFT_START);
      out.assign(listing.begin(), listing.end());
    } else {
      out = data;
    }
  } else if (binaryFromImage(entry.aux, data, out) != 0) {
    char at[8];
    std::snprintf(at, sizeof at, "$%04X", entry.aux);
    return fileError(
        disk.name,
        entry.name + ": " + std::to_string(data.size()) + " bytes at " + at +
            " do not fit below 0x10000 as sixlink's header counts them; --raw gives its bytes");
  }
  return writeWholeFile(outName, out) ? 0 : 1;
}

int prodosChange(Disk& disk, const std::string& command, const Args& a) {
  // A reference, so the calls below change the loaded volume itself. The check of `r` before
  // saveDisk is what keeps a failed change out of the file.
  std::vector<uint8_t>& v = disk.image.volume;
  ProdosResult r;
  if (command == "mkdir") {
    ProdosDate now;
    // Asked for by mkdir alone, so a wrong SOURCE_DATE_EPOCH does not stop the other changes.
    if (!runDate(now)) return 2;
    r = makeProdosDirectory(v, a.names[1], now);
  } else if (command == "delete") {
    r = removeProdosEntry(v, a.names[1]);
  } else if (command == "rename") {
    r = renameProdosEntry(v, a.names[1], a.names[2]);
  } else {
    // Takes lock and unlock; any command without a branch of its own above would be run as an
    // unlock.
    r = lockProdosEntry(v, a.names[1], command == "lock");
  }
  if (!r.ok()) return prodosError(disk, r);
  return saveDisk(disk);
}

// ---- The commands -------------------------------------------------------------------------

// The blocks that --size names: 140K, 800K, 32M (65535 blocks, the most a block number counts),
// or any size in K or M between 8K and 32M.
long sizeBlocks(const std::string& size) {
  if (size.size() < 2) return -1;
  char unit = size.back();
  unsigned long n;
  std::string digits = size.substr(0, size.size() - 1);
  // parseNumber alone would also take hexadecimal, such as 0x10K, so anything but decimal digits
  // is refused first.
  for (char c : digits)
    if (c < '0' || c > '9') return -1;
  if (!parseNumber(digits, n)) return -1;
  // A block is 512 bytes, so a K is 2 blocks and an M is 2048: 140K gives 280 and 800K gives 1600.
  // Any other unit gives 0, which the lower bound refuses.
  unsigned long blocks = unit == 'K' || unit == 'k'   ? n * 2
                         : unit == 'M' || unit == 'm' ? n * 2048
                                                      : 0;
  // 16 blocks are 8K. One block above the maximum is let through and then lowered: 32M is 65536
  // blocks and becomes 65535.
  if (blocks < 16 || blocks > MAX_BLOCKS + 1) return -1;
  return static_cast<long>(blocks > MAX_BLOCKS ? MAX_BLOCKS : blocks);
}

// Builds the whole image in memory: first the kind and the order, then the volume, then the header
// of a .2mg file. Nothing is written until every check has passed.
int commandNew(const std::vector<std::string>& args) {
  Args a;
  if (int s = parseArgs("new", args, {"--name", "--size", "--prodos", "--dos33"}, a)) return s;
  if (a.names.empty() || a.names.size() > 2) return usageError("new takes DISK [VOLUME]");
  const std::string& name = a.names[0];
  // An option decides before the file's name does, and a name that does not suggest ProDOS gives a
  // DOS 3.3 disk.
  bool prodos = a.prodos || (!a.dos33 && nameMeansProdos(name));
  ImageFile image;
  image.kind = prodos ? VolumeKind::Prodos : VolumeKind::Dos33;
  // The sector order follows the file's name and not the kind of volume, so a DOS 3.3 disk made
  // with --dos33 under a name that means ProDOS is stored in ProDOS order.
  image.order = nameMeansProdos(name) ? SectorOrder::Prodos : SectorOrder::Dos;
  if (!prodos) {
    unsigned long volume = DEFAULT_VOLUME;
    if (a.names.size() == 2 && (!parseNumber(a.names[1], volume) || volume < 1 || volume > 254))
      return usageError("the volume number must be 1 to 254: ", a.names[1]);
    if (a.haveName)
      return usageError("--name names a ProDOS volume; a DOS 3.3 disk takes a VOLUME number");
    // The sizes are compared in blocks, so any spelling of 280 blocks is accepted, such as 140k.
    if (a.haveSize && sizeBlocks(a.size) != static_cast<long>(FLOPPY_SIZE / BLOCK_SIZE))
      return usageError("a DOS 3.3 disk is 140K: ", a.size);
    DiskImage disk;
    newDisk(disk, static_cast<int>(volume));
    image.volume = disk.bytes;
  } else {
    if (a.names.size() == 2)
      return usageError("a ProDOS volume takes --name, not a VOLUME number: ", a.names[1]);
    // An explicit size wins; otherwise a name ending in .hdv gets the largest volume and any other
    // name the 280 blocks of a floppy.
    long blocks = a.haveSize ? sizeBlocks(a.size)
                  : name.size() > 4 && prodosName(name.substr(name.size() - 4)) == ".HDV"
                      ? long(MAX_BLOCKS)
                      : 280;
    if (blocks < 0)
      return usageError("--size takes 140K, 800K, 32M or another size from 8K to 32M: ", a.size);
    std::string volumeName = a.volumeName;
    if (!a.haveName) {
      // The file's base name when ProDOS can hold it.
      size_t slash = name.find_last_of("/\\");
      volumeName = platform::cutBaseName(name.substr(slash == std::string::npos ? 0 : slash + 1));
      // The fallback is for a name derived from the file alone. A name typed with --name is not
      // replaced: the check below reports it.
      if (!prodosNameFault(volumeName).empty()) volumeName = "BLANK";
    }
    std::string fault = prodosNameFault(volumeName);
    if (!fault.empty())
      return usageError("the volume name \"" + volumeName + "\" " + fault +
                        " (ProDOS names: a letter, then letters, digits and dots, at most 15)");
    ProdosDate now;
    if (!runDate(now)) return 2;
    newProdosVolume(image.volume, volumeName, static_cast<size_t>(blocks), now);
    if (image.volume.size() != FLOPPY_SIZE)
      image.order = SectorOrder::Prodos;  // the interleave is a floppy's
  }
  if (nameMeansTwoMg(name)) {
    // Comes after the volume and the order are final, because the header is made from both.
    image.twoMg = true;
    image.before = twoMgHeader(image.volume.size(), image.order);
  }
  if (platform::fileExists(name) || platform::isSpecialFile(name))
    // A typo must not wipe a disk full of files.
    return fileError(name, "already exists; delete it first to make a new disk there");
  return writeWholeFile(name, imageFileBytes(image)) ? 0 : 1;
}

// Checks everything that needs no disk before the image is loaded, and then picks the function by
// the command and the kind of volume.
int commandOnDisk(const std::string& command, const std::vector<std::string>& args) {
  Args a;
  // Stays empty for the commands without options of their own, so parseArgs refuses every option
  // given to them.
  std::vector<std::string> allowed;
  if (command == "put") allowed = {"-t", "-a", "-x", "--replace"};
  if (command == "get") allowed = {"--raw", "--list"};
  if (int s = parseArgs(command, args, allowed, a)) return s;
  // The functions called below index names[1] and names[2] without looking at the size; these
  // checks are what makes that right.
  size_t n = a.names.size();
  if (command == "put" && (n < 2 || n > 3)) return usageError("put takes DISK FILE [NAME]");
  if (command == "catalog" && (n < 1 || n > 2)) return usageError("catalog takes DISK [DIRECTORY]");
  if (command == "get" && (n < 2 || n > 3)) return usageError("get takes DISK NAME [OUTFILE]");
  if (command == "rename" && n != 3) return usageError("rename takes DISK NAME NEWNAME");
  if ((command == "mkdir" || command == "delete" || command == "lock" || command == "unlock") &&
      n != 2)
    return usageError(command + " takes DISK " + (command == "mkdir" ? "DIRECTORY" : "NAME"));
  // Decides about the lock in loadDisk. A new command that only reads has to be added here, or it
  // will wait for the lock needlessly.
  bool change = command != "catalog" && command != "get";
  Disk disk;
  if (!loadDisk(a.names[0], disk, change)) return 1;
  bool prodos = disk.image.kind == VolumeKind::Prodos;
  if (command == "put") {
    std::string name = n == 3 ? a.names[2] : defaultName(a.names[1]);
    // The name is chosen before the kind is looked at, so both kinds start from the same default.
    // A path in NAME is passed on unchanged.
    return prodos ? prodosPut(disk, a, a.names[1], name) : dosPut(disk, a, a.names[1], name);
  }
  if (command == "catalog") return prodos ? prodosCatalog(disk, a) : dosCatalog(disk, a);
  if (command == "get") return prodos ? prodosGet(disk, a) : dosGet(disk, a);
  // Has to stand before the last line: dosChange has no branch for mkdir and would treat it as an
  // unlock.
  if (command == "mkdir" && !prodos)
    return fileError(disk.name, "a DOS 3.3 disk has no directories");
  return prodos ? prodosChange(disk, command, a) : dosChange(disk, command, a);
}

}  // namespace

// Entry point of the tool: takes the command from argv[1], passes the rest on and returns the exit
// code.
int runSixdisk(int argc, char** argv) {
  if (argc < 2) return usageError("no command");
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "new") return commandNew(args);
  // Repeats the commands that commandOnDisk handles. One that is missing here is reported as
  // unknown, and one that is added here needs its operand check there as well.
  for (const char* c : {"put", "catalog", "get", "mkdir", "delete", "lock", "unlock", "rename"})
    if (command == c) return commandOnDisk(command, args);
  return usageError("unknown command ", command);
}

}  // namespace sixdisk
