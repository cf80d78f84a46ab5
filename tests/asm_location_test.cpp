// '*', the location at the start of a line, in both assemblers: relocated by sixlink as a label
// at that place would be, known on the spot only as a branch distance within its segment, and
// refused where a value must be absolute. Every address below is worked out by hand: sixlink's
// program starts at $0800 with a 3-byte jmp to the code, so code offset N links to $0803 + N, and
// the data segment starts at the first even address after the code; the image is padded to an
// even length.
#include <gtest/gtest.h>

#include "tests/asm_test_util.h"

namespace {

// Assembles SOURCE with PROGRAM (extra arguments first), links the module alone and returns the
// program image from $0800 (the file after its 4-byte header), or a message.
std::string linked(const std::string& program, const std::string& source,
                   std::vector<std::string> args = {}) {
  CliResult a = program == "sixpca" ? assemblePca(source, args) : assemble(source, args);
  if (a.status != 0) return "assembly failed: " + a.out + a.err;
  CliOptions o;
  o.files["P.r"] = a.files["P.r"];
  CliResult l = runProgram("sixlink", {"-o", "P", "P.r"}, o);
  if (l.status != 0 || l.files["P"].size() < 4) return "link failed: " + l.out + l.err;
  return hex(l.files["P"].substr(4));
}

struct Linked {
  const char* what;
  const char* program;
  const char* source;
  const char* image;  // from $0800
};

TEST(AsmLocation, StarLinksToTheAddressOfItsLine) {
  // clang-format off
  const Linked cases[] = {
      {"jmp *, equ * and a label alike", "sixasm",
       "\tlda\t#1\n"
       "here\tequ\t*\n"
       "\tjmp\there\n"
       "\tjmp\t*\n"
       "lab\tjmp\tlab\n",
       "4C 03 08 A9 01 4C 05 08 4C 08 08 4C 0B 08"},
      {"* plus and minus a constant, its bytes, fdb * twice on a line, * in the data segment",
       "sixasm",
       "\tnop\n"
       "\tlda\t*-1\n"  // an absolute operand even where the offset is below $100
       "\tlda\t#<*\n"
       "\tlda\t#>*\n"
       "\tfdb\t*,*+2\n"
       "\tdseg\n"
       "\tfcb\t9\n"
       "\tfdb\t*\n"
       "\tcseg\n"
       "\trts\n",
       "4C 03 08 EA AD 03 08 A9 07 A9 08 0B 08 0D 08 60 09 11 08 00"},
      {"an equate of * plus a constant, in the data segment, used before its line", "sixasm",
       "\tfdb\tafter\n"
       "\tdseg\n"
       "\tfcb\t1,2\n"
       "after\tequ\t*+1\n"
       "\tfcb\t3\n",
       "4C 03 08 09 08 00 01 02 03 00"},
      {"* minus a label of the same segment, and a label minus *", "sixasm",
       "start\tnop\n"
       "\tnop\n"
       "\tfdb\t*-start\n"
       "\tlda\t#*-start\n"
       "\tfdb\tstart-*\n",
       "4C 03 08 EA EA 02 00 A9 04 FA FF 00"},
      {"* of the data segment minus a code label", "sixasm",
       "code\trts\n"
       "\tdseg\n"
       "\tfcb\t0\n"
       "\tfdb\t*-code\n",
       "4C 03 08 60 00 02 00 00"},
      {"a long branch out of reach of * jumps to the address", "sixasm",
       "\tnop\n"
       "\tjeq\t*+200\n",
       "4C 03 08 EA D0 03 4C CC 08 00"},
      {"sixpca: dw *, equ *, * in the data segment", "sixpca",
       "\tdb\t1\n"
       "here\tequ\t*\n"
       "\tdw\there\n"
       "\tdw\t*\n"
       "\tdseg\n"
       "\tdw\t*+1\n",
       "4C 03 08 01 04 08 06 08 09 08"},
      {"sixpca: brn * is the word form, relocated", "sixpca",
       "\tdb\t0\n"
       "\tbrn\t*\n",
       "4C 03 08 00 D6 04 08 00"},
  };
  // clang-format on
  for (const Linked& c : cases) EXPECT_EQ(linked(c.program, c.source), c.image) << c.what;
}

// With -S the equate of * moves with the labels when a branch before it grows, so that a short
// branch to it, decided before its line, lands on it.
TEST(AsmLocation, SqueezedBranchesReachAnEquateOfStar) {
  std::string image = linked("sixpca",
                             "\tbrn\there\n"   // short: 2 bytes
                             "\tbrn\tfar\n"    // out of reach: the long form, 3 bytes
                             "here\tequ\t*\n"  // offset 5
                             "\tdw\there\n"
                             "\tds\t300\n"
                             "far\tdw\t*\n",  // offset 307
                             {"-S"});
  std::string zeros;
  for (int i = 0; i < 300; ++i) zeros += " 00";
  EXPECT_EQ(image, "4C 03 08 E6 03 D6 36 09 08 08" + zeros + " 36 09");
}

// A branch to * plus a constant has its distance on the spot, as it had before '*' was
// relocatable: the module holds the displacement byte itself and no reference at all, and an
// equate of * writes none either.
TEST(AsmLocation, BranchesToStarAreKnownAndWriteNoReference) {
  CliResult r = assemble(
      "\tbne\t*\n"
      "\tbbr0\t$10,*+3\n"
      "\tjeq\t*-4\n"
      "\tjge\t*\n"
      "here\tequ\t*\n"
      "\tdseg\n"
      "\tbcc\t*+2\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string& m = r.files["P.r"];
  ASSERT_GE(m.size(), 30u);
  EXPECT_EQ(hex(moduleItems(m)), "1E D0 FE 0F 10 00 F0 FA 70 04 30 04 10 FA 30 F8 F5 11 90 00 00");
  EXPECT_EQ(word16(m, 18), 0) << "named entries";
  EXPECT_EQ(word16(m, 22), 0) << "unnamed entries";
}

// The short forms of * plus or minus a number, and the near forms that are read as any
// expression is: the same displacement either way (after a nop, so the line starts at offset 1).
TEST(AsmLocation, BranchDistancesToStarInEveryForm) {
  struct Branch {
    const char* line;
    const char* items;  // the nop and the branch
  } cases[] = {
      {"\tbne\t*-0\n", "EA D0 FE"},     {"\tbne *+2 ; over nothing\n", "EA D0 00"},
      {"\tbne\t* +5\n", "EA D0 FE"},  // the operand ends at the blank
      {"\tbne\t*-126\n", "EA D0 80"},   {"\tbne\t*+129\n", "EA D0 7F"},
      {"\tbne\t*+00005\n", "EA D0 03"}, {"\tbne\t*+3h\n", "EA D0 01"},
      {"\tbne\t*+$10\n", "EA D0 0E"},   {"\tbne\t*-1+4\n", "EA D0 01"},
  };
  for (const Branch& c : cases) {
    CliResult r = assemble(std::string("\tnop\n") + c.line);
    ASSERT_EQ(r.status, 0) << c.line << r.out;
    // One literal run of the three bytes (0x10 plus the count less one), then the end.
    EXPECT_EQ(hex(moduleItems(r.files["P.r"])), std::string("12 ") + c.items + " 00") << c.line;
  }
  CliResult far = assemble("\tnop\n\tbne\t*+130\n");
  EXPECT_NE(far.out.find("Branch out of range"), std::string::npos) << far.out;
}

// A branch to * numbers the segment start for a moment, so a module whose unnamed list is full
// refuses it as it refuses any further unnamed symbol.
TEST(AsmLocation, BranchToStarInAFullUnnamedListIsAnError) {
  std::string source;
  for (int i = 0; i < 4096; ++i) source += "\tfdb\t." + std::to_string(i + 1) + "\n";
  for (int i = 0; i < 4096; ++i) source += "." + std::to_string(i + 1) + "\tnop\n";
  CliResult fits = assemble(source + "\tend\n");
  ASSERT_EQ(fits.status, 0) << fits.out.substr(0, 400);
  CliResult full = assemble(source + "\tbne\t*-2\n\tend\n");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.out.find("Too many symbols in one module."), std::string::npos)
      << full.out.substr(0, 400);
}

// Where a value must be known on the spot, * is refused as a label is; never a silent offset.
TEST(AsmLocation, StarWhereAnAbsoluteValueIsNeededIsAnError) {
  struct Refused {
    const char* program;
    const char* source;
    const char* message;
  } cases[] = {
      {"sixasm", "\tnop\n\trmb\t16-*\n", "SYNTAX ERROR"},
      {"sixasm", "\tnop\n\tbss\tbuf,*\n", "SYNTAX ERROR"},
      {"sixasm", "\tnop\n\tif\t*\n\tnop\n\tendif\n", "if needs an absolute value"},
      {"sixasm", "start\tnop\nsize\tequ\t*-start\n",
       "equ needs an absolute value or a label plus a constant"},
      {"sixasm", "\tnop\nw\tweak\t*\n", "weak needs an absolute value"},
      {"sixasm", "\tnop\n\tbne\t*+200\n", "Branch out of range"},
      {"sixpca", "\tdb\t1\n\tds\t*\n", "SYNTAX ERROR"},
  };
  for (const Refused& c : cases) {
    CliResult r = std::string(c.program) == "sixpca" ? assemblePca(c.source) : assemble(c.source);
    EXPECT_EQ(r.status, 1) << c.source;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.source << r.out;
    EXPECT_EQ(r.files.count("P.r"), 0u) << c.source;
  }
}

}  // namespace
