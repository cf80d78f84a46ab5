// Assembler cases kept as data: every file of tests/asm/ok and tests/asm/err is one run of
// sixasm or sixpca, with its source, arguments and the module or messages it must give.
//
// A case file is a list of entries, each starting with a line "@@ KEY" or "@@ KEY VALUE":
//   @@ program sixasm|sixpca   the assembler (required)
//   @@ args A B ...            arguments before the source name
//   @@ command A B ...         the whole command line instead (no source name added)
//   @@ source                  the lines up to the next "@@" are the source (P.a or P.asm)
//   @@ file NAME               the lines up to the next "@@" are another file of the run
//   @@ output NAME             the lines up to the next "@@" are the file NAME the run leaves
//                              (its CR LF line ends read as LF)
//   @@ items HEX ...           the module's loader items, up to and with the end item
//   @@ tables HEX ...          the module's two symbol tables
//   @@ out                     the lines up to the next "@@" are standard output after the banner
//   @@ err                     the lines up to the next "@@" are the error stream
//   @@ reports TEXT            standard output holds the line TEXT
//   @@ warns TEXT              the error stream holds the line TEXT; without any warns (or err)
//                              entry a case must give no warning at all
//   @@ absent NAME             no file NAME is left
//   @@ kept NAME               the file NAME is left as it was given
// Lines starting with "#" before the first entry are comments. Cases under ok/ must exit with 0
// and leave the module P.r; cases under err/ must exit with 1 and leave no module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/asm_test_util.h"

namespace {

struct AsmCase {
  std::string path;
  bool ok = true;
  std::string program;
  std::vector<std::string> args;
  bool command = false;
  std::vector<std::string> absent, kept, reports, warns;
  std::map<std::string, std::string> entries;  // items, tables, out, err (when given)
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> outputs;
  std::string source;
};

std::string parseHex(const std::string& text) {
  std::stringstream in(text);
  std::string byte, out;
  while (in >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

AsmCase readCase(const std::filesystem::path& path) {
  AsmCase c;
  c.path = path.string();
  c.ok = path.parent_path().filename() == "ok";
  std::ifstream in(path, std::ios::binary);
  std::string line, key, value, block;
  bool inBlock = false;
  auto finish = [&] {
    if (!inBlock) return;
    if (key == "source")
      c.source = block;
    else if (key == "file")
      c.files[value] = block;
    else if (key == "output")
      c.outputs[value] = block;
    else
      c.entries[key] = block;
    inBlock = false;
  };
  while (std::getline(in, line)) {
    if (line.rfind("@@ ", 0) == 0) {
      finish();
      std::string rest = line.substr(3);
      size_t space = rest.find(' ');
      key = rest.substr(0, space);
      value = space == std::string::npos ? "" : rest.substr(space + 1);
      block.clear();
      if (key == "program") {
        c.program = value;
      } else if (key == "args" || key == "command") {
        c.command = key == "command";
        std::stringstream words(value);
        std::string w;
        while (words >> w) c.args.push_back(w);
      } else if (key == "absent") {
        c.absent.push_back(value);
      } else if (key == "kept") {
        c.kept.push_back(value);
      } else if (key == "reports") {
        c.reports.push_back(value + "\n");
      } else if (key == "warns") {
        c.warns.push_back(value + "\n");
      } else if (key == "items" || key == "tables") {
        c.entries[key] = parseHex(value);
      } else {
        inBlock = true;
      }
      continue;
    }
    if (inBlock) block += line + "\n";
  }
  finish();
  return c;
}

std::vector<std::filesystem::path> caseFiles() {
  std::vector<std::filesystem::path> paths;
  for (const char* dir : {"ok", "err"}) {
    std::filesystem::path root = std::filesystem::path(SIXKIT_SOURCE_DIR) / "tests" / "asm" / dir;
    for (const auto& entry : std::filesystem::directory_iterator(root))
      if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class AsmCases : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(AsmCases, Run) {
  AsmCase c = readCase(GetParam());
  ASSERT_TRUE(c.program == "sixasm" || c.program == "sixpca") << c.path << ": no program";
  std::string name = c.program == "sixasm" ? "P.a" : "P.asm";
  CliOptions o;
  o.files = c.files;
  o.files[name] = c.source;
  std::vector<std::string> args = c.args;
  if (!c.command) args.push_back(name);
  CliResult r = runProgram(c.program, args, o);
  EXPECT_EQ(r.status, c.ok ? 0 : 1) << r.out << r.err;
  if (!c.command) {
    EXPECT_EQ(r.files.count("P.r"), c.ok ? 1u : 0u);
  }
  for (const std::string& f : c.absent) EXPECT_EQ(r.files.count(f), 0u) << f;
  for (const std::string& f : c.kept) EXPECT_EQ(r.files[f], o.files[f]) << f;
  for (const std::string& line : c.reports)
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  if (c.entries.count("items")) {
    EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(c.entries["items"]));
  }
  if (c.entries.count("tables")) {
    EXPECT_EQ(hex(moduleTables(r.files["P.r"])), hex(c.entries["tables"]));
  }
  if (c.entries.count("out")) {
    size_t banner = r.out.find('\n');
    EXPECT_EQ(banner == std::string::npos ? r.out : r.out.substr(banner + 1), c.entries["out"]);
  }
  if (c.entries.count("err")) {
    EXPECT_EQ(r.err, c.entries["err"]);
  }
  for (const auto& [name, expected] : c.outputs) {
    ASSERT_EQ(r.files.count(name), 1u) << name;
    std::string text = r.files[name];
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
      text.erase(at, 1);
    EXPECT_EQ(text, expected) << name;
  }
  for (const std::string& line : c.warns)
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  if (c.warns.empty() && !c.entries.count("err")) {
    EXPECT_EQ(r.err.find("***WARNING"), std::string::npos) << r.err;
  }
}

std::string caseName(const testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name =
      info.param.parent_path().filename().string() + "_" + info.param.stem().string();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, AsmCases, testing::ValuesIn(caseFiles()), caseName);

}  // namespace
