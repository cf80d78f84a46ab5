// Programs of several modules assembled by sixasm, linked by sixlink and run in sim65.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "objfmt/library.h"
#include "tests/support/cli.h"

namespace {

// main: sums a table through addw (another module) into a data word, checks it through a common
// block that a third module reads back, asks a library routine for the table's maximum, and
// takes short, long and signed branches. It exits (through sim65's exit hook at 0xFFF9) with
// the low byte of sum + max, or with 1-5 for the check that failed.
const char* const MAIN_A = R"(	public	start
	ext	addw,getsh,libmax,sum,table
	ext	tblen
	global	shared,4
	bss	tmp,2
	entry	start
start	ldx	#0
loop	lda	table,x
	jsr	addw
	inx
	cpx	#tblen
	bne	loop
	lda	sum+1
	cmp	#1
	jne	fail1
	lda	sum
	sta	shared
	jsr	getsh
	cmp	sum
	jne	fail2
	jsr	libmax
	sta	tmp
	cmp	#200
	jne	fail3
	lda	#$80
	sec
	sbc	#$10
	jlt	neg
	jmp	fail4
neg	lda	#$10
	sec
	sbc	#$80
	jge	far
	jmp	fail5
	rmb	300
far	clc
	lda	sum
	adc	tmp
	jsr	$fff9
fail1	lda	#1
	jsr	$fff9
fail2	lda	#2
	jsr	$fff9
fail3	lda	#3
	jsr	$fff9
fail4	lda	#4
	jsr	$fff9
fail5	lda	#5
	jsr	$fff9
	end
)";

const char* const ADDW_A = R"(	public	addw,sum
	global	shared,2
addw	clc
	adc	sum
	sta	sum
	bcc	done
	inc	sum+1
done	rts
	dseg
sum	fdb	0
	end
)";

const char* const TABLE_A = R"(	public	table,tblen,getsh
	global	shared,2
tblen	equ	5
getsh	lda	shared
	rts
	dseg
table	fcb	10,20,30,200,100
	end
)";

// Library members: libmax needs helper.
const char* const MAX_A = R"(	public	libmax
	ext	table,helper
libmax	ldx	#0
	lda	#0
mloop	jsr	helper
	inx
	cpx	#5
	bne	mloop
	rts
	end
)";

const char* const HELPER_A = R"(	public	helper
	ext	table
helper	cmp	table,x
	bcs	keep
	lda	table,x
keep	rts
	end
)";

const char* const UNUSED_A = R"(	public	unused
unused	brk
	end
)";

std::vector<uint8_t> assemble(const std::string& name, const char* source) {
  CliOptions o;
  o.files = {{name + ".a", source}};
  const CliResult r = runProgram("sixasm", {name + ".a"}, o);
  EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
  const auto it = r.files.find(name + ".r");
  if (it == r.files.end()) return {};
  return std::vector<uint8_t>(it->second.begin(), it->second.end());
}

std::string str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The default output format as sim65 loads it: its own 12-byte header ("sim65", version 2,
// cpu 6502, stack pointer location, load address, reset address), then the image.
std::string sim65File(const std::string& linked) {
  std::string out = "sim65";
  out += std::string({'\x02', '\x00', '\x00', linked[0], linked[1], linked[0], linked[1]});
  return out + linked.substr(4);
}

class LinkEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!toolAvailable("sim65")) GTEST_SKIP() << "sim65 (cc65) is not installed";
  }
};

TEST_F(LinkEndToEnd, ModulesDataCommonsLibraryAndBranchesRunInSim65) {
  const std::vector<uint8_t> max = assemble("max", MAX_A), helper = assemble("helper", HELPER_A),
                             unused = assemble("unused", UNUSED_A);
  for (bool helperAfterMax : {true, false}) {
    std::vector<objfmt::LibraryMember> members = {{unused, {"unused"}}, {max, {"libmax"}}};
    if (helperAfterMax)
      members.push_back({helper, {"helper"}});
    else
      members.insert(members.begin(), {helper, {"helper"}});
    CliOptions o;
    o.files = {{"main.r", str(assemble("main", MAIN_A))},
               {"addw.r", str(assemble("addw", ADDW_A))},
               {"table.r", str(assemble("table", TABLE_A))},
               {"m.lib", str(objfmt::buildLibrary(members))}};
    const CliResult link = runProgram("sixlink", {"-m", "main.r", "addw.r", "table.r", "-lm"}, o);
    if (!helperAfterMax) {
      // helper's entry comes before the member that needs it: not found.
      EXPECT_EQ(link.status, 1);
      EXPECT_NE(link.out.find("\nUndefined symbol: helper\n"), std::string::npos) << link.out;
      continue;
    }
    ASSERT_EQ(link.status, 0) << link.out;
    CliOptions run;
    run.files = {{"main.sim", sim65File(link.files.at("main"))}};
    const CliResult r = runTool("sim65", {"main.sim"}, run);
    // sum = 10 + 20 + 30 + 200 + 100 = 0x168, max = 200: (0x68 + 0xC8) & 0xFF = 0x30
    EXPECT_EQ(r.status, 0x30) << r.out << r.err;
  }
}

