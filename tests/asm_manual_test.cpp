// The LANGUAGE sections of the sixasm and sixpca manual pages: every example is assembled, and
// the bytes its listing shows must be those the page gives beside it ("xx" for a byte the linker
// fills in), with the warnings or the error the page names.
//
// In the page, an example is a comment line and the .EX/.EE block after it:
//   .\" example bytes: B B ... [warns: MESSAGE]   the block is a source giving these bytes
//   .\" example fails: MESSAGE                    the block is a source that fails so
//   .\" example file: NAME                        the block is a file the next example uses
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/asm_test_util.h"

namespace {

struct ManExample {
  std::string kind, expected, warns, source;
  std::map<std::string, std::string> files;
  int line = 0;
};

// The text of an .EX block as the page shows it.
std::string unescape(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out.push_back(line[i]);
      continue;
    }
    char c = line[++i];
    if (c == 'e')
      out.push_back('\\');
    else if (c == '-')
      out.push_back('-');
    else if (c == '&') {
    } else if (c == '(' && line.compare(i + 1, 2, "dq") == 0) {
      out.push_back('"');
      i += 2;
    } else if (c == '(' && line.compare(i + 1, 2, "aq") == 0) {
      out.push_back('\'');
      i += 2;
    } else {
      out.push_back('\\');
      out.push_back(c);
    }
  }
  return out;
}

std::vector<ManExample> readExamples(const std::string& page) {
  std::ifstream in(std::string(SIXKIT_SOURCE_DIR) + "/man/" + page);
  std::vector<ManExample> examples;
  std::map<std::string, std::string> files;
  std::string line, fileName;
  ManExample current;
  bool pending = false, inBlock = false;
  int number = 0;
  const std::string marker = ".\\\" example ";
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind(marker, 0) == 0) {
      std::string rest = line.substr(marker.size());
      size_t colon = rest.find(": ");
      current = ManExample{};
      current.kind = rest.substr(0, colon);
      current.expected = colon == std::string::npos ? "" : rest.substr(colon + 2);
      size_t warns = current.expected.find(" warns: ");
      if (warns != std::string::npos) {
        current.warns = current.expected.substr(warns + 8);
        current.expected.resize(warns);
      }
      current.line = number;
      pending = true;
      continue;
    }
    if (pending && line == ".EX") {
      inBlock = true;
      continue;
    }
    if (inBlock && line == ".EE") {
      inBlock = pending = false;
      if (current.kind == "file") {
        files[current.expected] = current.source;
      } else {
        current.files = files;
        files.clear();
        examples.push_back(current);
      }
      continue;
    }
    if (inBlock) current.source += unescape(line) + "\n";
  }
  return examples;
}

// Every byte field of a listing, in order.
std::string listedBytes(const std::string& listing) {
  std::istringstream in(listing);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    size_t at = l.find(":  ");
    if (at == std::string::npos || at < 5) continue;
    bool continuation = l.compare(0, 7, "       ") == 0;
    std::string fields = l.substr(at + 3, continuation ? std::string::npos : 18);
    std::istringstream words(fields);
    for (std::string w; words >> w;) out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

void runExamples(const std::string& page, const std::string& program, const std::string& source,
                 const std::string& listing) {
  std::vector<ManExample> examples = readExamples(page);
  ASSERT_FALSE(examples.empty()) << "no examples found in " << page;
  for (const ManExample& e : examples) {
    SCOPED_TRACE(page + " line " + std::to_string(e.line));
    CliOptions o;
    o.files = e.files;
    o.files[source] = e.source;
    CliResult r = runProgram(program, {"-L", source}, o);
    if (e.kind == "fails") {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("***ERROR - " + e.expected + "\n"), std::string::npos) << r.out;
      continue;
    }
    ASSERT_EQ(e.kind, "bytes");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(listedBytes(r.files[listing]), e.expected) << r.files[listing];
    if (e.warns.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find("***WARNING - " + e.warns + "\n"), std::string::npos) << r.err;
  }
}

TEST(AsmManual, EverySixasmExampleGivesTheBytesShown) {
  runExamples("sixasm.1", "sixasm", "P.a", "P.lst");
}

TEST(AsmManual, EverySixpcaExampleGivesTheBytesShown) {
  runExamples("sixpca.1", "sixpca", "P.asm", "P.l");
}

}  // namespace
