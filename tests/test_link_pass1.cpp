// Pass one: the decision table, commons, STKTOP, undefined symbols, libraries, holes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/link_cli.h"

namespace {

struct DecisionCase {
  uint8_t oldType, oldFlags;
  uint16_t oldValue;
  uint8_t newType, newFlags;
  uint16_t newValue;
  bool warns;         // without -m
  bool warnsWithM;    // with -m
  const char* value;  // the .sym value of X afterwards, "" when X stays undefined
};

// Two modules of 16 bytes of code, data and udata each; X in the first with value 1 (0 for a
// reference), in the second with value 2. Code starts at 0x803, data at 0x824, udata at 0x844;
// commons are placed at udata offset 0x20, address 0x864.
TEST(LinkPassOne, DecisionTable) {
  const uint8_t G = objfmt::SYMF_GLOBAL, GF = objfmt::SYMF_GLOBAL | objfmt::SYMF_FIXED;
  // clang-format off
  const DecisionCase cases[] = {
      // new absolute
      {1, G, 1, 1, G, 2, true, true, "0001"},
      {4, G, 1, 1, G, 2, true, false, "0002"},
      {7, G, 0, 1, G, 2, false, false, "0002"},
      {8, G, 1, 1, G, 2, false, false, "0002"},
      // new code
      {2, G, 1, 2, G, 2, true, true, "0804"},
      {6, G, 1, 2, G, 2, false, false, "0815"},
      {7, G, 0, 2, G, 2, false, false, "0815"},
      {9, G, 1, 2, G, 2, true, true, "0845"},
      // new data
      {4, G, 1, 3, G, 2, true, false, "0836"},
      {6, G, 1, 3, G, 2, true, true, "0001"},
      {8, G, 1, 3, G, 2, false, false, "0836"},
      // new common (a common reference of size 2)
      {1, G, 1, 7, G, 2, true, false, "0001"},
      {2, G, 1, 7, G, 2, true, true, "0804"},
      {4, G, 1, 7, G, 2, true, false, "0864"},
      {7, G, 0, 7, G, 2, false, false, "0864"},
      {8, G, 1, 7, G, 2, false, false, "0864"},
      {9, G, 1, 4, G, 2, true, false, "0845"},
      // new relative
      {1, G, 1, 5, G, 2, true, true, "0001"},
      {7, G, 0, 5, G, 2, false, false, "0002"},
      // new fixed
      {1, G, 1, 1, GF, 2, false, false, "0001"},
      {3, G, 1, 1, GF, 2, true, true, "0825"},
      {4, G, 1, 1, GF, 2, false, false, "0002"},
      {7, G, 0, 1, GF, 2, false, false, "0002"},
      // new reference
      {2, G, 1, 7, G, 0, false, false, "0804"},
      {4, G, 1, 7, G, 0, false, false, "0864"},
      {7, G, 0, 7, G, 0, false, false, ""},
      // new weak
      {2, G, 1, 8, G, 2, false, false, "0804"},
      {7, G, 0, 8, G, 2, false, false, "0002"},
      {8, G, 1, 8, G, 2, false, false, "0001"},
      // new udata
      {3, G, 1, 9, G, 2, true, true, "0825"},
      {4, G, 1, 9, G, 2, true, false, "0856"},
      {7, G, 0, 9, G, 2, false, false, "0856"},
  };
  // clang-format on
  for (const DecisionCase& c : cases) {
    TestModule a, b;
    a.code = b.code = a.data = b.data = a.udata = b.udata = 16;
    a.items = b.items = {objfmt::ITEM_END};
    a.named = {{c.oldType, c.oldFlags, c.oldValue, "X"}};
    b.named = {{c.newType, c.newFlags, c.newValue, "X"}};
    const std::map<std::string, std::string> files = {{"a.r", moduleFile(a)},
                                                      {"b.r", moduleFile(b)}};
    const std::string what = "old type " + std::to_string(c.oldType) + ", new type " +
                             std::to_string(c.newType) + " flags " + std::to_string(c.newFlags);
    for (bool quiet : {false, true}) {
      std::vector<std::string> args = {"-t", "a.r", "b.r", "-o", "out"};
      if (quiet) args.insert(args.begin(), "-m");
      const CliResult r = link(args, files);
      const bool warned = r.out.find("file: b.r X multiply defined\n") != std::string::npos;
      EXPECT_EQ(warned, quiet ? c.warnsWithM : c.warns) << what << (quiet ? " -m" : "");
      EXPECT_EQ(symLine(fileOf(r, "out.sym"), "X"), c.value) << what;
      if (!*c.value) {
        EXPECT_NE(r.out.find("\nUndefined symbol: X\n"), std::string::npos) << what;
      }
    }
  }
}

// Names that share their first 8 characters are told apart by the rest; the .sym file lists
// them in the order they were put on their lists.
TEST(LinkPassOne, NamesSharingTheirFirstEightCharacters) {
  TestModule a, b, c;
  a.code = 2;
  a.items = {0x71, 0x00, objfmt::ITEM_END};  // .word prefix__y
  a.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "prefix__z"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "prefix__y"}};
  b.code = b.data = 2;
  b.items = {0x71, 0x00, objfmt::ITEM_END};  // .word prefix__z
  b.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 1, "prefix__y"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "prefix__z"},
             {objfmt::SYM_DATA, objfmt::SYMF_GLOBAL, 0, "prefix__x"}};
  c.items = {objfmt::ITEM_END};
  c.named = {{objfmt::SYM_ABSOLUTE, objfmt::SYMF_GLOBAL, 5, "prefix__z"}};
  const CliResult r =
      link({"-t", "-c", "800", "a.r", "b.r", "c.r"},
           {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}, {"c.r", moduleFile(c)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER +
                       "file: c.r prefix__z multiply defined\n"
                       "Base: 0800   Code: 0004  Data: 0002  Udata: 0000  Total: 000006\n");
  EXPECT_EQ(fileOf(r, "a"), bytes({0x00, 0x08, 0x06, 0x00, 0x03, 0x08, 0x00, 0x08, 0x00, 0x00}));
  EXPECT_EQ(fileOf(r, "a.sym"),
            "0800 _Corg_\r\n0800 prefix__z\r\n0803 prefix__y\r\n0804 _Cend_\r\n"
            "0804 _Dorg_\r\n0804 prefix__x\r\n0806 _Dend_\r\n0806 _Uorg_\r\n0806 _Uend_\r\n");
}

