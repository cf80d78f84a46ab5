/*
 * Exercises the platform layer on a real Linux file system, a real pseudo-terminal and a headless
 * screen: byte order, file lookup and safe replacement, key decoding, line input, BMP headers,
 * bounded reads and the command-line harness. The file tests share one fixture that gives them a
 * scratch directory, so names such as OUT.BIN are relative to it and cannot meet those of another
 * test. Part of the layer under test keeps state for the whole process, such as the typed name,
 * the inputs opened so far and the held outputs, so the order of calls inside a test matters.
 * Expected bytes are written out by hand rather than computed with the code being tested.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bmpheader.h"
#include "platform/bytes.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "platform/wholefile.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory that the test works in, removed afterwards.
class TempDir : public InScratchDir {
 protected:
  // Reads from the current position to the end and leaves the stream open, so the caller still has
  // to close it, and to rewind it first if it has just been written.
  std::string readAll(FILE* f) {
    std::string s;
    // An int and not a char, because fgetc returns EOF outside the range of byte values; in a
    // signed char a 0xFF byte would look like the end of the file.
    int c;
    while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
    return s;
  }
};

}  // namespace

// The single bytes are checked as well as the round trip, since a reader and writer that were both
// big-endian would still agree with each other. 0x1234 must lie in memory as 34 12, and 0xA1B2C3D4
// must start with D4 and end with A1.
TEST(Bytes, LittleEndianRoundTrip) {
  uint8_t b[4];
  platform::writeWord(b, 0x1234);
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  EXPECT_EQ(platform::readWord(b), 0x1234);
  platform::writeDword(b, 0xA1B2C3D4u);
  EXPECT_EQ(b[0], 0xD4);
  EXPECT_EQ(b[3], 0xA1);
  EXPECT_EQ(platform::readDword(b), 0xA1B2C3D4u);
}

using Files = TempDir;
using platform::BMP_HEADERS_SIZE;
using platform::BmpFileHeader;
using platform::BmpInfoHeader;
using platform::decodeBmpHeaders;
using platform::encodeBmpHeaders;

TEST_F(Files, OpenReadFindsAnyCaseAndBackslashPaths) {
  fs::create_directory("sub");
  ASSERT_TRUE(writeFileBytes("pic.bmp", "lower"));
  ASSERT_TRUE(writeFileBytes("sub/Mixed.Pcx", "mixed"));
  struct Case {
    const char* typed;
    const char* content;
  } cases[] = {{"pic.bmp", "lower"},
               {"PIC.BMP", "lower"},
               {"Pic.Bmp", "lower"},
               {"sub/MIXED.PCX", "mixed"},
               {"sub\\mixed.pcx", "mixed"}};
  // The files exist under one spelling each, so on a case-sensitive file system the other
  // spellings can be found only by a search of the directory. The last case also needs the
  // backslash taken as a path separator.
  for (const auto& c : cases) {
    FILE* f = platform::openRead(c.typed);
    ASSERT_NE(f, nullptr) << c.typed;
    EXPECT_EQ(readAll(f), c.content) << c.typed;
    std::fclose(f);
  }
  EXPECT_EQ(platform::openRead("PIC.PCX"), nullptr);
  EXPECT_EQ(platform::openRead(""), nullptr);
  EXPECT_EQ(platform::findFile("SUB/MIXED.PCX"), "") << "only the last component ignores case";
}

TEST_F(Files, DirectoriesAreNotFiles) {
  fs::create_directory("PIC.BMP");
  EXPECT_EQ(platform::openRead("PIC.BMP"), nullptr);
  EXPECT_EQ(platform::openRead("pic.bmp"), nullptr);
  EXPECT_FALSE(platform::fileExists("PIC.BMP"));
}

TEST_F(Files, CreateUsesTheExactNameAndLengthRenameDelete) {
  FILE* f = platform::createFile("Out.DLO");
  ASSERT_NE(f, nullptr);
  std::fputs("abcde", f);
  // The five bytes have not been flushed by the test, so the length must count what still sits in
  // the stdio buffer.
  EXPECT_EQ(platform::fileLength(f), 5);
  // The second argument is the caller's word on whether its own writes succeeded; true asks for
  // the file to be kept under its final name.
  EXPECT_EQ(platform::closeWritten(f, true), 0);
  EXPECT_TRUE(fs::exists("Out.DLO"));
  EXPECT_FALSE(fs::exists("OUT.DLO"));
  fs::create_directory("d");
  f = platform::createFile("d\\X.BIN");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(platform::closeWritten(f, true), 0);
  EXPECT_TRUE(fs::exists("d/X.BIN"));

  // Read part way, the length is the whole file and the next byte is where reading stopped.
  f = platform::openRead("OUT.dlo");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'a');
  EXPECT_EQ(std::fgetc(f), 'b');
  EXPECT_EQ(platform::fileLength(f), 5);
  EXPECT_EQ(std::fgetc(f), 'c');
  std::fclose(f);

  // The old name is matched without regard to case, so out.dlo finds Out.DLO, while the new name
  // is taken exactly as given. The calls below depend on this rename: new.dlo can be deleted once
  // and then fails with -1.
  EXPECT_EQ(platform::renameFile("out.dlo", "NEW.DLO"), 0);
  EXPECT_TRUE(fs::exists("NEW.DLO"));
  EXPECT_FALSE(fs::exists("Out.DLO"));
  EXPECT_EQ(platform::renameFile("missing", "X"), -1);
  EXPECT_EQ(platform::deleteFile("new.dlo"), 0);
  EXPECT_FALSE(fs::exists("NEW.DLO"));
  EXPECT_EQ(platform::deleteFile("new.dlo"), -1);
  EXPECT_EQ(platform::createFile("nodir/X.BIN"), nullptr);
}

// Every name in the directory, so a test can see that no temporary file is left.
static std::vector<std::string> directoryNames(const char* dir = ".") {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted to let tests compare the
  // whole list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(Files, AnOutputTakesItsNameOnlyWhenComplete) {
  writeFileBytes("OUT.BIN", "old");
  // A mode that a plain create under the usual umask of 022 would not give (that is 0644), so the
  // later check can tell a kept mode from a fresh one.
  fs::permissions("OUT.BIN", fs::perms(0640), fs::perm_options::replace);
  FILE* f = platform::createFile("OUT.BIN");
  ASSERT_NE(f, nullptr);
  std::fputs("new bytes", f);
  // Pushes the new bytes out of the stdio buffer. Without it the old content could still be seen
  // merely because nothing had been written yet.
  std::fflush(f);
  EXPECT_EQ(readFileBytes("OUT.BIN"), "old")
      << "the earlier file stays while the new one is written";
  EXPECT_EQ(directoryNames().size(), 2u) << "a temporary file beside it";
  EXPECT_EQ(platform::closeWritten(f, true), 0);
  EXPECT_EQ(readFileBytes("OUT.BIN"), "new bytes");
  EXPECT_EQ(fs::status("OUT.BIN").permissions() & fs::perms::all, fs::perms(0640))
      << "an existing file keeps its mode";
  EXPECT_EQ(directoryNames(), std::vector<std::string>{"OUT.BIN"});

  // A failed write, a discarded file and a held set that is discarded leave the old file alone.
  f = platform::createFile("OUT.BIN");
  std::fputs("partial", f);
  // Passing false reports that the caller's writing failed. The close then returns -1 itself, so a
  // caller can hand on this one result, and the partial bytes never reach OUT.BIN.
  EXPECT_EQ(platform::closeWritten(f, false), -1);
  f = platform::createFile("OUT.BIN");
  platform::discardFile(f);
  f = platform::createFile("OUT.BIN");
  FILE* g = platform::createFile("NEW.BIN");
  // closeHeld finishes the stream but leaves the final name untouched until commitHeld or
  // discardHeld settles the whole set. Here the set is dropped, so OUT.BIN keeps its bytes and
  // NEW.BIN never appears.
  EXPECT_EQ(platform::closeHeld(f, true), 0);
  EXPECT_EQ(platform::closeHeld(g, true), 0);
  platform::discardHeld();
  EXPECT_EQ(readFileBytes("OUT.BIN"), "new bytes");
  EXPECT_EQ(directoryNames(), std::vector<std::string>{"OUT.BIN"});

  // A held set takes its names together.
  f = platform::createFile("OUT.BIN");
  g = platform::createFile("NEW.BIN");
  std::fputs("1", f);
  std::fputs("2", g);
  EXPECT_EQ(platform::closeHeld(f, true), 0);
  EXPECT_EQ(platform::closeHeld(g, true), 0);
  // Both streams are already closed at this point, yet the old content must still be there: the
  // names change at commitHeld and not at the close.
  EXPECT_EQ(readFileBytes("OUT.BIN"), "new bytes");
  EXPECT_EQ(platform::commitHeld(), 0);
  EXPECT_EQ(readFileBytes("OUT.BIN"), "1");
  EXPECT_EQ(readFileBytes("NEW.BIN"), "2");

  // A full disk is no success, and nothing of it stays.
  f = platform::createFile("OUT.BIN");
  ASSERT_NE(f, nullptr);
  std::vector<char> big(1 << 16, 'x');
  bool ok = std::fwrite(big.data(), 1, big.size(), f) == big.size();
  EXPECT_EQ(platform::closeWritten(f, ok), 0);
  EXPECT_EQ(fs::file_size("OUT.BIN"), big.size());

  fs::create_directory("DIR.BIN");
  EXPECT_EQ(platform::createFile("DIR.BIN"), nullptr) << "a directory is no file to write";
}

TEST_F(Files, ANewOutputHasThePlainCreateMode) {
  // The umask belongs to the whole process, so it is put back straight after the create and before
  // any assertion can leave the test. The file must therefore take its mode from the umask in
  // force at createFile: 0666 with the bits of 022 cleared is 0644.
  mode_t old = umask(022);
  FILE* f = platform::createFile("NEW.BIN");
  umask(old);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(platform::closeWritten(f, true), 0);
  EXPECT_EQ(fs::status("NEW.BIN").permissions() & fs::perms::all, fs::perms(0644));
}

// A.SRC and B.SRC hold the same byte, so a comparison of contents would wrongly call them the
// same. The hard link is the opposite case, two names for one file. A name that does not exist is
// the same as nothing.
TEST_F(Files, SameFileSeesThroughSpellingsAndLinks) {
  writeFileBytes("A.SRC", "x");
  writeFileBytes("B.SRC", "x");
  fs::create_hard_link("A.SRC", "LINK.R");
  EXPECT_TRUE(platform::sameFile("A.SRC", "a.src"));
  EXPECT_TRUE(platform::sameFile("./A.SRC", "LINK.R"));
  EXPECT_FALSE(platform::sameFile("A.SRC", "B.SRC"));
  EXPECT_FALSE(platform::sameFile("A.SRC", "MISSING"));
}

// Results come in byte order, so A.PUT precedes AB.PUT ('.' is below 'B') and b.put follows the
// capitals. The directory D.PUT is never listed. As in DOS, *.* and NOEXT.* also match a name
// without a dot. The pattern must cover the whole name, so *.PU finds nothing, and a directory
// typed in the pattern stays in front of the result.
TEST_F(Files, WildcardsMatchLikeDos) {
  for (const char* n : {"A.PUT", "b.put", "C.BAS", "NOEXT", "AB.PUT"}) writeFileBytes(n, "");
  fs::create_directory("D.PUT");
  using V = std::vector<std::string>;
  EXPECT_EQ(platform::listMatches("*.PUT"), (V{"A.PUT", "AB.PUT", "b.put"}));
  EXPECT_EQ(platform::listMatches("?.put"), (V{"A.PUT", "b.put"}));
  EXPECT_EQ(platform::listMatches("*.*"), (V{"A.PUT", "AB.PUT", "C.BAS", "NOEXT", "b.put"}));
  EXPECT_EQ(platform::listMatches("NOEXT.*"), (V{"NOEXT"}));
  EXPECT_EQ(platform::listMatches("./c*"), (V{"./C.BAS"}));
  EXPECT_TRUE(platform::listMatches("missing/*").empty());
  EXPECT_EQ(platform::listMatches("a*t"), (V{"A.PUT", "AB.PUT"}));
  EXPECT_EQ(platform::listMatches("**.B?S"), (V{"C.BAS"}));
  EXPECT_EQ(platform::listMatches("*P*T*"), (V{"A.PUT", "AB.PUT", "b.put"}));
  EXPECT_EQ(platform::listMatches("*.PU"), V{});
}

// Many stars against a long name that nearly matches: each star must not retry every split.
TEST_F(Files, WildcardsWithManyStarsDoNotBlowUp) {
  const std::string name(120, 'a');
  writeFileBytes(name, "");
  std::string stars;
  for (int i = 0; i < 12; ++i) stars += "*a";
  // The name has no b, so this must fail, but a matcher that tried every way to place twelve a's
  // among 120 would face about 10^16 of them and the test would seem to hang. The next pattern
  // differs in its last letter alone and must match.
  EXPECT_EQ(platform::listMatches(stars + "*b"), std::vector<std::string>{});
  EXPECT_EQ(platform::listMatches(stars + "*"), std::vector<std::string>{name});
}

TEST_F(Files, OfSeveralSpellingsTheFirstInByteOrderIsFound) {
  for (const char* n : {"pic.bmp", "Pic.Bmp", "PIC.bmp"}) ASSERT_TRUE(writeFileBytes(n, n));
  // No file has exactly this name, so the case-blind search decides among three. In byte order
  // capitals come before small letters, which puts PIC.bmp ahead of Pic.Bmp and pic.bmp.
  EXPECT_EQ(platform::findFile("PIC.BMP"), "PIC.bmp");
  EXPECT_EQ(platform::findFile("pic.bmp"), "pic.bmp");  // the name as built comes first
}

// Both kinds of slash end a path component, and a dot in an earlier component, as in v1.0/rose,
// does not count. A dot that begins the last component starts no extension, which keeps .. and
// .hidden whole. A..B is cut at the first of its two dots.
TEST(BaseName, CutInTheLastPathComponentOnly) {
  const struct {
    const char* name;
    const char* base;
  } cases[] = {{"PIC.BMP", "PIC"},
               {"v1.0/rose.bmp", "v1.0/rose"},
               {"my.proj\\PIC.BMP", "my.proj\\PIC"},
               {"a.b/c.d/PIC", "a.b/c.d/PIC"},
               {"../PIC.BMP", "../PIC"},
               {"..", ".."},
               {"dir/.hidden", "dir/.hidden"},
               {"A..B", "A"}};
  for (const auto& c : cases) EXPECT_EQ(platform::cutBaseName(c.name), c.base) << c.name;
  EXPECT_EQ(platform::baseNameDot("v1.0/rose"), std::string::npos);
}

TEST_F(Files, TheTypedSpellingComesFirstThenTheBuiltNameThenAnyCase) {
  for (const char* n : {"pic.bmp", "PIC.BMP", "pic.BMP"}) ASSERT_TRUE(writeFileBytes(n, n));
  // The noted name is remembered across calls. It takes part in a lookup when the wanted name has
  // the same base, letter for letter, and an extension that differs at most in case. That is why
  // pic.BMP now gives pic.bmp although a file pic.BMP exists.
  platform::noteTypedName("pic.bmp");
  EXPECT_EQ(platform::findFile("pic.BMP"), "pic.bmp") << "built from the typed name";
  EXPECT_EQ(platform::findFile("pic.PCX"), "") << "another extension is not the typed name";
  EXPECT_EQ(platform::findFile("PIC.BMP"), "PIC.BMP") << "not built from the typed base";
  platform::noteTypedName("Pic.bmp");  // typed, but not there: the name as built
  EXPECT_EQ(platform::findFile("Pic.BMP"), "PIC.BMP");
  // Noting an empty name ends the effect of the earlier one, here and for whatever runs later in
  // this process. With pic.BMP removed as well, PIC.BMP and pic.bmp are left, and the capitals
  // sort first.
  platform::noteTypedName("");
  std::remove("pic.BMP");
  EXPECT_EQ(platform::findFile("pic.BMP"), "PIC.BMP") << "then the first case-blind match";
}

TEST_F(Files, OpenedInputsAreKnownWhateverTheSpelling) {
  writeFileBytes("IN.PCX", "x");
  writeFileBytes("OTHER", "y");
  fs::create_hard_link("IN.PCX", "alias");
  // Existing on disk does not make a file an input; opening it for reading does. The record
  // outlasts the fclose and follows the file itself, so the hard link counts as the same input.
  EXPECT_FALSE(platform::isRunInput("IN.PCX"));
  FILE* f = platform::openRead("in.pcx");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_TRUE(platform::isRunInput("IN.PCX"));
  EXPECT_TRUE(platform::isRunInput("./alias"));
  EXPECT_FALSE(platform::isRunInput("OTHER"));
  EXPECT_FALSE(platform::isRunInput("MISSING"));
}

TEST_F(Files, AnOwnedInputClosesAtScopeExitAndStaysAnInputOfTheRun) {
  struct Opener {
    const char* what;
    platform::InputFile (*open)(const std::string&);
  };
  for (const Opener& opener : {Opener{"openInputFile", platform::openInputFile},
                               Opener{"openInputFileOnce", platform::openInputFileOnce}}) {
    SCOPED_TRACE(opener.what);
    const std::string name = std::string(opener.what) + ".BMP";
    writeFileBytes(name, "BM");
    int fd = -1;
    {
      platform::InputFile in = opener.open(name);
      ASSERT_TRUE(in);
      // The descriptor number is kept because the FILE may not be touched once its owner has gone
      // out of scope. Asking fcntl about a closed descriptor fails with EBADF, which proves the
      // close without using the stream.
      fd = fileno(in.get());
      EXPECT_EQ(std::fgetc(in.get()), 'B');
    }
    errno = 0;
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is closed";
    EXPECT_EQ(errno, EBADF);
    EXPECT_TRUE(platform::isRunInput(name));
    FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(platform::refuseOutputOverInput(err, name));
    // The message was written to this same stream, so the position has to go back to the start
    // before it can be read.
    std::rewind(err);
    EXPECT_EQ(readAll(err), name + ": would be overwritten by the output " + name + "\n");
    std::fclose(err);
    EXPECT_EQ(readFileBytes(name), "BM");
    EXPECT_FALSE(opener.open("MISSING.BMP"));
  }
}

TEST_F(Files, ALinkToAnInputIsNotWrittenThroughUnlessTheInputWasOpenedThroughIt) {
  writeFileBytes("IN", "data");
  fs::create_symlink("IN", "OUT");
  // The link is harmless as long as its target has not been read. Once IN has been opened, writing
  // through OUT would destroy an input, so inputReplacedBy names IN and createFile refuses with
  // EEXIST.
  EXPECT_EQ(platform::inputReplacedBy("OUT"), "");
  FILE* in = platform::openRead("IN");
  ASSERT_NE(in, nullptr);
  std::fclose(in);
  EXPECT_EQ(platform::inputReplacedBy("OUT"), "IN");
  errno = 0;
  EXPECT_EQ(platform::createFile("OUT"), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(readFileBytes("IN"), "data");

  // A file updated in place through the link it was opened by (a library, a disk image).
  writeFileBytes("REAL", "old");
  fs::create_symlink("REAL", "LIB");
  FILE* lib = platform::openRead("LIB");
  ASSERT_NE(lib, nullptr);
  std::fclose(lib);
  FILE* out = platform::createFile("LIB");
  ASSERT_NE(out, nullptr);
  // If fputs fails, the -1 stands in for the result and the check fails. The new bytes must end up
  // in REAL with LIB still a link, so replacing the link itself by a new file would not pass.
  EXPECT_EQ(std::fputs("new", out) >= 0 ? platform::closeWritten(out, true) : -1, 0);
  EXPECT_EQ(readFileBytes("REAL"), "new");
  EXPECT_TRUE(fs::is_symlink("LIB"));
}

TEST(TerminalBytes, EscapeSequencesBecomeScanCodes) {
  const struct {
    std::string bytes;
    // Tells the decoder whether further bytes may still arrive. If so, an unfinished sequence is
    // left unconsumed for the next call: a and Esc use 1 byte of 2. If not, a lone Esc becomes a
    // key and a cut-off sequence is consumed and dropped.
    bool more;
    // An extended key is a zero byte followed by its code, so the expected strings are built with
    // an explicit length; a plain literal would end at the first zero.
    std::string keys;
    // Counts input bytes, not keys: four arrows of three bytes each use 12 and give 8 key bytes.
    // In the overlong case the 2 opening bytes and 16 digits are dropped and the A after them is
    // an ordinary key, 19 bytes in all.
    size_t used;
  } cases[] = {
      {"ab\r", false, "ab\r", 3},
      {"\x1b[A\x1b[B\x1b[C\x1b[D", false, std::string("\0H\0P\0M\0K", 8), 12},
      {"\x1bOH\x1bOF\x1b[H\x1b[F", false, std::string("\0G\0O\0G\0O", 8), 12},
      {"\x1b[1~\x1b[7~\x1b[4~\x1b[8~", false, std::string("\0G\0G\0O\0O", 8), 16},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", false, std::string("\0R\0S\0I\0Q", 8), 16},
      {"\x1b[5;2~x", false, std::string("\0Ix", 3), 7},  // modifiers are dropped
      {"\x1b[1;5C", false, std::string("\0M", 2), 6},
      {"\x1b[9~\x1b[Zq", false, "q", 8},  // unknown: dropped whole
      {"\x1bx", false, "\x1bx", 2},       // Esc, then the key
      {"\x1b", false, "\x1b", 1},         // Esc alone
      {"a\x1b", true, "a", 1},            // the rest may follow
      {"a\x1b[12", true, "a", 1},
      {"\x1b[12", false, "", 4},                                            // cut off: dropped
      {std::string("\x1b[") + std::string(16, '1') + "A", false, "A", 19},  // too long: dropped
  };
  for (const auto& c : cases) {
    std::string keys;
    size_t used = platform::decodeTerminalBytes(
        {reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()}, c.more, keys);
    // The label leaves out the first byte, usually Esc. A case with empty input cannot be added as
    // things stand, because substr(1) throws on an empty string.
    EXPECT_EQ(keys, c.keys) << c.bytes.substr(1);
    EXPECT_EQ(used, c.used) << c.bytes.substr(1);
  }
}

using Console = TempDir;

TEST_F(Console, ReadLineStripsLineEndsAndEndOfInputIsEmpty) {
  ASSERT_TRUE(writeFileBytes("in.txt", "first\r\nsecond\nlast"));
  ASSERT_NE(std::freopen("in.txt", "rb", stdin), nullptr);
  EXPECT_EQ(platform::readLine(), "first");
  EXPECT_EQ(platform::readLine(), "second");
  EXPECT_EQ(platform::readLine(), "last");
  // End of input gives the same empty string as a blank line would, and goes on giving it on later
  // calls.
  EXPECT_EQ(platform::readLine(), "");
  EXPECT_EQ(platform::readLine(), "");
}

TEST_F(Console, AnEndlessLineComesInPieces) {
  ASSERT_TRUE(writeFileBytes("in.txt", std::string(10000, 'A') + "\nB\n"));
  ASSERT_NE(std::freopen("in.txt", "rb", stdin), nullptr);
  // A line is handed out in pieces of at most 4096 bytes: 10000 gives 4096, 4096 and 1808. The
  // newline is consumed with the last piece, so B follows directly.
  EXPECT_EQ(platform::readLine(), std::string(4096, 'A'));
  EXPECT_EQ(platform::readLine(), std::string(4096, 'A'));
  EXPECT_EQ(platform::readLine(), std::string(10000 - 2 * 4096, 'A'));
  EXPECT_EQ(platform::readLine(), "B");

  // The edge case of a line that exactly fills one piece: its newline must not come back as an
  // extra empty line before D.
  ASSERT_TRUE(writeFileBytes("in.txt", std::string(4096, 'C') + "\nD\n"));
  ASSERT_NE(std::freopen("in.txt", "rb", stdin), nullptr);
  EXPECT_EQ(platform::readLine(), std::string(4096, 'C'));
  EXPECT_EQ(platform::readLine(), "D");
}

TEST_F(Console, FarewellAndClearScreenWhenNotATerminal) {
  std::fflush(stdout);
  // Keeps a second descriptor for the real standard output, since freopen replaces it for the
  // whole process. The flush before this sends pending text to the old place, and the flush before
  // dup2 makes sure the captured text goes to the file.
  int saved = dup(1);
  ASSERT_NE(std::freopen("out.txt", "wb", stdout), nullptr);
  platform::clearScreen();
  platform::printFarewell();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(readFileBytes("out.txt"), std::string("\x01\x02Have a Nice Dos!\x02\x01\n"));
}

// Runs `body` in a child whose standard output is a terminal and returns what it printed there.
static std::string onTerminal(const char* lang, void (*body)()) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("LC_ALL", lang, 1);
    body();
    // _exit skips the test runner's exit handlers and does not flush stdio, so output the child
    // inherited in its buffer is not printed a second time. It also means that body must flush its
    // own text.
    _exit(0);
  }
  std::string out;
  char buf[256];
  // Signed, because on Linux reading the master side fails with -1 once the child has closed the
  // terminal; that ends the loop just as 0 would.
  ssize_t got;
  while ((got = read(master, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
  // Waits after the loop and not before it: a child that filled the terminal's buffer would block
  // until someone read from it, and both sides would hang.
  waitpid(pid, nullptr, 0);
  close(master);
  return out;
}

TEST(Terminal, FarewellOnATerminalShowsSmilingFacesOnlyInUtf8) {
  // The terminal turns "\n" into "\r\n" on its way out.
  EXPECT_EQ(onTerminal("C.UTF-8", platform::printFarewell),
            "\xE2\x98\xBA\xE2\x98\xBBHave a Nice Dos!\xE2\x98\xBB\xE2\x98\xBA\r\n");
  EXPECT_EQ(onTerminal("C", platform::printFarewell),
            std::string("\x01\x02Have a Nice Dos!\x02\x01\r\n"));
  // The clear sequence only when asked for, so the terminal keeps its scrollback.
  EXPECT_EQ(onTerminal("C",
                       [] {
                         // Changes the environment of the child alone, so the setting does not
                         // leak into the other tests.
                         unsetenv("SIXKIT_CLEAR");
                         platform::clearScreen();
                       }),
            "");
  EXPECT_EQ(onTerminal("C",
                       [] {
                         setenv("SIXKIT_CLEAR", "1", 1);
                         platform::clearScreen();
                       }),
            "\033[H\033[2J");
}

TEST(BmpHeaders, EncodeAndDecodeByHandLayout) {
  // The numbers fit together: 280 x 192 pixels of 3 bytes are 161280, and the 54 header bytes make
  // 161334, or 0x00027636, stored as 36 76 02 00. The height of -192 marks rows stored from the
  // top down and becomes 40 FF FF FF.
  BmpFileHeader file{{'B', 'M'}, 161334, 0, 0, 54};
  BmpInfoHeader info{40, 280, -192, 1, 24, 0, 161280, 2835, 2835, 0, 0};
  uint8_t b[BMP_HEADERS_SIZE];
  encodeBmpHeaders(file, info, b);
  const uint8_t expected[BMP_HEADERS_SIZE] = {
      'B',  'M',  0x36, 0x76, 0x02, 0,    0, 0, 0,    0,    54,   0,    0, 0,  // file header
      40,   0,    0,    0,    0x18, 0x01, 0, 0, 0x40, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0, 0, 0, 0, 0,
      0x00, 0x76, 0x02, 0,    0x13, 0x0B, 0, 0, 0x13, 0x0B, 0,    0,    0, 0, 0,  0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(b, expected, sizeof b));
  BmpFileHeader f2;
  BmpInfoHeader i2;
  decodeBmpHeaders(b, f2, i2);
  EXPECT_EQ(f2.fileSize, 161334u);
  EXPECT_EQ(i2.height, -192);
  EXPECT_EQ(i2.bitsPerPixel, 24);
  EXPECT_EQ(i2.xResolution, 2835);
}

TEST_F(Files, ReadWholeFileChecksTheLimitAndSaysWhy) {
  using platform::WholeRead;
  ASSERT_TRUE(writeFileBytes("data.bin", "12345"));
  fs::create_directory("DIR");
  struct Case {
    const char* name;
    // The limit is inclusive: the 5-byte file is read with a limit of 5 and refused with 4.
    size_t limit;
    WholeRead outcome;
    int error;
    bool sizeKnown;
    const char* bytes;
  } cases[] = {
      {"data.bin", 5, WholeRead::Read, 0, false, "12345"},
      {"DATA.BIN", 100, WholeRead::Read, 0, false, "12345"},  // found whatever its case
      {"data.bin", 4, WholeRead::TooLarge, 0, true, ""},
      {"nothere.bin", 100, WholeRead::CannotOpen, ENOENT, false, ""},
      {"DIR", 100, WholeRead::CannotOpen, EISDIR, false, ""},
      // A device has no length to check first: it is read until it passes the limit.
      {"/dev/zero", 100000, WholeRead::TooLarge, 0, false, ""},
  };
  for (const Case& c : cases) {
    // Starts with a stray byte so that the check on bytes also shows that old content is cleared,
    // even when the file cannot be opened.
    std::vector<uint8_t> bytes{'x'};
    const platform::WholeReadResult r = platform::readWholeFile(c.name, c.limit, bytes);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.sizeKnown, c.sizeKnown) << c.name;
    if (c.sizeKnown) {
      EXPECT_EQ(r.size, 5u) << c.name;
    }
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name;
  }
}

// The start of a file: as much as the limit allows and no more, however long the file or stream
// goes on; only the reasons for not opening are failures.
TEST_F(Files, ReadFileStartStopsAtTheLimit) {
  using platform::WholeRead;
  ASSERT_TRUE(writeFileBytes("data.bin", "12345"));
  fs::create_directory("DIR");
  struct Case {
    const char* name;
    size_t limit;
    WholeRead outcome;
    int error;
    size_t size;
    const char* bytes;  // the bytes expected, when not all zero
  } cases[] = {
      {"data.bin", 3, WholeRead::Read, 0, 3, "123"},
      {"data.bin", 5, WholeRead::Read, 0, 5, "12345"},
      {"DATA.BIN", 100, WholeRead::Read, 0, 5, "12345"},
      {"data.bin", 0, WholeRead::Read, 0, 0, ""},
      {"nothere.bin", 100, WholeRead::CannotOpen, ENOENT, 0, ""},
      {"DIR", 100, WholeRead::CannotOpen, EISDIR, 0, ""},
      // A stream without end is read up to the limit, across more than one chunk, and left.
      {"/dev/zero", 200000, WholeRead::Read, 0, 200000, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes{'x'};
    const platform::WholeReadResult r = platform::readFileStart(c.name, c.limit, bytes);
    EXPECT_EQ(r.outcome, c.outcome) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    ASSERT_EQ(bytes.size(), c.size) << c.name;
    if (c.bytes) {
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name;
    } else {
      // The 200000 zeros are counted rather than spelled out in the table; together with the size
      // check this covers the whole buffer.
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(c.size)) << c.name;
    }
  }
}

// The screenshot of mode 13h: 320 x 200 at 24 bits, the image size given, 72 dots per inch; a
// 6-bit DAC value v widens to (v << 2) | (v >> 4).
TEST_F(Files, ScreenshotHeadersAndWidenedDacColours) {
  setenv("SIXKIT_VIDEO", "headless", 1);
  setenv("SIXKIT_SCREENSHOT", "", 1);
  platform::resetVideo();
  platform::biosSetVideoMode(0x13);
  const uint8_t colour[3] = {63, 0, 32};
  // Loads one colour, entry 1, as red, green and blue. The pixel at offset 0, the top left corner,
  // is then set to that entry.
  platform::biosSetDacBlock(1, 1, colour);
  platform::vgaMemory()[0] = 1;
  ASSERT_EQ(platform::writeScreenBmp("SHOT.BMP"), 0);
  platform::biosSetVideoMode(3);
  std::string shot = readFileBytes("SHOT.BMP");
  ASSERT_EQ(shot.size(), 54u + 192000u);
  // clang-format off
  const uint8_t expected[54] = {
      'B', 'M', 0x36, 0xEE, 0x02, 0, 0, 0, 0, 0, 54, 0, 0, 0,
      40, 0, 0, 0, 0x40, 0x01, 0, 0, 0xC8, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,
      0x00, 0xEE, 0x02, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // clang-format on
  EXPECT_EQ(0, std::memcmp(shot.data(), expected, sizeof expected));
  // The top row is the last in the file; blue, green, red.
  const size_t top = 54 + 199u * 960u;
  // The top row starts at 54 + 199 x 960 = 191094. Blue 32 widens to 128 | 2 = 0x82, and red 63 to
  // 252 | 3 = 0xFF.
  EXPECT_EQ(static_cast<uint8_t>(shot[top]), 0x82);
  EXPECT_EQ(static_cast<uint8_t>(shot[top + 1]), 0x00);
  EXPECT_EQ(static_cast<uint8_t>(shot[top + 2]), 0xFF);
}

TEST(CliHarness, CapturesOutputStatusAndFiles) {
  if (!toolAvailable("sh")) GTEST_SKIP() << "no sh";
  CliOptions opt;
  opt.stdinData = "hello";
  opt.files["in/A.TXT"] = "x";
  opt.cwd = "in";
  CliResult r = runTool("sh", {"-c", "cat > B.TXT; echo out; echo err >&2; exit 3"}, opt);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  // Files are keyed by their path from the root of the run's directory, not from cwd, so B.TXT
  // written inside in comes back as in/B.TXT. The contents are held in the result, as the
  // directory itself is already gone.
  EXPECT_EQ(r.files["in/B.TXT"], "hello");
  EXPECT_EQ(r.files["in/A.TXT"], "x");
  EXPECT_FALSE(fs::exists(r.dir));
}
