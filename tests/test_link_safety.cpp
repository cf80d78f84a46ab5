// What sixlink does to the files around it: an output never replaces an input, a killed link
// never leaves a partial program under its final name, two links writing one name leave one
// complete program, names with blanks stay whole, and --help/--version answer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/link_cli.h"

namespace {

// lda #n / rts with a global code label "start".
std::string program(uint8_t n) {
  TestModule m;
  m.code = 3;
  m.items = {0x12, 0xA9, n, 0x60, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "start"}};
  return moduleFile(m);
}

// A module that needs "lib", and a library whose one member defines it.
std::string needsLib() {
  TestModule m;
  m.code = 2;
  m.items = {0x70, 0x00, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0, "lib"}};
  return moduleFile(m);
}
std::string libraryOfLib() {
  TestModule m;
  m.code = 1;
  m.items = {0x10, 0x60, objfmt::ITEM_END};
  m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "lib"}};
  return asString(objfmt::buildLibrary({{buildModule(m), {"lib"}}}));
}

TEST(LinkSafety, AnOutputThatIsAnInputIsRefused) {
  const struct {
    const char* what;
    std::string script;  // run by sh with the linker as $0
    std::map<std::string, std::string> files;
    std::string message;
  } cases[] = {
      {"module without an extension",
       "\"$0\" main",
       {{"main", program(1)}},
       "Output file main would overwrite the input main.\n"},
      {"-o naming the module",
       "\"$0\" -o a.r a.r",
       {{"a.r", program(1)}},
       "Output file a.r would overwrite the input a.r.\n"},
      {"-o naming the library",
       "\"$0\" -o m.lib n.r -lm",
       {{"n.r", needsLib()}, {"m.lib", libraryOfLib()}},
       "Output file m.lib would overwrite the input m.lib.\n"},
      {"-o naming the command file",
       "\"$0\" -f cmd",
       {{"cmd", "-o cmd a.r"}, {"a.r", program(1)}},
       "Output file cmd would overwrite the input cmd.\n"},
      {"the .sym file is a module",
       "\"$0\" -t -o prog prog.sym",
       {{"prog.sym", program(1)}},
       "Output file prog.sym would overwrite the input prog.sym.\n"},
      {"the .rsm written over the .rsm read",
       "\"$0\" -r ovl.r ovl.rsm",
       {{"ovl.r", program(1)}, {"ovl.rsm", std::string()}},  // filled in below
       "Output file ovl.rsm would overwrite the input ovl.rsm.\n"},
      {"another spelling",
       "\"$0\" -o ./a.r sub/../a.r",
       {{"a.r", program(1)}, {"sub/", ""}},
       "Output file ./a.r would overwrite the input sub/../a.r.\n"},
      {"a hard link",
       "ln a.r other && \"$0\" -o other a.r",
       {{"a.r", program(1)}},
       "Output file other would overwrite the input a.r.\n"},
      {"a symbolic link",
       "ln -s a.r other && \"$0\" -o other a.r",
       {{"a.r", program(1)}},
       "Output file other would overwrite the input a.r.\n"},
      {"an input found ignoring case",
       "\"$0\" -o a.r A.R",
       {{"a.r", program(1)}},
       "Output file a.r would overwrite the input A.R.\n"},
  };
  // A root symbol module to read: linked here from a module with one global.
  CliOptions root;
  root.files = {{"root.r", program(1)}};
  const CliResult rootLink = runProgram("sixlink", {"-r", "root.r"}, root);
  ASSERT_EQ(rootLink.status, 0) << rootLink.out;
  const std::string sixlink = std::string(SIXKIT_BIN_DIR) + "/sixlink";
  for (auto c : cases) {
    if (c.files.count("ovl.rsm")) c.files["ovl.rsm"] = rootLink.files.at("root.rsm");
    CliOptions o;
    o.files = c.files;
    const CliResult r = runTool("sh", {"-c", c.script, sixlink}, o);
    EXPECT_EQ(r.status, 10) << c.what << "\n" << r.out;
    EXPECT_EQ(r.out, BANNER + c.message) << c.what;
    // Every input as it was, and nothing new beside them.
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : c.files)
      if (name.back() != '/') expected[name] = bytes;
    if (c.script.find("ln a.r other") != std::string::npos) expected["other"] = c.files.at("a.r");
    EXPECT_EQ(r.files, expected) << c.what;
  }
}