TEST(LinkPassOne, CommonsOfTenAndTwenty) {
  TestModule a, b;
  a.items = b.items = {objfmt::ITEM_END};
  a.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 10, "buf"}};
  b.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 20, "buf"}};
  const std::map<std::string, std::string> files = {{"a.r", moduleFile(a)}, {"b.r", moduleFile(b)}};
  const std::string summary = "Base: 0800   Code: 0000  Data: 0000  Udata: 0014  Total: 000018\n";
  CliResult r = link({"-t", "a.r", "b.r"}, files);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, BANNER + "file: b.r buf multiply defined\n" + summary);
  EXPECT_EQ(symLine(fileOf(r, "a.sym"), "buf"), "0804");
  EXPECT_EQ(symLine(fileOf(r, "a.sym"), "_Uend_"), "0818");
  r = link({"-m", "a.r", "b.r"}, files);
  EXPECT_EQ(r.out, BANNER + summary);
}

TEST(LinkPassOne, CommonAlignment) {
  // even 2 at 0; odd 3 right after at 2; even 2 after the odd one at 6, not 5; odd 1 at 8
  TestModule m;
  m.items = {objfmt::ITEM_END};
  m.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 2, "e1"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 3, "o1"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 2, "e2"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 1, "o2"}};
  const CliResult r = link({"-t", "-u", "1000", "c.r"}, {{"c.r", moduleFile(m)}});
  const std::string sym = fileOf(r, "c.sym");
  EXPECT_EQ(symLine(sym, "e1"), "1000");
  EXPECT_EQ(symLine(sym, "o1"), "1002");
  EXPECT_EQ(symLine(sym, "e2"), "1006");
  EXPECT_EQ(symLine(sym, "o2"), "1008");
  EXPECT_EQ(symLine(sym, "_Uend_"), "1009");
}

