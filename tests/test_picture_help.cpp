// --help and --version of the picture programs, and their man pages: the answer on standard
// output with exit code 0, no file read or written, and the usage the same as the program
// prints when it is run with no arguments.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/support/cli.h"

namespace {

const char* const programs[] = {"pc2lgr", "pc2dhgr", "dhgr2pc", "dhgrgray", "clip2pc"};

}  // namespace

TEST(PictureHelp, HelpPrintsTheSummaryAndTheUsage) {
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    CliOptions o;
    o.files["--help.BMP"] = "not a picture";  // would be tried if --help were a file name
    CliResult help = runProgram(program, {"--help"}, o);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.files.size(), 1u) << "nothing written";
    std::string first = help.out.substr(0, help.out.find('\n'));
    EXPECT_EQ(first.rfind(std::string(program) + " - ", 0), 0u) << first;
    EXPECT_GT(first.size(), std::string(program).size() + 10) << "a line on what it does";
    size_t usageAt = help.out.find("\n\n");
    ASSERT_NE(usageAt, std::string::npos);
    std::string usage = help.out.substr(usageAt + 2);
    ASSERT_GT(usage.size(), 20u);
    EXPECT_EQ(usage.back(), '\n');
    // The usage with no arguments (its last line may run on into the first prompt).
    CliResult bare = runProgram(program, {}, CliOptions{});
    EXPECT_NE(bare.out.find(usage.substr(0, usage.size() - 1)), std::string::npos) << bare.out;
    // Anywhere on the line, also after a file name.
    CliResult later = runProgram(program, {"PIC.BMP", "--help"}, CliOptions{});
    EXPECT_EQ(later.status, 0);
    EXPECT_EQ(later.out, help.out);
  }
}

TEST(PictureHelp, VersionNamesTheProgramAndTheToolkit) {
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    CliResult r = runProgram(program, {"--version"}, CliOptions{});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(std::string(program) + " (sixkit) ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
  }
}

TEST(PictureHelp, EachProgramHasAManPage) {
  for (const char* program : programs) {
    SCOPED_TRACE(program);
    std::string page = readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/man/" + program + ".1");
    ASSERT_FALSE(page.empty());
    std::string upper;
    for (const char* p = program; *p; ++p) upper += static_cast<char>(std::toupper(*p));
    EXPECT_NE(page.find(".TH " + upper + " 1"), std::string::npos);
    for (const char* section : {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH EXIT STATUS"})
      EXPECT_NE(page.find(section), std::string::npos) << section;
    EXPECT_NE(page.find(std::string(program) + " \\- "), std::string::npos);
  }
}
