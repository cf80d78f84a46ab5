// Nothing lost, across every program that writes files: on a full disk (a file-size limit, with
// SIGXFSZ ignored so that writes fail instead of killing the run) each output is either complete
// or the file that was there before, never a partial one, and no temporary file stays; two runs
// writing the same name at once leave one of their two complete outputs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/dhgr_fixtures.h"
#include "tests/interactive_fixtures.h"
#include "tests/lores_fixtures.h"
#include "tests/support/cli.h"

namespace {

using Files = std::map<std::string, std::string>;

std::string example(const char* name) {
  return readFileBytes(std::string(SIXKIT_SOURCE_DIR) + "/examples/" + name);
}

// One run of a program: its inputs, the keys on standard input and the files it writes.
struct Job {
  std::string program;
  std::vector<std::string> args;
  Files inputs;
  std::string keys;
  std::vector<std::string> outputs;
  bool set = false;  // the outputs are one set: all new or all as they were
};

CliOptions options(const Files& files, const std::string& keys) {
  CliOptions o;
  o.files = files;
  o.stdinData = keys;
  o.env = {{"SIXKIT_VIDEO", ""}, {"SIXKIT_SCREENSHOT", ""}, {"INCL65", ""}, {"ORVLIB65", ""}};
  return o;
}

// Runs the job with at most `limit` bytes per file written (none: -1) among `files`.
CliResult runJob(const Job& job, long limit, const Files& files) {
  std::vector<std::string> args;
  if (limit >= 0) args = {"--fsize=" + std::to_string(limit), "--"};
  args.push_back(std::string(SIXKIT_BIN_DIR) + "/" + job.program);
  args.insert(args.end(), job.args.begin(), job.args.end());
  if (limit < 0) return runProgram(job.program, job.args, options(files, job.keys));
  return runTool("prlimit", args, options(files, job.keys));
}

std::string source(const std::string& message) {
  std::string a = example("HELLO.a");
  size_t at = a.find("HELLO FROM SIXKIT!");
  return at == std::string::npos ? a : a.replace(at, 18, message);
}

// Built once: the linked programs the packagers take, made by the assembler and the linker.
struct Prepared {
  std::string module, program, titled;
};

const Prepared& prepared() {
  static const Prepared p = [] {
    Prepared made;
    CliResult as =
        runProgram("sixasm", {"HELLO.a"}, options({{"HELLO.a", example("HELLO.a")}}, ""));
    made.module = as.files["HELLO.r"];
    CliResult ln = runProgram("sixlink", {"HELLO.r"}, options({{"HELLO.r", made.module}}, ""));
    made.program = ln.files["HELLO"];
    CliResult t = runProgram("sixlink", {"-d", "4000", "-o", "HELLOT", "HELLO.r"},
                             options({{"HELLO.r", made.module}}, ""));
    made.titled = t.files["HELLOT"];
    return made;
  }();
  return p;
}

std::vector<Job> writingJobs() {
  const Prepared& p = prepared();
  std::string sound =
      "\x06\x01\x10\x26\x01\x10\x4A\x01\x10\x5D\x01\x10\x88\x01\x10\xB8\x01\x10"
      "\xEE\x01\x10\x0B\x02\x20";
  std::string minipic(576, '\0');
  for (size_t i = 0; i < minipic.size(); ++i) minipic[i] = static_cast<char>(i * 37);
  return {
      {"pc2lgr",
       {"TITLE.BMP"},
       {{"TITLE.BMP", example("TITLE.BMP")}},
       "",
       {"TITLE.DLO", "TITLE.DL1", "TITLE.DL2"},
       true},
      {"pc2lgr",
       {"TITLE.BMP", "OUT", "L", "T"},
       {{"TITLE.BMP", example("TITLE.BMP")}},
       "",
       {"OUT.STO", "OUT.SL2"},
       true},
      {"pc2dhgr",
       {"CASTLE.PCX"},
       {{"CASTLE.PCX", example("CASTLE.PCX")}},
       " S",
       {"CASTLE.2FC", "CASTLE.AUX", "CASTLE.BIN"},
       true},
      {"dhgr2pc",
       {"SHIP.2FC"},
       {{"SHIP.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(5))}},
       "",
       {"SHIP.BMP"}},
      {"dhgrgray",
       {"SHIP.2FC"},
       {{"SHIP.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(6))}},
       "",
       {"SHIP.BMP"}},
      {"dhgrgray",
       {"MONO.BMP"},
       {{"MONO.BMP", dhgrfix::monoBmp(dhgrfix::randomDots(7), true)}},
       "",
       {"MONO.2FC", "MONO.AUX", "MONO.BIN"},
       true},
      {"clip2pc", {"PIC.MIN"}, {{"PIC.MIN", minipic}}, "", {"PIC.BMP"}},
      {"sixasm",
       {"-L", "HELLO.a"},
       {{"HELLO.a", example("HELLO.a")}},
       "",
       {"HELLO.r", "HELLO.lst"}},
      {"sixlink", {"-t", "HELLO.r"}, {{"HELLO.r", p.module}}, "", {"HELLO", "HELLO.sym"}},
      {"mkdos33", {"HELLO"}, {{"HELLO", p.program}}, "", {"HELLO.PRG"}},
      {"mkdos33p",
       {"HELLOT", "SPLASH.BIN"},
       {{"HELLOT", p.titled}, {"SPLASH.BIN", example("SPLASH.BIN")}},
       "",
       {"HELLOT.PRG"}},
      {"snd2c", {"TUNE.SND"}, {{"TUNE.SND", sound}}, "", {"TUNE.TXT", "TUNE.BIN"}},
  };
}

// The limits to try for outputs of these sizes: none at all, a few bytes, each header, around
// the usual buffer sizes, around and at each output's size, and steps across the largest.
std::vector<long> limits(const std::vector<size_t>& sizes) {
  std::set<long> s = {0, 1, 2, 4, 14, 54, 118, 512, 1023, 1024, 4095, 4096, 4097, 8191, 8192};
  size_t largest = *std::max_element(sizes.begin(), sizes.end());
  for (size_t size : sizes)
    for (long d : {-1L, 0L})
      s.insert(static_cast<long>(size) + d), s.insert(static_cast<long>(size / 2));
  for (int step = 1; step < 12; ++step) s.insert(static_cast<long>(largest * step / 12));
  std::vector<long> v;
  for (long l : s)
    if (l >= 0 && l <= static_cast<long>(largest)) v.push_back(l);
  return v;
}

std::string describe(const Job& job) {
  std::string s = job.program;
  for (const std::string& a : job.args) s += " " + a;
  return s;
}

}  // namespace

TEST(NothingLost, AFullDiskLeavesEachOutputCompleteOrAsItWas) {
  ASSERT_TRUE(toolAvailable("prlimit")) << "prlimit (util-linux) sets the file-size limit";
  ASSERT_FALSE(prepared().program.empty()) << "HELLO was not assembled and linked";
  // Ignored here, ignored in every program started from here: a write past the limit fails.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  for (const Job& job : writingJobs()) {
    CliResult full = runJob(job, -1, job.inputs);
    std::vector<size_t> sizes;
    for (const std::string& name : job.outputs) {
      ASSERT_TRUE(full.files.count(name))
          << describe(job) << " did not write " << name << ": " << full.out << full.err;
      sizes.push_back(full.files[name].size());
    }
    int partial = 0, bitten = 0;
    for (bool earlier : {false, true}) {
      Files files = job.inputs;
      if (earlier)
        for (const std::string& name : job.outputs) files[name] = "earlier " + name + "\n";
      for (long limit : limits(sizes)) {
        CliResult r = runJob(job, limit, files);
        std::set<std::string> allowed;
        size_t completed = 0;
        for (const auto& [name, bytes] : job.inputs) allowed.insert(name);
        for (const std::string& name : job.outputs) {
          allowed.insert(name);
          auto left = r.files.find(name);
          bool complete = left != r.files.end() && left->second == full.files[name];
          bool asItWas = earlier ? left != r.files.end() && left->second == files[name]
                                 : left == r.files.end();
          completed += complete;
          if (!complete && !asItWas && ++partial <= 3)
            ADD_FAILURE() << describe(job) << " with at most " << limit << " bytes a file"
                          << (earlier ? " over earlier files" : "") << ": " << name << " has "
                          << (left == r.files.end()
                                  ? std::string("gone")
                                  : std::to_string(left->second.size()) + " bytes");
        }
        bitten += completed < job.outputs.size();
        if (job.set && completed > 0 && completed < job.outputs.size() && ++partial <= 3)
          ADD_FAILURE() << describe(job) << " with at most " << limit
                        << " bytes a file left part of its set new";
        for (const auto& [name, bytes] : r.files)
          if (!allowed.count(name) && ++partial <= 3)
            ADD_FAILURE() << describe(job) << " with at most " << limit << " bytes a file left "
                          << name;
        for (const auto& [name, bytes] : job.inputs)
          EXPECT_EQ(r.files[name], bytes) << describe(job) << " changed its input " << name;
      }
    }
    EXPECT_GT(bitten, 0) << describe(job) << ": no limit made a write fail";
  }
  sigaction(SIGXFSZ, &old, nullptr);
}

// Two runs with different inputs and the same output name, started together: the output is one
// of the two complete outputs, never a blend.
TEST(NothingLost, TwoRunsAtOnceLeaveOneCompleteOutput) {
  const Prepared& p = prepared();
  ASSERT_FALSE(p.module.empty());
  CliResult other =
      runProgram("sixasm", {"B.a"}, options({{"B.a", source("A SECOND PROGRAM")}}, ""));
  const std::string secondModule = other.files["B.r"];
  ASSERT_FALSE(secondModule.empty()) << other.out;
  std::string minipicB(605, '\x55');
  struct Pair {
    std::string program;
    std::vector<std::string> argsA, argsB;
    Files inputs;
    std::string keys;
    std::vector<std::string> outputs;
  } pairs[] = {
      {"pc2lgr",
       {"A.BMP", "OUT"},
       {"B.BMP", "OUT"},
       {{"A.BMP", lofix::patternBmp()},
        {"B.BMP", lofix::makeBmp({}, [](int, int) { return lofix::kEmulator[9]; })}},
       "",
       {"OUT.DLO", "OUT.DL1", "OUT.DL2"}},
      {"pc2dhgr",
       {"A.PCX", "OUT"},
       {"B.PCX", "OUT"},
       {{"A.PCX", example("CASTLE.PCX")}, {"B.PCX", fixtures::pcxPicture([](int, int i) -> uint8_t {
                                             return i < 40 ? 0x55 : 0xAA;
                                           })}},
       " S",
       {"OUT.2FC", "OUT.AUX", "OUT.BIN"}},
      {"dhgr2pc",
       {"A.2FC", "OUT"},
       {"B.2FC", "OUT"},
       {{"A.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(8))},
        {"B.2FC", dhgrfix::screenFromDots(dhgrfix::randomDots(9))}},
       "",
       {"OUT.BMP"}},
      {"clip2pc",
       {"A.MIN", "OUT"},
       {"B.MIN", "OUT"},
       {{"A.MIN", std::string(576, '\x0F')}, {"B.MIN", minipicB}},
       "",
       {"OUT.BMP"}},
      {"sixasm",
       {"-O", "OUT.r", "A.a"},
       {"-O", "OUT.r", "B.a"},
       {{"A.a", example("HELLO.a")}, {"B.a", source("A SECOND PROGRAM")}},
       "",
       {"OUT.r"}},
      {"sixlink",
       {"-o", "OUT", "A.r"},
       {"-o", "OUT", "B.r"},
       {{"A.r", p.module}, {"B.r", secondModule}},
       "",
       {"OUT"}},
  };
  for (const Pair& pair : pairs) {
    CliResult a = runProgram(pair.program, pair.argsA, options(pair.inputs, pair.keys));
    CliResult b = runProgram(pair.program, pair.argsB, options(pair.inputs, pair.keys));
    for (const std::string& name : pair.outputs) {
      ASSERT_FALSE(a.files[name].empty()) << pair.program << " " << name << ": " << a.out;
      ASSERT_TRUE(a.files[name] != b.files[name])
          << pair.program << ": the two outputs must differ";
    }
    // Both started by one shell, each with the keys on its own standard input.
    auto command = [&](const std::vector<std::string>& args) {
      std::string c = "printf '" + pair.keys + "' | \"$0\"";
      for (const std::string& arg : args) c += " " + arg;
      return c + " >/dev/null &";
    };
    std::string both = command(pair.argsA) + " " + command(pair.argsB) + " wait";
    for (int trial = 0; trial < 8; ++trial) {
      CliResult r = runTool("sh", {"-c", both, std::string(SIXKIT_BIN_DIR) + "/" + pair.program},
                            options(pair.inputs, ""));
      for (const std::string& name : pair.outputs) {
        const std::string& left = r.files[name];
        EXPECT_TRUE(left == a.files[name] || left == b.files[name])
            << pair.program << " trial " << trial << ": " << name << " of " << left.size()
            << " bytes is neither run's output";
      }
      EXPECT_EQ(r.files.size(), pair.inputs.size() + pair.outputs.size()) << pair.program;
    }
  }
}

TEST(NothingLost, TwoSixdiskRunsOnOneImageKeepBothFiles) {
  // Each run holds the image's lock from its read to its rename, so the second works on the
  // first one's result.
  for (const char* disk : {"D.dsk", "D.po"}) {
    CliResult made = runProgram("sixdisk", {"new", disk});
    ASSERT_EQ(made.status, 0) << made.err;
    for (int trial = 0; trial < 10; ++trial) {
      CliOptions o;
      o.files = {{disk, made.files[disk]}, {"F1", "ONE\n"}, {"F2", "TWO\n"}};
      std::string d = std::string("\"$0\" put ") + disk;
      CliResult r = runTool("sh", {"-c", d + " F1 -t T & " + d + " F2 -t T & wait", std::string(SIXKIT_BIN_DIR) + "/sixdisk"}, o);
      EXPECT_EQ(r.err, "") << disk;
      o.files[disk] = r.files[disk];
      for (const char* name : {"F1", "F2"}) {
        CliResult got = runProgram("sixdisk", {"get", disk, name, "OUT"}, o);
        EXPECT_EQ(got.status, 0) << disk << " trial " << trial << ": " << name << " lost: " << got.err;
        EXPECT_EQ(got.files["OUT"], std::string(name) == "F1" ? "ONE\n" : "TWO\n");
      }
    }
  }
}
