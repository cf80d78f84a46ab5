// Applesoft programs: listings tokenised as Applesoft does and listed back, through the library
// and through sixdisk's put -t A and get --list.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sixdisk/applesoft.h"
#include "tests/support/cli.h"

namespace {

// Copies each char as it is, so zero bytes survive as long as the std::string was built with an
// explicit length.
std::vector<uint8_t> bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Expects success but still returns on failure, so a caller goes on with whatever the library left
// in program. Use it just for listings that must tokenise; the refusal cases below call
// tokeniseListing themselves.
std::vector<uint8_t> tokenise(const std::string& text) {
  std::vector<uint8_t> program;
  sixdisk::TokeniseResult r = sixdisk::tokeniseListing(bytes(text), program);
  EXPECT_TRUE(r.ok()) << "line " << r.line;
  return program;
}

// Programs in the form the listing gives, between them using every token from 0x80 to 0xEA.
const char* const PROGRAMS[] = {
    "10 HOME:TEXT:GR:COLOR=3:PLOT 1,2:HLIN 1,2 AT 3:VLIN 1,2 AT 3\n"
    "20 HGR2:HGR:HCOLOR=3:HPLOT 0,0 TO 279,191:DRAW 1 AT 10,20:XDRAW 1 AT 10,20\n"
    "30 ROT=0:SCALE=1:SHLOAD:TRACE:NOTRACE:NORMAL:INVERSE:FLASH\n"
    "40 HTAB 5:VTAB 5:PRINT SCRN(1,2);PDL(0);POS(0)\n"
    "50 SPEED=100:HIMEM:16384:LOMEM:8192:POP:CALL 768:PR#0:IN#0\n",

    "10 ONERR GOTO 100\n"
    "20 FOR I=1 TO 10 STEP 2\n"
    "30 NEXT I\n"
    "40 IF B THEN GOSUB 200\n"
    "50 ON X GOTO 10,20\n"
    "60 DIM A(10):READ A:DATA 1,2,3\n"
    "70 INPUT \"NAME\";N$:GET K$:LET B=2\n"
    "80 DEF FN F(X)=X*2:PRINT FN F(3)\n"
    "90 WAIT 49152,128:POKE 768,0:PRINT PEEK(768);USR(0);FRE(0)\n"
    "100 RESUME\n"
    "200 RETURN\n"
    "210 END\n",

    "10 X=SGN(-1)+INT(2.5)-ABS(-3)*SQR(4)/RND(1)^2\n"
    "20 Y=LOG(1)+EXP(0)+COS(0)+SIN(0)+TAN(0)+ATN(1)\n"
    "30 IF X>1 AND Y<2 OR NOT Z THEN PRINT LEN(A$);STR$(1);VAL(\"2\");ASC(\"A\");CHR$(65)\n"
    "40 PRINT LEFT$(A$,1);RIGHT$(A$,1);MID$(A$,1,1);TAB(5);SPC(2)\n"
    "50 &768:STORE A:RECALL A:CONT:LIST:CLEAR:NEW:RUN:STOP:DEL 1,2\n"
    "60 LOAD:SAVE:RESTORE:REM THE END\n",
};

}  // namespace

// Compares the whole token stream byte for byte, including the links between lines, with text that
// mixes blank lines, CRLF, LF and a last line that has no line end.
TEST(Applesoft, AHandTokenisedProgram) {
  // Spaces dropped outside strings, REM and DATA; "?" for PRINT; A TO and ATN and AT told apart;
  // lower case kept in DATA. The bytes worked out line by line from the token table.
  std::string text =
      "10 REM  HELLO world\n"
      "20 DATA 1, \"A:B\" ,x:PRINT \"HI\";\n"
      "30 FOR I=1 TO 10 STEP 2: ? I: NEXT\n"
      "\n"
      "40 IF A$ = \"X\" THEN GOTO 10\r\n"
      "50 FOR I=A TO B\n"
      "60 X = ATN(1):DRAW 1 AT 10,20";
  // Each line is a link to the next line, its number, its tokens and a 0, low bytes first. The
  // first takes 19 (0x13) bytes from $0801, so its link is $0814, stored 14 08. The lengths are
  // passed because the literals hold zero bytes, and a literal is split where a digit or hex
  // letter would otherwise join the \x escape before it: "\xD0" then "1".
  std::string expected =
      std::string("\x14\x08\x0A\x00\xB2  HELLO world\x00", 19) +               // $0801
      std::string("\x2D\x08\x14\x00\x83 1, \"A:B\" ,x:\xBA\"HI\";\x00", 25) +  // $0814
      std::string(
          "\x40\x08\x1E\x00\x81I\xD0"
          "1\xC1"
          "10\xC7"
          "2:\xBAI:\x82\x00",
          19) +  // $082D
      std::string(
          "\x50\x08\x28\x00\xAD"
          "A$\xD0\"X\"\xC4\xAB"
          "10\x00",
          16) +  // $0840
      std::string(
          "\x5B\x08\x32\x00\x81I\xD0"
          "A\xC1"
          "B\x00",
          11) +  // $0850
      std::string(
          "\x6F\x08\x3C\x00X\xD0\xE1(1):\x94"
          "1\xC5"
          "10,20\x00",
          20) +                    // $085B
      std::string("\x00\x00", 2);  // $086F
  std::vector<uint8_t> program = tokenise(text);
  EXPECT_EQ(std::string(program.begin(), program.end()), expected);
  EXPECT_TRUE(sixdisk::isTokenisedProgram(program));
}

