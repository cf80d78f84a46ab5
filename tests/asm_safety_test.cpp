// What both assemblers do to the user's files: an output that is the source is refused before
// anything is written, binary files named as the source are refused, special files are named
// as such, a segment past 64 KiB is no module; and what a user at a shell meets: names with
// blanks, --help and --version, the note when the source is typed at a terminal.
#include <gtest/gtest.h>

#include "tests/asm_test_util.h"

namespace {

const std::string BIN = SIXKIT_BIN_DIR;

struct Assembler {
  const char* program;
  const char* ext;      // the source extension
  const char* listExt;  // the listing extension
  std::string source;   // a one-line source
};
const Assembler ASSEMBLERS[] = {{"sixasm", ".a", ".lst", "\trts\n"},
                                {"sixpca", ".asm", ".l", "\trtn\n"}};

// Runs a shell command line in a fresh directory holding FILES, with the programs on PATH.
CliResult shell(const std::string& command, std::map<std::string, std::string> files) {
  CliOptions o;
  o.files = std::move(files);
  o.env.push_back({"PATH", BIN + ":/usr/bin:/bin"});
  return runTool("sh", {"-c", command}, o);
}

TEST(AsmSafety, AnOutputThatIsTheSourceIsRefused) {
  for (const Assembler& a : ASSEMBLERS) {
    std::string p = a.program;
    std::string src = std::string("h") + a.ext;
    struct Case {
      std::string command;
      std::string source;  // the file that must stay as it was
      std::string output;  // the name the message gives
    } cases[] = {
        {p + " foo.r", "foo.r", "foo.r"},                        // the default object
        {p + " -O " + src + " " + src, src, src},                // -O before the source
        {p + " " + src + " -O " + src, src, src},                // -O after it
        {"ln " + src + " g.r && " + p + " -O g.r " + src, src, "g.r"},  // a hard link
        {p + " -O " + src + " < " + src, src, src},              // standard input
    };
    for (const Case& c : cases) {
      CliResult r = shell(c.command, {{c.source, a.source}, {src, a.source}});
      EXPECT_EQ(r.status, 1) << c.command;
      EXPECT_EQ(r.err, "FATAL ERROR: Output file " + c.output +
                           " is the source file; nothing written.\n") << c.command;
      EXPECT_EQ(r.files[c.source], a.source) << c.command;
    }
    // The listing named like the source.
    std::string listed = std::string("foo") + a.listExt;
    CliResult r = shell(p + " -L " + listed, {{listed, a.source}});
    EXPECT_EQ(r.status, 1) << p;
    EXPECT_EQ(r.err, "FATAL ERROR: Output file " + listed + " is the source file; nothing written.\n");
    EXPECT_EQ(r.files[listed], a.source);
    EXPECT_EQ(r.files.count("foo.r"), 0u);  // the object the run created is gone
    // The default object name of standard input is the file read as standard input.
    std::string base = std::string(p) + ".r";
    r = shell(p + " < " + base, {{base, a.source}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.files[base], a.source);
    // A typo that reads the source as the -O name stops without touching it.
    r = shell(p + " -Oo.r " + src, {{src, a.source}});
    EXPECT_EQ(r.err, "FATAL ERROR: More than one output file.\n");
    EXPECT_EQ(r.files[src], a.source);
  }
}

TEST(AsmSafety, BinaryFilesAreNoSource) {
  // A linked program as the 6502 linker writes it: load address, size, jump, code.
  const std::string program("\x00\x08\x08\x00\x4C\x03\x08\xA9\x01\x60\x00\x00", 12);
  for (const Assembler& a : ASSEMBLERS) {
    std::string p = a.program, text = std::string("HELLO") + a.ext;
    CliResult r = shell(p + " -L HELLO", {{"HELLO", program}, {text, a.source}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "FATAL ERROR: HELLO holds binary data, not source text; the source is " +
                         text + ".\n");
    EXPECT_EQ(r.files.count("HELLO.r"), 0u);
    EXPECT_EQ(r.files.count(std::string("HELLO") + a.listExt), 0u);
    EXPECT_EQ(r.files["HELLO"], program);
    // No hint without the text beside it; standard input and inserted files likewise.
    r = shell(p + " PROG", {{"PROG", program}});
    EXPECT_EQ(r.err, "FATAL ERROR: PROG holds binary data, not source text.\n");
    r = shell(p + " < PROG", {{"PROG", program}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "FATAL ERROR: The standard input holds binary data, not source text.\n");
    std::string insert = p == "sixasm" ? "\tinstxt\t\"PROG\"\n" : "\tinclude\t\"PROG\"\n";
    r = shell(p + " m" + a.ext, {{"PROG", program}, {std::string("m") + a.ext, insert}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "FATAL ERROR: PROG holds binary data, not source text.\n");
    EXPECT_EQ(r.files.count("m.r"), 0u);
  }
}

TEST(AsmSafety, SpecialFilesAndOversizedSegments) {
  for (const Assembler& a : ASSEMBLERS) {
    std::string p = a.program;
    CliResult r = shell("mkfifo f && " + p + " f", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "FATAL ERROR: Can't open input file f: not a regular file.\n");
    // Reserving past 64 KiB would wrap the segment's size: no module.
    std::string reserve = p == "sixasm" ? "rmb" : "ds", byte = p == "sixasm" ? "fcb" : "db",
                word = p == "sixasm" ? "fdb" : "dw";
    for (const std::string& source :
         {"\t" + reserve + "\t40000\n\t" + reserve + "\t30000\n",
          "\tdseg\n\t" + reserve + "\t65535\n\t" + byte + "\t1\n",
          "\t" + reserve + "\t65534\n\t" + word + "\tlabel\nlabel\n"}) {
      r = shell(p + " m" + a.ext, {{std::string("m") + a.ext, source}});
      EXPECT_EQ(r.status, 1) << source;
      EXPECT_NE(r.out.find("Object module too large.\n1 errors, maxpc="), std::string::npos)
          << source << r.out;
      EXPECT_EQ(r.files.count("m.r"), 0u);
    }
    // 65535 bytes still fit.
    r = shell(p + " m" + a.ext, {{std::string("m") + a.ext, "\t" + reserve + "\t65535\n"}});
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

TEST(AsmShell, NamesWithBlanksHelpAndVersion) {
  for (const Assembler& a : ASSEMBLERS) {
    std::string p = a.program, name = std::string("my prog") + a.ext;
    CliOptions o;
    o.files[name] = a.source;
    CliResult r = runProgram(p, {name}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.files.count("my prog.r"), 1u);
    r = runProgram(p, {"-L", "my prog"}, o);  // the extension is still tried
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.files.count(std::string("my prog") + a.listExt), 1u);

    r = runProgram(p, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(p + " - ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("usage: " + p), std::string::npos);
    r = runProgram(p, {"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(p + " (sixkit) ", 0), 0u) << r.out;
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(AsmShell, SourceTypedAtATerminal) {
  // Standard input on a pseudo-terminal: a one-line note on the error stream, and the text
  // typed up to Ctrl-D is assembled. From a pipe there is no note.
  const char* script =
      "import os, pty, subprocess, sys\n"
      "m, s = pty.openpty()\n"
      "p = subprocess.Popen([sys.argv[1]], stdin=s, stdout=subprocess.DEVNULL,"
      " stderr=subprocess.PIPE)\n"
      "os.close(s)\n"
      "os.write(m, sys.argv[2].encode() + b'\\x04')\n"
      "err = p.communicate(timeout=20)[1]\n"
      "sys.stdout.write(err.decode())\n"
      "sys.exit(p.returncode)\n";
  if (!toolAvailable("python3")) GTEST_SKIP() << "no python3 to open the pseudo-terminal";
  for (const Assembler& a : ASSEMBLERS) {
    std::string p = a.program;
    CliResult r = runTool("python3", {"-c", script, BIN + "/" + p, a.source});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, p + ": reading the source from the terminal; end it with Ctrl-D (--help for "
                         "the usage).\n");
    EXPECT_EQ(r.files.count(p + ".r"), 1u);
    CliOptions o;
    o.stdinData = a.source;
    r = runProgram(p, {}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace

TEST(AsmShell, DevStdinIsTheStandardInput) {
  // /dev/stdin names the standard input itself: the module is the one a run with no source name
  // writes, under the assembler's name, never "/dev/stdin.r".
  for (const Assembler& a : ASSEMBLERS) {
    CliOptions o;
    o.stdinData = a.source;
    const CliResult plain = runProgram(a.program, {}, o);
    const CliResult named = runProgram(a.program, {"/dev/stdin"}, o);
    EXPECT_EQ(named.status, plain.status) << a.program << named.err;
    const std::string module = std::string(a.program) + ".r";
    ASSERT_EQ(named.files.count(module), 1u) << a.program;
    EXPECT_TRUE(named.files == plain.files) << a.program;
  }
}
