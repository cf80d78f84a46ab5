// sixpca's differences from sixasm and branch squeezing: the command line and file names, the
// syntax and directive rules, the short branch forms of -S, and an independent check of
// squeezing on generated programs linked by sixlink and decoded here.
#include <gtest/gtest.h>

#include <random>

#include "tests/asm_test_util.h"

namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// N filler bytes as db lines.
std::string filler(int n) {
  std::string out;
  while (n > 0) {
    int k = n < 10 ? n : 10;
    out += "\tdb\t0" + repeat(",0", k - 1) + "\n";
    n -= k;
  }
  return out;
}

// The code of a module holding literal bytes and references only, in hex: the literal runs
// joined, each reference to a named symbol as "<ref>", up to the end item.
std::string codeOf(const std::string& module) {
  std::string items = moduleItems(module), code;
  for (size_t i = 0; i < items.size();) {
    uint8_t t = static_cast<uint8_t>(items[i]);
    std::string piece;
    if (t >= 0x10 && t <= 0x1F) {
      piece = hex(items.substr(i + 1, t - 0x10 + 1));
      i += t - 0x10 + 2;
    } else if (t >= 0x70 && t <= 0x7F) {
      piece = "<ref>";
      i += 2;
    } else if (t == 0) {
      break;
    } else {
      piece = "<" + hex(std::string(1, static_cast<char>(t))) + ">";
      ++i;
    }
    code += (code.empty() ? "" : " ") + piece;
  }
  return code;
}

std::string zeros(int n) { return hex(std::string(n, '\0')); }

