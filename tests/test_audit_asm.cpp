// sixasm runs that end with a fatal error after the object module was created: none of them may
// leave that module behind, not even empty.
#include <gtest/gtest.h>

#include "tests/support/cli.h"

namespace {

TEST(AsmFatalErrors, LeaveNoObjectModule) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> extraFiles;
    std::string err;
    std::string object;  // the module the run had created
  } cases[] = {
      {{"-o", "x.r", "prog", "two"}, {}, "FATAL ERROR: More than one input file, using first.\n",
       "x.r"},
      {{"-o", "x.r", "-O", "y.r", "prog"}, {}, "FATAL ERROR: More than one output file.\n", "x.r"},
      {{"-o", "x.r", "nope"}, {}, "FATAL ERROR: Can't open input file nope. 2\n", "x.r"},
      {{"-o", "x.r", "-z", "prog"}, {}, "FATAL ERROR: Bad option: z.\n", "x.r"},
      // The listing's name is taken by a directory: the default module prog.r was created first.
      {{"-L", "prog"}, {{"prog.lst/", ""}}, "FATAL ERROR: Unable to create listing file, prog.lst.\n",
       "prog.r"},
  };
  for (const Case& c : cases) {
    CliOptions o;
    o.files["prog.a"] = "\tnop\n";
    o.files["two.a"] = "\tnop\n";
    for (const auto& [name, bytes] : c.extraFiles) o.files[name] = bytes;
    CliResult r = runProgram("sixasm", c.args, o);
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files.count(c.object), 0u) << c.err;
    EXPECT_EQ(r.files.at("prog.a"), "\tnop\n") << c.err;  // the source is untouched
  }
}

}  // namespace
