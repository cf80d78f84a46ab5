// The shared assembler front end driven by a tiny machine of the test's own: two passes, the
// output switch between them, labels defined again in the second pass, and a second pass that
// cannot rewind its source.
#include "asmcore/asmcore.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/cli.h"

// The tiny machine's run state.
struct asmcore::MachineState {
  bool twoPasses = false;
  std::vector<std::string> labels;  // "pass:name=value" at each label definition
};

namespace {

using namespace asmcore;

constexpr int CLASS_BYTE = CLASS_MACHINE;     // byte expr: one byte
constexpr int CLASS_FWD = CLASS_MACHINE + 1;  // fwd name: the name's value now, as a word

int tinyLookup(const char* name, int, const void** row) {
  *row = nullptr;
  if (std::strcmp(name, "byte") == 0) return CLASS_BYTE;
  if (std::strcmp(name, "fwd") == 0) return CLASS_FWD;
  if (std::strcmp(name, "equ") == 0) return CLASS_EQU;
  if (std::strcmp(name, "end") == 0) return CLASS_END;
  return CLASS_NONE;
}

bool tinyInstruction(AsmState& as, int cls, const void*) {
  if (cls == CLASS_BYTE) {
    if (parseExpression(as) != TOK_EOL) return false;
    emitValueByte(as, false);
    return true;
  }
  // The value the symbol has at this moment: 0 for one not defined yet, the first pass's value
  // in the second pass.
  if (nextToken(as) != TOK_SYMBOL) return false;
  uint16_t v = as.token.symbol->value;
  emitByte(as, static_cast<uint8_t>(v));
  emitByte(as, static_cast<uint8_t>(v >> 8));
  return endsStatement(nextToken(as));
}

OptionUse tinyOption(AsmState& as, char letter) {
  if (letter == 'T') {
    as.state->twoPasses = true;
    as.writeOutput = false;  // the first pass writes nothing
    return OptionUse::Taken;
  }
  if (letter == 'K') {
    as.options.keepStandardInput = true;
    return OptionUse::Taken;
  }
  return OptionUse::Unknown;
}

void tinyLabel(AsmState& as, AsmSymbol* s) {
  as.state->labels.push_back(std::to_string(as.pass) + ":" + s->name + "=" +
                             std::to_string(s->value));
}

bool tinyBetweenPasses(AsmState& as) {
  if (!as.state->twoPasses || as.pass == 2) return false;
  as.writeOutput = true;
  return true;
}

void tinyRewindFailed(AsmState& as) { asmPrint(as, "Tiny cannot read standard input twice.\n"); }

const AsmMachine tinyMachine = {
    .banner = "Tiny",
    .stdinBase = "tiny",
    .sourceExt = ".t",
    .listExt = ".l",
    .directives = {},
    .option = tinyOption,
    .lookupOpcode = tinyLookup,
    .assembleInstruction = tinyInstruction,
    .onLabel = tinyLabel,
    .betweenPasses = tinyBetweenPasses,
    .rewindFailed = tinyRewindFailed,
};

struct TinyRun {
  int status = -1;
  std::string module;
  std::string reports;
  std::vector<std::string> labels;
};

// Assembles SOURCE in memory into a temporary object file.
TinyRun assembleTiny(const std::string& source, bool twoPasses) {
  TinyRun run;
  MachineState state;
  AsmState as(tinyMachine);
  as.state = &state;
  char* text = nullptr;
  size_t textSize = 0;
  as.reports.console = open_memstream(&text, &textSize);
  as.object.file.reset(std::tmpfile());
  if (twoPasses) (void)tinyOption(as, 'T');
  putHeaderPlace(as);
  std::string copy = source;
  as.sources.push(OwnedFile(fmemopen(copy.data(), copy.size(), "rb")), "t.t");
  run.status = assembleSource(as);
  as.sources.files.clear();
  std::fclose(as.reports.console);
  run.reports.assign(text, textSize);
  std::free(text);
  FILE* object = as.object.file.get();
  std::rewind(object);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, object)) > 0) run.module.append(buf, n);
  run.labels = state.labels;
  return run;
}

std::string items(const std::string& module) {
  return module.size() > 32 ? module.substr(30, 6) : "<short>";
}

const char* FORWARD = "start\tbyte\t1\n\tfwd\tlater\nlater\tbyte\t2\n";

TEST(AsmCore, OnePassSeesNoForwardValue) {
  TinyRun r = assembleTiny(FORWARD, false);
  EXPECT_EQ(r.status, 0) << r.reports;
  EXPECT_EQ(items(r.module), std::string("\x13\x01\x00\x00\x02\x00", 6));
  EXPECT_EQ(r.labels, (std::vector<std::string>{"1:start=0", "1:later=3"}));
}