// The library made by sixlib from the assembled members, given in either order: the linked
// program is the one the modules give directly, and it runs.
TEST_F(LinkEndToEnd, LibraryMadeBySixlibRunsInSim65) {
  CliOptions o;
  o.files = {{"main.r", str(assemble("main", MAIN_A))},
             {"addw.r", str(assemble("addw", ADDW_A))},
             {"table.r", str(assemble("table", TABLE_A))},
             {"max.r", str(assemble("max", MAX_A))},
             {"helper.r", str(assemble("helper", HELPER_A))},
             {"unused.r", str(assemble("unused", UNUSED_A))}};
  const CliResult direct =
      runProgram("sixlink", {"-m", "main.r", "addw.r", "table.r", "max.r", "helper.r"}, o);
  ASSERT_EQ(direct.status, 0) << direct.out;
  for (const std::vector<std::string>& members :
       {std::vector<std::string>{"helper.r", "unused.r", "max.r"},
        std::vector<std::string>{"max.r", "unused.r", "helper.r"}}) {
    std::vector<std::string> args = {"m.lib"};
    args.insert(args.end(), members.begin(), members.end());
    const CliResult lib = runProgram("sixlib", args, o);
    ASSERT_EQ(lib.status, 0) << lib.err;
    CliOptions withLib = o;
    withLib.files["m.lib"] = lib.files.at("m.lib");
    const CliResult link =
        runProgram("sixlink", {"-m", "main.r", "addw.r", "table.r", "-lm"}, withLib);
    ASSERT_EQ(link.status, 0) << link.out;
    EXPECT_EQ(link.files.at("main"), direct.files.at("main"));
    CliOptions run;
    run.files = {{"main.sim", sim65File(link.files.at("main"))}};
    const CliResult r = runTool("sim65", {"main.sim"}, run);
    EXPECT_EQ(r.status, 0x30) << r.out << r.err;
  }
}

// Root: calls the overlay, which the loader puts just past the root's uninitialised data
// (where _Uend_ ends), and exits with what it returns. putv and rootd serve the overlay.
const char* const ROOT_A = R"(	public	start,putv,rootd
	ext	_Uend_
	entry	start
start	lda	#7
	jsr	_Uend_
	jsr	$fff9
putv	clc
	adc	rootd
	rts
	dseg
rootd	fcb	$20
	bss	rbuf,3
	end
)";

// Overlay: 7 + its own data byte 5, + rootd through the root's putv, kept in its own bss, + rootd
// read directly: 0x4C.
const char* const OVERLAY_A = R"(	public	.ovbgn
	ext	putv,rootd
.ovbgn	clc
	adc	ovd
	jsr	putv
	sta	obuf
	clc
	lda	rootd
	adc	obuf
	bcs	bad
	rts
bad	lda	#1
	rts
	dseg
ovd	fcb	5
	bss	obuf,1
	end
)";

TEST_F(LinkEndToEnd, OverlayLinkedAgainstTheRootRunsInSim65) {
  CliOptions o;
  o.files = {{"root.r", str(assemble("root", ROOT_A))}};
  const CliResult root = runProgram("sixlink", {"-r", "root.r"}, o);
  ASSERT_EQ(root.status, 0) << root.out;
  o.files = {{"ovl.r", str(assemble("ovl", OVERLAY_A))}, {"root.rsm", root.files.at("root.rsm")}};
  const CliResult overlay = runProgram("sixlink", {"ovl.r", "root.rsm"}, o);
  ASSERT_EQ(overlay.status, 0) << overlay.out;
  const std::string program = root.files.at("root"), ovr = overlay.files.at("ovl.ovr");
  ASSERT_GE(ovr.size(), 10u);
  ASSERT_EQ(ovr.substr(0, 2), std::string("\xF1\x00", 2));
  // The loader's part: the root image at its base, the overlay image at the base its header
  // names, the root's uninitialised data in between as zeros.
  const unsigned rootBase = static_cast<uint8_t>(program[0]) | static_cast<uint8_t>(program[1])
                                                                   << 8;
  const unsigned ovrBase = static_cast<uint8_t>(ovr[2]) | static_cast<uint8_t>(ovr[3]) << 8;
  std::string memory = program.substr(4);
  ASSERT_LE(rootBase + memory.size(), ovrBase);
  memory.resize(ovrBase - rootBase, '\0');
  memory += ovr.substr(10);
  CliOptions run;
  run.files = {{"all.sim", sim65File(program.substr(0, 4) + memory)}};
  const CliResult r = runTool("sim65", {"all.sim"}, run);
  EXPECT_EQ(r.status, 0x4C) << r.out << r.err;
}

}  // namespace