TEST(PcaCommandLine, NamesAndOptions) {
  CliOptions o;
  o.files["prog.asm"] = "\trtn\n";
  CliResult r = runProgram("sixpca", {"prog"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Orvek Interp Assembler v3.2a 6-30-86\n");
  EXPECT_EQ(r.files.count("prog.r"), 1u);
  r = runProgram("sixpca", {"-L", "prog"}, o);
  EXPECT_EQ(r.files.count("prog.l"), 1u);
  EXPECT_EQ(r.files.count("prog.lst"), 0u);
  // The listing follows the object name.
  r = runProgram("sixpca", {"-L", "-O", "out.r", "prog"}, o);
  EXPECT_EQ(r.files.count("out.r"), 1u);
  EXPECT_EQ(r.files.count("out.l"), 1u);
  EXPECT_EQ(r.files.count("prog.r"), 0u);
  // -sl: squeezing on, and the rest of the argument is ignored, so no listing.
  o.files["prog.asm"] = "\tbrn\tl\nl\trtn\n";
  r = runProgram("sixpca", {"-sl", "prog"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ((codeOf(r.files["prog.r"])), "E6 00 CF");
  EXPECT_EQ(r.files.count("prog.l"), 0u);

  struct Fatal {
    std::vector<std::string> args;
    std::string err;
  } fatals[] = {
      {{"-C", "prog"}, "FATAL ERROR: Bad option: C.\n"},
      {{"-x", "prog"}, "FATAL ERROR: Bad option: x.\n"},
      {{"nope"}, "FATAL ERROR: Can't open input file nope.\n"},
      {{"prog", "prog"}, "FATAL ERROR: More than one input file, using first.\n"},
      {{"-O", "no/such/x.r", "prog"}, "FATAL ERROR: Can't open output file no/such/x.r.\n"},
  };
  for (const Fatal& f : fatals) {
    r = runProgram("sixpca", f.args, o);
    EXPECT_EQ(r.status, 1) << f.err;
    EXPECT_EQ(r.err, f.err);
  }
  o.files["sub/"] = "";
  o.files["sub/p.asm"] = "\trtn\n";
  o.files["sub/p.r/"] = "";
  r = runProgram("sixpca", {"sub/p"}, o);
  EXPECT_EQ(r.err, "FATAL ERROR: Unable to create output file, sub/p.r.\n");
}

TEST(PcaSyntax, LabelsNamesAndEquates) {
  struct Case {
    std::string source;
    std::string code;  // codeOf, or the error line when it holds "ERROR"
  } cases[] = {
      // label: and label are the same label; the colon is not part of the name.
      {"one:\trtn\n\tldgp\tone\n", "CF A4 <ref>"},
      {"one:\trtn\none\trtn\n", "2: ***ERROR - Multiply defined symbol.\n"},
      // a, x and y are ordinary symbols.
      {"x\trtn\n\tldgp\tx\n\tldgp\ta\n\text\ta\n", "CF A4 <ref> A4 <ref>"},
      // = is equ wherever it stands.
      {"n = 5\n\tpshi\tn\n", "65"},
      {"n\tequ\t6\n\tpshi\tn\n", "66"},
      // name# is global, and the character after the # goes with it.
      {"\tldgp\tputc#x\n", "A4 <ref>"},
      {"\tdb\t1,2,>3\n", "1: ***ERROR - SYNTAX ERROR\n"},  // no '<' or '>' before db items
      {"\tpublic\n", "1: ***ERROR - Need symbol name.\n"},
      {"\text\ta,\n", "1: ***ERROR - Need symbol name.\n"},
      {"\tfunc\ta,3\n", "1: ***ERROR - Need symbol name.\n"},
      {"\tds\t5,3\n", "1: ***ERROR - Too many arguments.\n"},
      {"\tbss\tb,1\n\tbss\tb,2\n", "2: ***ERROR - Multiply defined symbol.\n"},
      {"\tinclude\t\"missing.asm\"\n", "1: ***ERROR - Error opening inserted file.\n"},
      {"\tinclude\t\"in.asm\n", "1: ***ERROR - Illegal name.\n"},
      {"\tinclude\n", "1: ***ERROR - Illegal name.\n"},
      {"\tinclude\t\"self.asm\"\n", "1: ***ERROR - Too many inserted files.\n"},
      {"\tinclude\t\"in.asm\"\n\tadd\n", "CF BB"},
  };
  for (const Case& c : cases) {
    CliOptions o;
    o.files["in.asm"] = "\trtn\n";
    o.files["self.asm"] = "\tinclude\t\"self.asm\"\n";
    for (bool squeeze : {false, true}) {
      CliResult r = assemblePca(
          c.source, squeeze ? std::vector<std::string>{"-S"} : std::vector<std::string>{}, o);
      if (c.code.find("ERROR") != std::string::npos) {
        EXPECT_EQ(r.status, 1) << c.source;
        EXPECT_NE(r.out.find(c.code), std::string::npos) << c.source << r.out;
        EXPECT_EQ(r.files.count("P.r"), 0u);
      } else {
        EXPECT_EQ(r.status, 0) << c.source << r.out;
        EXPECT_EQ((codeOf(r.files["P.r"])), c.code) << c.source;
      }
    }
  }
}

TEST(PcaSqueeze, ShortAndLongForms) {
  struct Case {
    std::string source;
    std::string plain;     // code without -S
    std::string squeezed;  // code with -S
  } cases[] = {
      // Forward over 10 bytes.
      {"\tbrn\tl\n" + filler(10) + "l\trtn\n", "D6 <ref> " + zeros(10) + " CF",
       "E6 0A " + zeros(10) + " CF"},
      // Back to a label 20 bytes before the end of the branch.
      {"l" + filler(18) + "\tbrn\tl\n", zeros(18) + " D6 <ref>", zeros(18) + " E3 EC"},
      {"l\tbt\tl\n\tbf\tm\nm\trtn\n", "D7 <ref> D8 <ref> CF", "E4 FE E8 00 CF"},
      // Not a single name: always long.
      {"l\tbrn\tl+1\n", "D6 <21> <ref> <31>", "D6 <21> <ref> <31>"},
      // A target that is not a label of the code: long.
      {"\tbrn\tfar\n\text\tfar\n", "D6 <ref>", "D6 <ref>"},
      {"n\tequ\t9\n\tbrn\tn\n", "D6 09 00", "D6 09 00"},
  };
  for (const Case& c : cases) {
    CliResult plain = assemblePca(c.source);
    CliResult squeezed = assemblePca(c.source, {"-S"});
    EXPECT_EQ(plain.status, 0) << c.source << plain.out;
    EXPECT_EQ(squeezed.status, 0) << c.source << squeezed.out;
    EXPECT_EQ((codeOf(plain.files["P.r"])), c.plain) << c.source;
    EXPECT_EQ((codeOf(squeezed.files["P.r"])), c.squeezed) << c.source;
  }
}

TEST(PcaSqueeze, GrowingOneBranchPushesTheOtherOut) {
  // A jumps forward over B, B back over A. With 2 bytes between B and A's target both reach
  // exactly 255; with 3, A is 256 away, grows, and pushes B to -256.
  for (int gap : {2, 3}) {
    std::string source =
        "back\tbrn\tfwd\n" + filler(251) + "\tbrn\tback\n" + filler(gap) + "fwd\trtn\n";
    CliResult r = assemblePca(source, {"-S"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string a = gap == 2 ? "E6 FF" : "D6 <ref>", b = gap == 2 ? "E3 01" : "D6 <ref>";
    EXPECT_EQ(codeOf(r.files["P.r"]), a + " " + zeros(251) + " " + b + " " + zeros(gap) + " CF");
  }
}

TEST(PcaSqueeze, FullTableLeavesTheRestLong) {
  std::string source;
  for (int i = 0; i < 1001; ++i)
    source += "l" + std::to_string(i) + "\tbrn\tl" + std::to_string(i) + "\n";
  CliResult r = assemblePca(source, {"-S"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.err, "Squeeze table too small, 1 instructions not squeezed.\n");
  std::string shortForms = "E3 FE";
  for (int i = 1; i < 1000; ++i) shortForms += " E3 FE";
  EXPECT_EQ(codeOf(r.files["P.r"]), shortForms + " D6 <ref>");
}

TEST(PcaSqueeze, BssIsTheSameWithAndWithoutSqueezing) {
  std::string source = "\tbss\tb1,10\n\tbrn\tl\n\tbss\tb2,4\nl\tldgp\tb2\n\tldgp\tb1\n";
  CliResult plain = assemblePca(source), squeezed = assemblePca(source, {"-S"});
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(squeezed.status, 0);
  EXPECT_EQ(word16(plain.files["P.r"], 14), 14);  // the bss size
  EXPECT_EQ(word16(squeezed.files["P.r"], 14), 14);
  // b1 at bss offset 0 and b2 at 10 in both.
  for (const CliResult* r : {&plain, &squeezed}) {
    std::string t = moduleTables(r->files.at("P.r"));
    EXPECT_NE(t.find(std::string("\x09\x00\x00\x00", 4) + "b1"), std::string::npos) << hex(t);
    EXPECT_NE(t.find(std::string("\x09\x00\x0A\x00", 4) + "b2"), std::string::npos) << hex(t);
  }
}

TEST(PcaSqueeze, StandardInputIsKeptForTheSecondPass) {
  CliOptions o;
  o.stdinData = "\tbrn\tl\n\trtn\nl\trtn\n";
  CliResult r = runProgram("sixpca", {"-S"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ((codeOf(r.files["sixpca.r"])), "E6 01 CF CF");
}

TEST(PcaSqueeze, EquateDefinedAfterItsUseIsRefused) {
  // In the first pass n is not known and pshi takes its word form; in the second it folds to
  // one byte and l would move: the module is refused rather than written with a wrong branch.
  std::string source = "\tbrn\tl\n\tpshi\tn\nl\trtn\nn\tequ\t3\n";
  CliResult r = assemblePca(source, {"-S"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("3: ***ERROR - Label moved in the second pass"), std::string::npos) << r.out;
  EXPECT_EQ(r.files.count("P.r"), 0u);
  // Defined first, it squeezes; without -S it takes the word form.
  r = assemblePca("n\tequ\t3\n\tbrn\tl\n\tpshi\tn\nl\trtn\n", {"-S"});
  EXPECT_EQ((codeOf(r.files["P.r"])), "E6 01 63 CF");
  r = assemblePca(source);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ((codeOf(r.files["P.r"])), "D6 <ref> 8E <ref> CF");
}

TEST(PcaSqueeze, ListingOnlyFromTheSecondPass) {
  CliResult r = assemblePca("\tbrn\tl\nl\trtn\n", {"-S", "-L"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.files["P.l"], "     1 0000:  e6 00 " + std::string(14, ' ') + "\tbrn\tl\r\n" +
                                "     2 0002:  cf " + std::string(17, ' ') + "l\trtn\r\n" +
                                "     3 0003:  " + std::string(20, ' ') + "\tEND\r\n");
}

// ---- squeezing checked independently ----

// Instruction lengths of the generated programs' code, from its first byte.
int instructionLength(uint8_t op) {
  if (op < 0x80) return 1;                              // one-byte local and immediate forms
  if (op >= 0x81 && op <= 0x90) return op & 1 ? 2 : 3;  // byte and word forms
  if (op == 0xB2 || op == 0xB7) return 2;               // prefixed rows
  if (op >= 0xD6 && op <= 0xD8) return 3;               // long branches
  if (op >= 0xE3 && op <= 0xE8) return 2;               // short branches
  return 1;
}

struct Program {
  std::string source;
  std::vector<int> kinds;    // per instruction: 0 other, 1 bt, 2 bf, 3 brn
  std::vector<int> targets;  // per instruction: the branch's label, else -1
  std::vector<int> labelAt;  // per label: the instruction it stands before
};

Program generate(unsigned seed) {
  std::mt19937 rng(seed);
  Program p;
  int count = 100 + static_cast<int>(rng() % 900);
  int labels = 1 + count / 6;
  p.labelAt.resize(labels);
  for (int& at : p.labelAt) at = static_cast<int>(rng() % (count + 1));
  std::sort(p.labelAt.begin(), p.labelAt.end());
  p.source = "small\tequ\t3\n";
  size_t next = 0;
  const char* fillers[] = {"\tadd\n",      "\taddd\n",      "\taddx\n",        "\tldlp\t-2\n",
                           "\tldlp\t12\n", "\tldlp\t300\n", "\tpshi\tsmall\n", "\tpshi\t1000\n"};
  for (int i = 0; i <= count; ++i) {
    while (next < p.labelAt.size() && p.labelAt[next] == i)
      p.source += "L" + std::to_string(next++) + "\n";
    if (i == count) break;
    int kind = rng() % 3 == 0 ? 1 + static_cast<int>(rng() % 3) : 0;
    p.kinds.push_back(kind);
    if (kind == 0) {
      // Runs of long fillers make distances that straddle the short forms' reach.
      p.source += fillers[rng() % 8];
      p.targets.push_back(-1);
      continue;
    }
    // Mostly near labels, sometimes any.
    int near = static_cast<int>(std::lower_bound(p.labelAt.begin(), p.labelAt.end(), i) -
                                p.labelAt.begin());
    int k = rng() % 4 == 0 ? static_cast<int>(rng() % labels)
                           : near + static_cast<int>(rng() % 40) - 20;
    if (k < 0) k = 0;
    if (k >= labels) k = labels - 1;
    p.targets.push_back(k);
    static const char* names[] = {"", "bt", "bf", "brn"};
    p.source += std::string("\t") + names[kind] + "\tL" + std::to_string(k) + "\n";
  }
  return p;
}

// Links the module as a plain image at address 0 and returns it.
std::string link(const std::string& module) {
  CliOptions o;
  o.files["P.r"] = module;
  CliResult r = runProgram("sixlink", {"-o", "P.bin", "P.r"}, o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return r.files["P.bin"];
}

// Start addresses of the instructions, and the end of the code last.
std::vector<int> decode(const std::string& image, size_t count) {
  std::vector<int> at;
  int pc = 0;
  for (size_t i = 0; i < count && pc < static_cast<int>(image.size()); ++i) {
    at.push_back(pc);
    pc += instructionLength(static_cast<uint8_t>(image[pc]));
  }
  at.push_back(pc);
  return at;
}

TEST(PcaSqueeze, GeneratedProgramsLandOnTheSameLabels) {
  int shortSeen = 0, longSeen = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    Program p = generate(seed);
    CliResult plain = assemblePca(p.source), squeezed = assemblePca(p.source, {"-S"});
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(squeezed.status, 0) << squeezed.out;
    std::string u = link(plain.files["P.r"]), s = link(squeezed.files["P.r"]);
    std::vector<int> au = decode(u, p.kinds.size()), as = decode(s, p.kinds.size());
    ASSERT_EQ(au.size(), p.kinds.size() + 1) << "seed " << seed;
    ASSERT_EQ(as.size(), p.kinds.size() + 1) << "seed " << seed;
    int saved = 0;
    size_t label = 0;
    for (size_t i = 0; i <= p.kinds.size(); ++i) {
      // Every label moved by exactly the bytes saved before it.
      for (; label < p.labelAt.size() && p.labelAt[label] == static_cast<int>(i); ++label)
        ASSERT_EQ(au[i] - as[i], saved) << "seed " << seed << " label " << label;
      if (i == p.kinds.size()) break;
      int kind = p.kinds[i];
      if (kind == 0) {
        ASSERT_EQ(u.substr(au[i], au[i + 1] - au[i]), s.substr(as[i], as[i + 1] - as[i]));
        continue;
      }
      int tu = au[p.labelAt[p.targets[i]]], ts = as[p.labelAt[p.targets[i]]];
      // bt, bf, brn: long, forward short and backward short codes.
      static const uint8_t LONG[] = {0, 0xD7, 0xD8, 0xD6}, FORWARD[] = {0, 0xE7, 0xE8, 0xE6},
                           BACKWARD[] = {0, 0xE4, 0xE5, 0xE3};
      uint8_t longCode = LONG[kind];
      ASSERT_EQ(static_cast<uint8_t>(u[au[i]]), longCode);
      ASSERT_EQ(word16(u, au[i] + 1), tu) << "seed " << seed;
      uint8_t op = static_cast<uint8_t>(s[as[i]]);
      if (op == longCode) {
        ASSERT_EQ(word16(s, as[i] + 1), ts) << "seed " << seed;
        ++longSeen;
        continue;
      }
      uint8_t forward = FORWARD[kind], backward = BACKWARD[kind];
      uint8_t d = static_cast<uint8_t>(s[as[i] + 1]);
      int next = as[i] + 2;
      if (op == forward) {
        ASSERT_EQ(next + d, ts) << "seed " << seed << " instruction " << i;
      } else {
        ASSERT_EQ(op, backward) << "seed " << seed << " instruction " << i;
        ASSERT_NE(d, 0);
        ASSERT_EQ(next + d - 256, ts) << "seed " << seed << " instruction " << i;
      }
      ++shortSeen;
      saved += 1;
    }
  }
  // The programs exercise both forms.
  EXPECT_GT(shortSeen, 500);
  EXPECT_GT(longSeen, 100);
}

}  // namespace
