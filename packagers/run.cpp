#include "packagers/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "packagers/package.h"
#include "platform/files.h"

namespace packagers {

const platform::ProgramInfo MKDOS33_INFO = {
    "mkdos33",
    "a linked program without its 4-byte header, as NAME.PRG for a DOS 3.3 disk",
    "usage: mkdos33 NAME\n"
    "    NAME is sixlink's default output (load address and image size, then the image);\n"
    "    NAME.PRG gets the image alone. Exit code 0 when NAME.PRG was written, 1 when NAME\n"
    "    could not be read (or its header does not match its length) or NAME.PRG not written.\n",
};

const platform::ProgramInfo MKDOS33P_INFO = {
    "mkdos33p",
    "a linked program as NAME.PRG for a DOS 3.3 disk, with a hi-res title picture at 0x2000",
    "usage: mkdos33p NAME [PICTURE]\n"
    "    NAME is sixlink's default output; NAME.PRG gets its image without the 4-byte header,\n"
    "    with PICTURE laid over image offsets 0x1800-0x37FF (hi-res page 1 for a program at\n"
    "    0x800) as far as the image reaches. PICTURE's name chooses its form: .BIN or no \".\",\n"
    "    a raw 8192-byte screen; an extension with a B and no I after it, 192 rows of 40\n"
    "    bytes behind a 2-byte header; any other extension, 160 such rows. A picture that\n"
    "    cannot be read, or is shorter than its form, is an error and nothing is written; one\n"
    "    that falls past the end of the image or over program bytes is a warning. Exit code 0\n"
    "    when NAME.PRG was written, 1 when NAME or PICTURE could not be read (or NAME's header\n"
    "    does not match its length) or NAME.PRG not written.\n",
};

namespace {

// The usage line, line end included.
const char* const PACKAGER_USAGE =
    "Usage is [TARSEL LUMC EXECUTABLE DOS33 PRG FILE- NO EXTENSION]\n";

// True when the name has at most `limit` characters; otherwise says so on the error output.
bool nameFits(const std::string& name, size_t limit) {
  if (name.size() <= limit) return true;
  std::fprintf(stderr, "%s: name longer than %zu characters\n", name.c_str(), limit);
  return false;
}

// Says on the error output why packageProgram failed. An input that cannot be opened is named by
// `inputLabel`; a header that does not match and a failed output by their own names.
void reportFailure(PackageStatus result, const PackageReport& report, const std::string& inputLabel,
                   const std::string& input, const std::string& output) {
  if (result == PackageStatus::NoInput) {
    std::fprintf(stderr, "%s: %s\n", inputLabel.c_str(), std::strerror(report.error));
  } else if (result == PackageStatus::BadHeader && report.declared < 0) {
    std::fprintf(stderr, "%s: %ld bytes, too short for the linker's 4-byte header\n", input.c_str(),
                 report.length);
  } else if (result == PackageStatus::BadHeader) {
    std::fprintf(stderr,
                 "%s: its header says %ld bytes of image but %ld follow it: not a complete "
                 "link\n",
                 input.c_str(), report.declared, report.length - PROGRAM_HEADER_SIZE);
  } else if (result == PackageStatus::ReadError) {
    std::fprintf(stderr, "%s: %s\n", input.c_str(),
                 std::strerror(report.error ? report.error : EIO));
  } else {
    std::fprintf(stderr, "%s: %s\n", output.c_str(),
                 std::strerror(report.error ? report.error : EIO));
  }
}

// Why a named picture is not used: nothing is written then.
void reportPicture(const std::string& name, const PictureResult& p) {
  if (p.status == PictureStatus::CannotOpen) {
    std::fprintf(stderr, "%s: cannot read the picture: %s\n", name.c_str(), std::strerror(p.error));
  } else if (p.load.rows == 0) {
    std::fprintf(stderr,
                 "%s: %ld bytes, shorter than a hi-res screen (%ld bytes, or 8192 with its "
                 "last 8 unused bytes): %ld bytes are missing; nothing written\n",
                 name.c_str(), p.load.size, p.load.needed, p.load.needed - p.load.size);
  } else {
    std::fprintf(stderr,
                 "%s: %ld bytes, shorter than a picture of %ld rows of 40 bytes behind a "
                 "2-byte header (%ld bytes): %ld bytes are missing; nothing written\n",
                 name.c_str(), p.load.size, (p.load.needed - 2) / 40, p.load.needed,
                 p.load.needed - p.load.size);
  }
}

unsigned address(unsigned base, long offset) {
  return (base + static_cast<unsigned>(offset)) & 0xFFFF;
}

// What the picture did not do or did over the program, as warnings: the output is written.
void warnAboutPicture(const PackageReport& report, const std::string& output) {
  const long image = report.length - PROGRAM_HEADER_SIZE;
  const long end = PICTURE_IMAGE_OFFSET + static_cast<long>(PICTURE_SIZE);
  const unsigned first = address(report.base, PICTURE_IMAGE_OFFSET);
  const unsigned last = address(report.base, end - 1);
  const unsigned room = address(report.base, end);  // a data start that puts the image past it
  if (image <= PICTURE_IMAGE_OFFSET) {
    std::fprintf(stderr,
                 "mkdos33p: warning: the picture for %04X-%04X lies past the end of the "
                 "program's image (it ends at %04X): none of it is in %s; link with "
                 "sixlink -d %04X to make room for it\n",
                 first, last, address(report.base, image), output.c_str(), room);
  } else if (image < end) {
    std::fprintf(stderr,
                 "mkdos33p: warning: the picture for %04X-%04X falls partly past the end "
                 "of the program's image (it ends at %04X): only %04X-%04X are in %s; "
                 "link with sixlink -d %04X to make room for it\n",
                 first, last, address(report.base, image), first, address(report.base, image - 1),
                 output.c_str(), room);
  }
  if (report.replaced > 0) {
    std::fprintf(stderr,
                 "mkdos33p: warning: the picture replaces %ld non-zero bytes of the "
                 "program between %04X and %04X; keep the program out of %04X-%04X with "
                 "sixlink -d %04X (its data above the picture) or +h %04X,%04X (its code "
                 "around it)\n",
                 report.replaced, address(report.base, report.firstReplaced),
                 address(report.base, report.lastReplaced), first, last, room, first, room);
  }
}

// An output that is one of the inputs would replace it.
bool overwritesInput(const std::string& input, const std::string& output) {
  if (!platform::outputReplaces(output, input)) return false;
  std::fprintf(stderr, "%s: would be overwritten by the output %s\n", input.c_str(),
               output.c_str());
  return true;
}

}  // namespace

int runPackager(int argc, char** argv, bool withPicture) {
  // "--" ends the options, so that a file may be called --help.
  if (argc >= 2 && std::strcmp(argv[1], "--") == 0) {
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  if (argc < 2 || (!withPicture && argc != 2)) {
    std::fputs(PACKAGER_USAGE, stdout);
    if (withPicture) std::puts("Second Argument is Picture File Name");
    return 0;
  }
  // Each argument is one name, blanks and all: the shell has already split the command line.
  std::string name = argv[1];
  // DOS held the output name in 64 bytes and the picture name in 64; longer names are refused
  // rather than cut.
  if (!nameFits(name, PROGRAM_NAME_LIMIT)) return 1;
  // A program handed over as a descriptor ("<(...)", /dev/stdin) has no name to put .PRG after:
  // the output is named after the program, as the other readers of such inputs do.
  std::string output =
      (platform::namesDescriptor(name) ? std::string(withPicture ? "mkdos33p" : "mkdos33") : name) +
      ".PRG";
  if (overwritesInput(name, output)) return 1;
  std::vector<uint8_t> picture(PICTURE_SIZE);  // the run's own, not a function static
  const std::span<uint8_t, PICTURE_SIZE> page(picture.data(), PICTURE_SIZE);
  bool havePicture = false;
  // An empty second argument names no picture.
  if (withPicture && argc >= 3 && !cutPictureName(argv[2]).empty()) {
    std::string pictureName = cutPictureName(argv[2]);
    if (!nameFits(pictureName, PICTURE_NAME_LIMIT)) return 1;
    if (overwritesInput(pictureName, output)) return 1;
    // A picture that was named and cannot be used stops the run: a title screen left out, or
    // one of zeros past a short file, would otherwise show only on the Apple II.
    const PictureResult read = readPicture(pictureName, page);
    if (read.status != PictureStatus::Read) {
      reportPicture(pictureName, read);
      return 1;
    }
    havePicture = true;
  }
  PackageReport report;
  std::optional<std::span<const uint8_t, PICTURE_SIZE>> title;
  if (havePicture) title = page;
  const PackageStatus result = packageProgram(name, output, title, report);
  if (result == PackageStatus::Written) {
    if (havePicture) warnAboutPicture(report, output);
    return 0;
  }
  reportFailure(result, report, withPicture ? name : "Sorry..", name, output);
  return 1;
}

}  // namespace packagers