TEST(LinkPassOne, StackTop) {
  TestModule m;
  m.code = 2;
  m.items = {0x70, 0x00, objfmt::ITEM_END};  // .word STKTOP
  m.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "STKTOP"}};
  CliResult r = link({"-c", "800", "-s", "bf00", "s.r"}, {{"s.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.files.at("s"), bytes({0x00, 0x08, 0x02, 0x00, 0x00, 0xBF}));
  r = link({"-c", "800", "s.r"}, {{"s.r", moduleFile(m)}});
  EXPECT_EQ(r.files.at("s"), bytes({0x00, 0x08, 0x02, 0x00, 0x00, 0x00}));
  // Defined by a module, it keeps that definition.
  TestModule d;
  d.items = {objfmt::ITEM_END};
  d.named = {{objfmt::SYM_ABSOLUTE, objfmt::SYMF_GLOBAL, 0x9600, "STKTOP"}};
  r = link({"-c", "800", "-s", "bf00", "s.r", "d.r"},
           {{"s.r", moduleFile(m)}, {"d.r", moduleFile(d)}});
  EXPECT_EQ(r.files.at("s"), bytes({0x00, 0x08, 0x02, 0x00, 0x00, 0x96}));
}

TEST(LinkPassOne, UndefinedSymbolsAreCountedErrors) {
  TestModule m;
  m.code = 4;
  m.items = {0x70, 0x00, 0x71, 0x00, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "one"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "two"}};
  CliResult r = link({"u.r"}, {{"u.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, BANNER +
                       "Undefined symbol: one\nUndefined symbol: two\n"
                       "Base: 0800   Code: 0004  Data: 0000  Udata: 0000  Total: 000008\n");
  EXPECT_EQ(r.files.count("u"), 0u);
  // -n writes the output anyway, the words as 0.
  r = link({"-n", "u.r"}, {{"u.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(fileOf(r, "u"), bytes({0x00, 0x08, 0x08, 0x00, 0x4C, 0x03, 0x08, 0, 0, 0, 0, 0}));
  // 256 errors must not end with the exit code of success.
  TestModule many;
  many.items = {objfmt::ITEM_END};
  for (int i = 0; i < 256; ++i)
    many.named.push_back({objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "u" + std::to_string(i)});
  r = link({"many.r"}, {{"many.r", moduleFile(many)}});
  EXPECT_EQ(r.status, 255);
}

// Library members: A defines a and needs b; B defines b.
std::string libraryFile(bool bAfterA) {
  TestModule a, b;
  a.code = 2;
  a.items = {0x71, 0x00, objfmt::ITEM_END};  // .word b
  a.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "a"},
             {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "b"}};
  b.code = 1;
  b.items = {0x10, 0x60, objfmt::ITEM_END};
  b.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "b"}};
  objfmt::LibraryMember ma{buildModule(a), {"a"}}, mb{buildModule(b), {"b"}};
  return asString(bAfterA ? objfmt::buildLibrary({ma, mb}) : objfmt::buildLibrary({mb, ma}));
}

TEST(LinkLibrary, MembersAreFoundInDictionaryOrder) {
  TestModule main;
  main.code = 3;
  main.items = {0x10, 0x20, 0x70, 0x00, objfmt::ITEM_END};  // jsr a
  main.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "a"}};
  CliResult r = link({"-c", "800", "main.r", "-lm"},
                     {{"main.r", moduleFile(main)}, {"m.lib", libraryFile(true)}});
  EXPECT_EQ(r.status, 0) << r.out;
  // main at 0x800 (3 bytes), a at 0x803 (.word b), b at 0x805 (rts)
  EXPECT_EQ(r.files.at("main"),
            bytes({0x00, 0x08, 0x06, 0x00, 0x20, 0x03, 0x08, 0x05, 0x08, 0x60}));
  r = link({"-c", "800", "main.r", "-lm"},
           {{"main.r", moduleFile(main)}, {"m.lib", libraryFile(false)}});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nUndefined symbol: b\n"), std::string::npos) << r.out;
  // The library prefix comes from ORVLIB65 and is put in front as it stands.
  CliOptions o;
  o.files = {{"main.r", moduleFile(main)}, {"libs/m.lib", libraryFile(true)}};
  o.env = {{"ORVLIB65", "libs\\"}};
  r = runProgram("sixlink", {"-v", "-c", "800", "main.r", "-lm"}, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\npass1 library: libs\\m.lib\n"), std::string::npos) << r.out;
  r = link({"main.r", "-lm"}, {{"main.r", moduleFile(main)}});
  EXPECT_EQ(r.status, 10);
  EXPECT_EQ(r.out, BANNER + "file: m.lib Can't open.\n");
}

// A member is loaded for a reference (type 7, with or without a common size) and for a type-4
// entry of value 0; a type-4 entry with a size is a common block of its own and loads nothing.
// The member defines a as two bytes of data (which replaces a type-4 entry quietly under -m).
// Code from 0x800: main's .word a; the data, when the member is loaded, at 0x802.
TEST(LinkLibrary, WhichEntriesLoadAMember) {
  TestModule a;
  a.data = 2;
  a.items = {objfmt::ITEM_DATA, 0x11, 0xAA, 0xBB, objfmt::ITEM_END};
  a.named = {{objfmt::SYM_DATA, objfmt::SYMF_GLOBAL, 0, "a"}};
  const std::string lib = asString(objfmt::buildLibrary({{buildModule(a), {"a"}}}));
  const struct {
    uint8_t type;
    uint16_t value;
    std::string image;
  } cases[] = {
      {objfmt::SYM_UNDEFINED, 0, bytes({0x00, 0x08, 0x04, 0x00, 0x02, 0x08, 0xAA, 0xBB})},
      {objfmt::SYM_UNDEFINED, 8, bytes({0x00, 0x08, 0x04, 0x00, 0x02, 0x08, 0xAA, 0xBB})},
      {4, 0, bytes({0x00, 0x08, 0x04, 0x00, 0x02, 0x08, 0xAA, 0xBB})},
      // not loaded: a is 8 bytes of udata at 0x802, right after the code
      {4, 8, bytes({0x00, 0x08, 0x02, 0x00, 0x02, 0x08})},
  };
  for (const auto& c : cases) {
    TestModule main;
    main.code = 2;
    main.items = {0x70, 0x00, objfmt::ITEM_END};  // .word a
    main.named = {{c.type, objfmt::SYMF_GLOBAL, c.value, "a"}};
    const CliResult r =
        link({"-m", "-c", "800", "main.r", "-lm"}, {{"main.r", moduleFile(main)}, {"m.lib", lib}});
    EXPECT_EQ(r.status, 0) << int(c.type) << " " << c.value << "\n" << r.out;
    EXPECT_EQ(fileOf(r, "main"), c.image) << int(c.type) << " " << c.value;
  }
}

// The dictionary names a member under "a" and "z" but the member defines only a: the entry for
// z, right after the load, does not load the same member again (which would place its code
// twice and warn about a); z stays undefined. A later block that defines z is loaded.
TEST(LinkLibrary, MemberLoadedLastIsNotLoadedAgain) {
  TestModule main;
  main.code = 4;
  main.items = {0x70, 0x00, 0x71, 0x00, objfmt::ITEM_END};  // .word a, z
  main.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "a"},
                {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "z"}};
  TestModule a, z;
  a.code = 1;
  a.items = {0x10, 0xAA, objfmt::ITEM_END};
  a.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "a"}};
  z.code = 1;
  z.items = {0x10, 0xBB, objfmt::ITEM_END};
  z.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "z"}};
  const objfmt::LibraryMember ma{buildModule(a), {"a", "z"}}, mz{buildModule(z), {"z"}};
  CliResult r =
      link({"-c", "800", "main.r", "-lm"},
           {{"main.r", moduleFile(main)}, {"m.lib", asString(objfmt::buildLibrary({ma}))}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, BANNER +
                       "Undefined symbol: z\n"
                       "Base: 0800   Code: 0005  Data: 0000  Udata: 0000  Total: 000006\n");
  r = link({"-c", "800", "main.r", "-lm"},
           {{"main.r", moduleFile(main)}, {"m.lib", asString(objfmt::buildLibrary({ma, mz}))}});
  EXPECT_EQ(r.status, 0) << r.out;
  // main at 0x800, a at 0x804, z at 0x805
  EXPECT_EQ(r.files.at("main"),
            bytes({0x00, 0x08, 0x06, 0x00, 0x04, 0x08, 0x05, 0x08, 0xAA, 0xBB}));
}