// Inputs are opened as named, without a look first: a FIFO or a directory must still be refused
// at once, not waited on or read.
TEST(LinkSafety, SpecialFilesAreRefusedAtOnce) {
  if (!toolAvailable("mkfifo")) GTEST_SKIP() << "mkfifo is not installed";
  const std::string sixlink = std::string(SIXKIT_BIN_DIR) + "/sixlink";
  CliOptions o;
  o.files = {{"dir.r/", ""}};
  o.timeoutSeconds = 20;
  const CliResult fifo = runTool("sh", {"-c", "mkfifo p.r && \"$0\" p.r", sixlink}, o);
  EXPECT_EQ(fifo.status, 10);
  EXPECT_EQ(fifo.out, BANNER + "file: p.r Can't open.\n");
  const CliResult dir = runProgram("sixlink", {"dir.r"}, o);
  EXPECT_EQ(dir.status, 10);
  EXPECT_EQ(dir.out, BANNER + "file: dir.r Can't open.\n");
}

// A name that only a case-blind search would match is another file: creating it touches no input.
TEST(LinkSafety, AnotherCaseIsAnotherFile) {
  CliOptions o;
  o.files = {{"hello.r", program(1)}};
  const CliResult r = runProgram("sixlink", {"-o", "HELLO.R", "hello.r"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.files.at("hello.r"), program(1));
  EXPECT_EQ(r.files.count("HELLO.R"), 1u);
}

// Names are taken as the shell gave them: blanks are part of the name.
TEST(LinkSafety, NamesWithBlanks) {
  CliOptions o;
  o.files = {{"my prog.r", needsLib()}, {"my libs/m.lib", libraryOfLib()}};
  o.env = {{"ORVLIB65", "my libs/"}};
  const CliResult r = runProgram("sixlink", {"-t", "my prog.r", "-lm"}, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, BANNER + "Base: 0800   Code: 0003  Data: 0000  Udata: 0000  Total: 000006\n");
  // the jump, .word lib (0x805) at 0x803, then lib's rts
  EXPECT_EQ(r.files.at("my prog"), std::string("\x00\x08\x06\x00\x4C\x03\x08\x05\x08\x60", 10));
  EXPECT_EQ(r.files.count("my prog.sym"), 1u);
  const CliResult named = runProgram("sixlink", {"-o", "out put", "my prog.r", "my libs/m.lib"}, o);
  EXPECT_EQ(named.status, 0) << named.out;
  EXPECT_EQ(named.files.count("out put"), 1u);
}

TEST(LinkSafety, HelpAndVersion) {
  const CliResult help = runProgram("sixlink", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("sixlink - link 6502 object modules", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("\nusage: SIXLINK [options] FILE"), std::string::npos) << help.out;
  EXPECT_TRUE(help.files.empty());
  const CliResult version = runProgram("sixlink", {"-t", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("sixlink (sixkit) ", 0), 0u) << version.out;
  EXPECT_EQ(version.out.find("Orvek"), std::string::npos);  // no link was started
}

// Many modules in one object file, each a routine that calls the next and also writes one byte
// into each of 40 pages of the image: with 30 page buffers, nearly every byte sends a page back
// to the file and fetches another, so pass two writes the output for most of a long link. The
// names share their first 8 characters.
std::string longLink() {
  std::string file;
  const int count = 3000;
  for (int i = 0; i < count; ++i) {
    TestModule m;
    m.code = i == 0 ? 40 * 1024 : 4;
    m.named = {{objfmt::SYM_CODE, objfmt::SYMF_GLOBAL, 0, "routine_" + std::to_string(i)},
               {objfmt::SYM_UNDEFINED, objfmt::SYMF_GLOBAL, 0,
                "routine_" + std::to_string((i + 1) % count)}};
    // a scratch counter in this module's segment, moved to 0x803, then a byte every 1024
    m.items = {objfmt::ITEM_SEGMENT, 0x00, 0x82, 0x80};
    for (int page = 0; page < 40; ++page)
      m.items.insert(m.items.end(), {0x10, static_cast<uint8_t>(i + page), 0x8E, 0x3F});
    // back to the code: jsr next / rts
    m.items.insert(m.items.end(),
                   {objfmt::ITEM_CODE, 0x10, 0x20, 0x71, 0x00, 0x10, 0x60, objfmt::ITEM_END});
    file += moduleFile(m);
  }
  return file;
}

// kill -9 at moments spread over the whole run: the program under its final name is always a
// complete link; what a killed run leaves besides is only a hidden temporary file (".PROG.*").
TEST(LinkSafety, KilledLinkLeavesNoPartialProgram) {
  if (!toolAvailable("sleep") || !toolAvailable("cmp")) GTEST_SKIP() << "coreutils missing";
  CliOptions o;
  o.files = {{"big.r", longLink()}};
  o.timeoutSeconds = 240;
  // The delays, in milliseconds, are those of a seeded sequence between 0 and the time a link
  // takes here; each run starts after an earlier complete PROG exists, which it must not destroy.
  const char* script = R"sh(
prog=$0
"$prog" -o good big.r > /dev/null || exit 1
start=$(date +%s%N); "$prog" -o PROG big.r > /dev/null; end=$(date +%s%N)
span=$(( (end - start) / 1000000 + 2 ))
seed=12345 trials=0 midway=0
while [ $trials -lt 25 ]; do
  seed=$(( (seed * 1103515245 + 12345) % 2147483648 ))
  ms=$(( seed % span ))
  "$prog" -o PROG big.r > /dev/null & pid=$!
  sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
  kill -9 $pid 2> /dev/null
  wait $pid 2> /dev/null
  # PROG may be missing for a moment while a finished link takes the name over from the earlier
  # one; when it is there, it is complete.
  if [ -e PROG ]; then cmp -s PROG good || { echo "PROG is not the complete link after $ms ms"; exit 1; }; fi
  for f in $(ls -A); do
    case "$f" in
      big.r|good|PROG) ;;
      .PROG.*) midway=$((midway + 1)); rm -f "$f" ;;
      *) echo "unexpected file $f"; exit 1 ;;
    esac
  done
  rm -f PROG; "$prog" -o PROG big.r > /dev/null
  trials=$((trials + 1))
done
echo "$midway of $trials killed while writing"
)sh";
  const CliResult r = runTool("sh", {"-c", script, std::string(SIXKIT_BIN_DIR) + "/sixlink"}, o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::printf("%s", r.out.c_str());
  // Some kills must have come while the output was being written, or the test shows nothing.
  EXPECT_NE(r.out.find(" of 25 killed while writing\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.rfind("0 of 25", 0), 0u) << r.out;
}

// Two links with different inputs write PROG at the same time: PROG is one of the two programs.
TEST(LinkSafety, ConcurrentLinksLeaveOneCompleteProgram) {
  CliOptions o;
  std::string a = longLink(), b = a;
  // The last routine writes another first byte: each module's items are the same length.
  b[a.size() / 3000 * 2999 + objfmt::MODULE_HEADER_SIZE + 5] ^= 0x55;
  o.files = {{"a.r", a}, {"b.r", b}};
  o.timeoutSeconds = 240;
  const char* script = R"sh(
prog=$0
"$prog" -o goodA a.r > /dev/null && "$prog" -o goodB b.r > /dev/null || exit 1
cmp -s goodA goodB && { echo "the two programs are the same"; exit 1; }
i=0
while [ $i -lt 10 ]; do
  "$prog" -o PROG a.r > /dev/null & p1=$!
  "$prog" -o PROG b.r > /dev/null & p2=$!
  wait $p1 $p2
  cmp -s PROG goodA || cmp -s PROG goodB || { echo "PROG is a blend"; exit 1; }
  i=$((i + 1))
done
echo done
)sh";
  const CliResult r = runTool("sh", {"-c", script, std::string(SIXKIT_BIN_DIR) + "/sixlink"}, o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "done\n");
}

}  // namespace