// The comparison is exact, so a program added to PROGRAMS must already have the spacing and line
// ends that listProgram writes.
TEST(Applesoft, ListingsTokenisedAndListedBackAreTheSameText) {
  std::set<uint8_t> tokens;
  for (const char* text : PROGRAMS) {
    std::vector<uint8_t> program = tokenise(text);
    EXPECT_TRUE(sixdisk::isTokenisedProgram(program));
    EXPECT_EQ(sixdisk::listProgram(program), text);
    bool quoted = false;
    for (uint8_t b : program) {
      if (b == '"') quoted = !quoted;
      if (b >= 0x80 && !quoted) tokens.insert(b);
    }
  }
  // t is an int so that a failure prints the token as a number; a uint8_t would be streamed as a
  // character.
  for (int t = 0x80; t <= 0xEA; ++t)
    EXPECT_TRUE(tokens.count(static_cast<uint8_t>(t))) << "token " << t;
}

TEST(Applesoft, WhatIsNeitherProgramNorListingIsTold) {
  EXPECT_FALSE(sixdisk::isTokenisedProgram(bytes("10 PRINT\n")));
  // The link $0807 lies 6 bytes past $0801, so the byte before it, at index 5, would have to be
  // the 0 that ends the line. Here it is 1.
  EXPECT_FALSE(sixdisk::isTokenisedProgram(
      bytes(std::string("\x07\x08\x0A\x00\x97\x01\x00\x00", 8))));              // no 0 at the link
  EXPECT_TRUE(sixdisk::isTokenisedProgram(bytes(std::string("\x00\x00", 2))));  // the empty program
  // Blank lines, leading spaces and CRLF are accepted. One line without a number, or a byte
  // outside ASCII even within quotes, turns the whole text down, and so does an empty file.
  EXPECT_TRUE(sixdisk::isListing(bytes("10 PRINT\n\n  20 END\r\n")));
  EXPECT_FALSE(sixdisk::isListing(bytes("10 PRINT\nEND\n")));
  EXPECT_FALSE(sixdisk::isListing(bytes("10 PRINT \"\xC3\xA9\"\n")));
  EXPECT_FALSE(sixdisk::isListing(bytes("")));
  // The line expected here counts lines of text from 1, not Applesoft line numbers: "64000 END" is
  // the second line, hence 2. A repeated number counts as out of order, just as a lower one does.
  struct Case {
    const char* text;
    sixdisk::TokeniseStatus status;
    size_t line;
  } cases[] = {
      {"10 HOME\n64000 END\n", sixdisk::TokeniseStatus::LineNumberTooLarge, 2},
      {"20 HOME\n10 END\n", sixdisk::TokeniseStatus::LineOutOfOrder, 2},
      {"10 HOME\n10 END\n", sixdisk::TokeniseStatus::LineOutOfOrder, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> program;
    sixdisk::TokeniseResult r = sixdisk::tokeniseListing(bytes(c.text), program);
    EXPECT_EQ(r.status, c.status) << c.text;
    EXPECT_EQ(r.line, c.line) << c.text;
  }
}

// Runs the same steps on a .dsk and a .po image, so the stored program must not depend on the disk
// system.
TEST(Applesoft, SixdiskTokenisesListingsOnBothSystems) {
  for (const char* disk : {"D.dsk", "D.po"}) {
    CliOptions options;
    options.files = {{"HELLO.BAS", PROGRAMS[1]}, {"BAD", "10 HOME\n5 END\n"}};
    options.env = {{"SOURCE_DATE_EPOCH", "0"}};
    CliResult made = runProgram("sixdisk", {"new", disk}, options);
    ASSERT_EQ(made.status, 0) << made.err;
    // A run sees just the files in options and hands its results back in r.files, so the changed
    // image has to be copied across before the next command.
    options.files[disk] = made.files[disk];
    CliResult r = runProgram("sixdisk", {"put", disk, "HELLO.BAS", "-t", "A"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    options.files[disk] = r.files[disk];
    r = runProgram("sixdisk", {"get", disk, "HELLO.BAS", "OUT"}, options);
    // The program read from the disk must equal what the library makes of the same listing, which
    // ties the command line to tokeniseListing.
    std::vector<uint8_t> program = tokenise(PROGRAMS[1]);
    EXPECT_EQ(r.files["OUT"], std::string(program.begin(), program.end())) << disk;
    r = runProgram("sixdisk", {"get", disk, "HELLO.BAS", "OUT", "--list"}, options);
    EXPECT_EQ(r.files["OUT"], PROGRAMS[1]) << disk;
    r = runProgram("sixdisk", {"put", disk, "BAD", "-t", "BAS"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "BAD: line 2: line number 5 is not above the one before\n");
  }
}