TEST(AsmCore, SecondPassDefinesLabelsAgainAndAloneWritesTheModule) {
  TinyRun r = assembleTiny(FORWARD, true);
  EXPECT_EQ(r.status, 0) << r.reports;
  EXPECT_EQ(r.reports, "");  // no "Multiply defined symbol." in the second pass
  // Only the second pass's bytes, holding the forward value, follow the header.
  EXPECT_EQ(items(r.module), std::string("\x13\x01\x03\x00\x02\x00", 6));
  EXPECT_EQ(r.module.size(), 256u);
  EXPECT_EQ(r.module.substr(0, 2), "\x66\x54");  // the magic word: a good module
  EXPECT_EQ(r.labels,
            (std::vector<std::string>{"1:start=0", "1:later=3", "2:start=0", "2:later=3"}));
}

TEST(AsmCore, FirstPassErrorEndsTheRunWithoutSecondPass) {
  TinyRun r = assembleTiny("a\tbyte\t1\na\tbyte\t2\n", true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.reports.find("2: ***ERROR - Multiply defined symbol.\n"), std::string::npos);
  EXPECT_EQ(r.module, std::string(30, '\0'));  // the placeholder and nothing more
  EXPECT_EQ(r.labels, (std::vector<std::string>{"1:a=0"}));
}

// Runs the tiny assembler as a program would, in a child process with SOURCE on its standard
// input (a pipe) in a fresh directory; returns the exit status, what it printed and its files.
CliResult runTinyOnPipe(const std::vector<std::string>& args, const std::string& source) {
  CliResult result;
  char dir[] = "/tmp/sixkit-asmcore-XXXXXX";
  if (!mkdtemp(dir)) return result;
  int in[2];
  if (pipe(in) != 0) return result;
  std::string outPath = std::string(dir) + "/out.txt";
  pid_t pid = fork();
  if (pid == 0) {
    close(in[1]);
    dup2(in[0], 0);
    close(in[0]);
    if (chdir(dir) != 0) _exit(99);
    if (!std::freopen("out.txt", "w", stdout)) _exit(98);
    MachineState state;
    _exit(runAssembler(tinyMachine, args, &state));
  }
  close(in[0]);
  ssize_t written = write(in[1], source.data(), source.size());
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = written == static_cast<ssize_t>(source.size()) && WIFEXITED(status)
                      ? WEXITSTATUS(status)
                      : -1;
  result.out = readFileBytes(outPath);
  for (const char* name : {"tiny.r", ".tiny.r"}) {
    std::string bytes = readFileBytes(std::string(dir) + "/" + name);
    if (!bytes.empty()) result.files[name] = bytes;
  }
  std::string cmd = std::string("rm -rf ") + dir;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  return result;
}

TEST(AsmCore, StandardInputThatCannotRewindFailsWithoutModule) {
  CliResult r = runTinyOnPipe({"-T"}, FORWARD);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Tiny\nTiny cannot read standard input twice.\n1 errors, maxpc=0004\n");
  EXPECT_TRUE(r.files.empty());
  // Without a second pass the same input makes its module.
  r = runTinyOnPipe({}, FORWARD);
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.files.count("tiny.r"), 1u);
  EXPECT_EQ(items(r.files["tiny.r"]), std::string("\x13\x01\x00\x00\x02\x00", 6));
}

TEST(AsmCore, KeptStandardInputIsReadTwice) {
  CliResult r = runTinyOnPipe({"-TK"}, FORWARD);
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(r.files.count("tiny.r"), 1u);
  EXPECT_EQ(items(r.files["tiny.r"]), std::string("\x13\x01\x03\x00\x02\x00", 6));
}

// Names of every length a name may have, and for each the names differing from it in one
// character at any place: every one is a symbol of its own, found again by the same name. Each
// name is looked up from storage of its exact size, so that the sanitizers catch reading past it.
TEST(AsmCore, SymbolsAreTheirWholeNames) {
  std::vector<std::string> names;
  for (int length = 1; length <= NAME_MAX_CHARS; ++length) {
    std::string base(static_cast<size_t>(length), 'n');
    names.push_back(base);
    for (int at = 0; at < length; ++at) {
      std::string other = base;
      other[static_cast<size_t>(at)] = 'x';
      names.push_back(other);
    }
  }
  SymbolTable table;
  auto lookUp = [&table](const std::string& name) {
    std::vector<char> exact(name.begin(), name.end());
    return table.lookup(exact.data(), static_cast<int>(exact.size()));
  };
  std::vector<AsmSymbol*> symbols;
  for (const std::string& name : names) {
    AsmSymbol* s = lookUp(name);
    EXPECT_EQ(std::string(s->name), name);
    symbols.push_back(s);
  }
  EXPECT_EQ(table.count(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(lookUp(names[i]), symbols[i]) << names[i];
  EXPECT_EQ(table.count(), names.size());
}

}  // namespace