TEST(LinkPassOne, HoleInTheCode) {
  // Code starts at 0x803. 0x700 bytes end at 0xF03; 0x200 more would cross 0x1000, so they go to
  // 0x1100; a later module of 0x80 bytes still fits at 0xF03, and one of 0x7D ends exactly at
  // the hole, 0xF83 + 0x7D = 0x1000, so it fits too.
  auto module = [](uint16_t size, const char* label, uint8_t fill) {
    TestModule m;
    m.code = size;
    m.items = {0x10, fill, objfmt::ITEM_END};
    m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, label}};
    return moduleFile(m);
  };
  const CliResult r = link({"-t", "+h", "1000,1100", "a.r", "b.r", "c.r", "d.r"},
                           {{"a.r", module(0x700, "a", 0xAA)},
                            {"b.r", module(0x200, "b", 0xBB)},
                            {"c.r", module(0x80, "c", 0xCC)},
                            {"d.r", module(0x7D, "d", 0xDD)}});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string sym = fileOf(r, "a.sym");
  EXPECT_EQ(symLine(sym, "a"), "0803");
  EXPECT_EQ(symLine(sym, "b"), "1100");
  EXPECT_EQ(symLine(sym, "c"), "0F03");
  EXPECT_EQ(symLine(sym, "d"), "0F83");
  EXPECT_EQ(symLine(sym, "_Cend_"), "1300");
  const std::string& image = r.files.at("a");
  ASSERT_EQ(image.size(), 4u + 0x1300 - 0x800);
  EXPECT_EQ(image.substr(0, 4), bytes({0x00, 0x08, 0x00, 0x0B}));
  auto at = [&](int address) { return static_cast<uint8_t>(image[4 + address - 0x800]); };
  EXPECT_EQ(at(0x803), 0xAA);
  EXPECT_EQ(at(0xF03), 0xCC);
  EXPECT_EQ(at(0xF83), 0xDD);
  EXPECT_EQ(at(0x1100), 0xBB);
  EXPECT_EQ(image.substr(4 + 0x1000 - 0x800, 0x100), std::string(0x100, '\0'));  // the hole

  // A hole must start strictly inside the code space: one starting at the code start is no hole.
  const CliResult atStart =
      link({"-t", "+h", "803,900", "a.r"}, {{"a.r", module(0x700, "a", 0xAA)}});
  EXPECT_EQ(atStart.status, 0) << atStart.out;
  EXPECT_EQ(symLine(fileOf(atStart, "a.sym"), "a"), "0803");
}

TEST(LinkPassOne, SeveralModulesInOneFile) {
  TestModule a = smallProgram(), b;
  b.code = 1;
  b.items = {0x10, 0xEA, objfmt::ITEM_END};
  b.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "second"}};
  const CliResult r = link({"-t", "ab.r"}, {{"ab.r", moduleFile(a) + moduleFile(b)}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(symLine(fileOf(r, "ab.sym"), "second"), "0806");
  EXPECT_EQ(r.files.at("ab"),
            bytes({0x00, 0x08, 0x08, 0x00, 0x4C, 0x03, 0x08, 0xA9, 0x01, 0x60, 0xEA, 0x00}));
}

TEST(LinkPassOne, TablesBeforeTheItems) {
  TestModule m = smallProgram();
  m.tablesFirst = true;
  m.items = {0x12, 0xA9, 0x01, 0x60, 0x70, 0x00, objfmt::ITEM_END};  // .word start
  m.code = 5;
  const CliResult r = link({"t.r"}, {{"t.r", moduleFile(m)}});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.at("t"),
            bytes({0x00, 0x08, 0x08, 0x00, 0x4C, 0x03, 0x08, 0xA9, 0x01, 0x60, 0x03, 0x08}));
}

}  // namespace
