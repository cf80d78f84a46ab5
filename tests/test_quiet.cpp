// --quiet, taken by every program: the banners and farewell lines go, the messages stay, and
// what is written is the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cli.h"

namespace {

std::string example(const char* name) {
  return readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/examples/" + name);
}

// Compared byte for byte, control bytes included. The second \x02 escape ends at H because H is
// not a hex digit.
const std::string FAREWELL = "\x01\x02Have a Nice Dos!\x02\x01\n";

}  // namespace

TEST(Quiet, BannersAndFarewellsGoMessagesStay) {
  CliOptions o;
  o.files["HELLO.a"] = example("HELLO.a");
  o.files["TITLE.BMP"] = example("TITLE.BMP");
  const CliResult assembled = runProgram("sixasm", {"HELLO.a"}, o);
  ASSERT_EQ(assembled.status, 0);
  // The sixlink case reads this object file, so the assembly has to succeed before the table is
  // run.
  o.files["HELLO.r"] = assembled.files.at("HELLO.r");
  const std::string linked = "Base: 0800   Code: 0014  Data: 0014  Udata: 0000  Total: 00002c\n";
  const struct {
    std::string program;
    std::vector<std::string> args;
    std::string banner, message, farewell;
  } cases[] = {
      {"sixasm", {"HELLO.a"}, "Orvek 6502 Assembler v3.2a 6-30-86\n", "", ""},
      {"sixlink", {"HELLO.r"}, "Orvek C Linker v3.2a 6-30-86\n", linked, ""},
      {"pc2lgr",
       {"TITLE.BMP"},
       "PC2LGR Version 3.0",
       "TITLE.DL1 & .DL2 and TITLE.DLO Saved!\n",
       FAREWELL},
  };
  // Both runs of a case get the same inputs from o, so --quiet is the only difference between
  // them.
  for (const auto& c : cases) {
    std::vector<std::string> quietArgs = c.args;
    quietArgs.push_back("--quiet");
    const CliResult loud = runProgram(c.program, c.args, o);
    const CliResult quiet = runProgram(c.program, quietArgs, o);
    // rfind with position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(loud.out.rfind(c.banner, 0), 0u) << c.program << ":\n" << loud.out;
    EXPECT_GE(loud.out.size(), c.message.size() + c.farewell.size()) << c.program;
    // The output must end with message plus farewell. For sixasm both are empty, so the tail is ""
    // and only the banner check bites.
    EXPECT_EQ(loud.out.substr(loud.out.size() - c.message.size() - c.farewell.size()),
              c.message + c.farewell)
        << c.program;
    // Exact equality, so sixasm must print nothing at all.
    EXPECT_EQ(quiet.out, c.message) << c.program;
    EXPECT_EQ(quiet.err, loud.err) << c.program;
    EXPECT_EQ(quiet.status, loud.status) << c.program;
    EXPECT_TRUE(quiet.files == loud.files) << c.program << ": --quiet changed what was written";
  }
}
