// The README's Makefile, run as written: -MD dependencies make a module follow the file it
// inserts, and .DELETE_ON_ERROR keeps a failed link's output from passing for a program.
#include <gtest/gtest.h>

#include <regex>

#include "tests/asm_test_util.h"

namespace {

// The README's files: a line `NAME`: and the fenced block after it.
std::map<std::string, std::string> readmeFiles() {
  std::string readme = readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/README.md");
  std::map<std::string, std::string> files;
  std::regex block("(?:^|\n)`([^`\n]+)`:\n```[a-z]*\n([\\s\\S]*?)\n```\n");
  for (std::sregex_iterator it(readme.begin(), readme.end(), block), end; it != end; ++it)
    files[(*it)[1]] = (*it)[2].str() + "\n";
  return files;
}

TEST(AsmMake, TheReadmeMakefileBuildsRebuildsAndRefusesAFailedLink) {
  if (!toolAvailable("make")) GTEST_SKIP() << "make not found: the README's Makefile is not run";
  CliOptions o;
  o.files = readmeFiles();
  ASSERT_EQ(o.files.count("Makefile"), 1u);
  for (const char* name : {"PUTS.a", "CROUT.a", "SPLASH.BIN"})
    o.files[name] = readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/examples/" + name);
  o.env.push_back({"PATH", std::string(SIXKIT_BIN_DIR) + ":" + std::getenv("PATH")});
  // Three builds: from nothing; after game.i changed (only main.r and what follows from it are
  // made again); after msg.a gained a branch to start that the linker finds out of reach in its
  // second pass, whose output sixlink keeps.
  const char* script =
      "make > build1.log 2>&1 || echo 'build 1 failed' >> status\n"
      "cp main.r main1.r; cp GAME GAME1\n"
      "printf 'BELL\\tequ\\t$88\\nCOUT\\tequ\\t$FDED\\n' > game.i\n"
      "touch -d @$(( $(date +%s) + 2 )) game.i\n"
      "make > build2.log 2>&1 || echo 'build 2 failed' >> status\n"
      "printf '\\tcseg\\n\\trmb\\t200\\n\\tbeq\\tstart#\\n' >> msg.a\n"
      "touch -d @$(( $(date +%s) + 4 )) msg.a\n"
      "make > build3.log 2>&1 && echo 'build 3 succeeded' >> status\n"
      "true\n";
  CliResult r = runTool("sh", {"-c", script}, o);
  EXPECT_EQ(r.files["status"], "")
      << r.files["build1.log"] << r.files["build2.log"] << r.files["build3.log"];
  EXPECT_EQ(r.files["main.d"], "main.r: main.a \\\n game.i\n");
  EXPECT_EQ(r.files["GAME.dsk"].size(), 143360u);
  EXPECT_EQ(r.files["GAME1"].substr(0, 2), bytes({0x00, 0x08}));  // loaded at 0x800
  // The second build assembled main.a again, with the new bell, and msg.a not.
  EXPECT_NE(r.files["build2.log"].find("sixasm -MD main.a"), std::string::npos)
      << r.files["build2.log"];
  EXPECT_EQ(r.files["build2.log"].find("sixasm -MD msg.a"), std::string::npos)
      << r.files["build2.log"];
  EXPECT_NE(r.files["main1.r"], r.files["main.r"]);
  // The failed link leaves no GAME for a later make to take as finished.
  EXPECT_NE(r.files["build3.log"].find("Branch out of range"), std::string::npos)
      << r.files["build3.log"];
  EXPECT_EQ(r.files.count("GAME"), 0u);
}

}  // namespace
