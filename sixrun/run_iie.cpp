// Runs a program on the enhanced IIe: the firmware's entry points, the keys from the script,
// the exits and returns that end a run, COUT's characters on the way to the screen, and the
// screens taken on the way.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>

#include "apple/display.h"
#include "apple/render.h"
#include "apple/text.h"
#include "machine/iie.h"
#include "platform/window.h"
#include "sixrun/run.h"

namespace sixrun {

using namespace machine;

namespace {

constexpr uint16_t RETURN_TRAP = 0x0000;  // an RTS from the first level lands here
constexpr uint16_t COUT = 0xFDED, COUT1 = 0xFDF0;
constexpr uint16_t DOS_WARM = 0x03D0, MONITOR = 0xFF69, BASIC_COLD = 0xE000, BASIC_WARM = 0xE003;
constexpr uint64_t FRAME_CYCLES = 17030;
// Reads of an empty keyboard in a row, with the script used up, that count as waiting for a key.
constexpr uint32_t EMPTY_POLLS = 1000;

apple::DisplaySwitches switchesOf(const DisplayState& d) {
  apple::DisplaySwitches s;
  s.text = d.text;
  s.mixed = d.mixed;
  s.page2 = d.page2;
  s.hires = d.hires;
  s.columns80 = d.col80;
  s.doubleGraphics = d.dhgr;
  s.altCharset = d.altCharset;
  s.store80 = d.store80;
  return s;
}

// The flashing characters change every 16 frames.
bool flashPhase(uint64_t cycles) { return (cycles / (16 * FRAME_CYCLES)) % 2 == 1; }

std::vector<uint8_t> screenOf(const Iie& m, bool mono, uint64_t cycles) {
  std::vector<uint8_t> frame(apple::FRAME_BYTES);
  apple::renderDisplay(switchesOf(m.display), m.ram[0], m.ram[1], mono, flashPhase(cycles),
                       frame.data());
  return frame;
}

std::string textOf(const Iie& m) {
  const apple::DisplaySwitches s = switchesOf(m.display);
  const size_t base = apple::shownPage(s) == 2 ? 0x800 : 0x400;
  std::string text;
  for (int r = 0; r < apple::TEXT_ROWS; ++r) {
    const size_t row = base + apple::textRowOffset(r);
    for (int c = 0; c < (s.columns80 ? 80 : 40); ++c) {
      const uint8_t byte = s.columns80 ? m.ram[c % 2 == 0 ? 1 : 0][row + c / 2] : m.ram[0][row + c];
      text += apple::textChar(byte, s.altCharset);
    }
    text += '\n';
  }
  return text;
}

// The keys up to each screen marker: segment 0 is typed first, each later one when the program
// waits for a key with the one before used up.
std::vector<std::string> keySegments(const std::vector<KeyEvent>& events) {
  std::vector<std::string> segments(1);
  for (const KeyEvent& e : events) {
    if (e.screen)
      segments.emplace_back();
    else
      segments.back() += static_cast<char>(e.key);
  }
  return segments;
}

// The keys typed in the window as the Apple II keyboard gives them: the arrows are ^H ^U ^K ^J,
// Delete is DEL; other extended keys have no Apple II key.
std::string appleKeys(std::deque<uint8_t>& typed) {
  std::string keys;
  while (!typed.empty()) {
    const uint8_t k = typed.front();
    typed.pop_front();
    if (k != 0) {
      if (k < 0x80) keys += static_cast<char>(k);
      continue;
    }
    if (typed.empty()) break;
    const uint8_t scan = typed.front();
    typed.pop_front();
    const char apple = scan == 0x4B   ? 0x08
                       : scan == 0x4D ? 0x15
                       : scan == 0x48 ? 0x0B
                       : scan == 0x50 ? 0x0A
                       : scan == 0x53 ? 0x7F
                                      : 0;
    if (apple) keys += apple;
  }
  return keys;
}

bool inFirmware(const Iie& m, uint16_t address) {
  return address >= 0xC100 && (address < 0xD000 || !m.lcReadRam);
}

// The firmware's reset: it sets up the screen, the hooks and the text window, and ends by
// entering the monitor at $FF69, where a program is started as if from the monitor.
void prepareIie(Iie& m) {
  Cpu cpu;
  reset(cpu, m);
  uint8_t watch[256] = {};
  watch[MONITOR >> 8] = 1;
  cpu.watchPages = watch;
  while (run(cpu, m, 10'000'000) == StepResult::Watch && cpu.r.pc != MONITOR) {
  }
  m.clicks.clear();
}

}  // namespace

RunOutcome runIie(const Program& program, const RunSetup& setup) {
  auto m = std::make_unique<Iie>();
  powerOn(*m);
  prepareIie(*m);
  std::copy(program.bytes.begin(), program.bytes.end(), m->ram[0] + program.load);
  m->recordClicks = true;

  const std::vector<std::string> segments = keySegments(setup.keys);
  size_t segment = 0;
  queueKeys(*m, segments[0]);
  m->emptyPollLimit = EMPTY_POLLS;

  Cpu cpu;
  cpu.kind = setup.cmos ? CpuKind::Cmos65C02 : CpuKind::Nmos6502;
  cpu.r.pc = setup.start;
  cpu.r.s = pushRunnerReturn(program, std::span(m->ram[0]).subspan<0x100, 0x100>(), RETURN_TRAP);
  uint8_t watch[256] = {};
  for (uint16_t address : {RETURN_TRAP, DOS_WARM, COUT, MONITOR}) watch[address >> 8] = 1;
  for (int page = 0xD0; page < 0xF8; ++page) watch[page] = 1;  // the BASIC ROM's area
  cpu.watchPages = watch;

  // The window: a frame every 17030 cycles, paced to the IIe's 60 frames a second. Without one
  // the run goes on headless after the hint.
  bool window = false;
  if (setup.window) {
    std::string reason;
    window = platform::windowOpen(reason);
    if (!window)
      std::fprintf(stderr,
                   "sixkit: no graphics screen: the window cannot be opened (%s); the run goes on "
                   "without it\n",
                   reason.c_str());
  }
  std::deque<uint8_t> typed;
  auto frameDue = std::chrono::steady_clock::now();
  uint64_t nextFrame = FRAME_CYCLES;

  RunOutcome o;
  bool passing = false;  // a character printed at COUT is on its way to COUT1
  uint8_t passingChar = 0;
  size_t nextShot = 0;
  const uint64_t cycleLimit = setup.cycleLimit ? setup.cycleLimit : UINT64_MAX;
  StepResult r = StepResult::Ok;
  bool ended = false;
  while (!ended) {
    uint64_t limit = nextShot < setup.screenAt.size()
                         ? std::min(cycleLimit, setup.screenAt[nextShot])
                         : cycleLimit;
    if (window) limit = std::min(limit, nextFrame);
    if (setup.trace) {
      if (cpu.cycles >= limit) {
        r = StepResult::CycleLimit;
      } else {
        const uint8_t bytes[3] = {peek(*m, cpu.r.pc), peek(*m, static_cast<uint16_t>(cpu.r.pc + 1)),
                                  peek(*m, static_cast<uint16_t>(cpu.r.pc + 2))};
        writeTraceLine(setup.trace, cpu.cycles, cpu.r, bytes, setup.cmos, setup.symbols);
        r = step(cpu, *m);
      }
    } else {
      r = run(cpu, *m, limit);
    }
    switch (r) {
      case StepResult::Ok: break;
      case StepResult::Io:
        m->stop = false;
        if (!m->waitingForKey) break;
        if (segment + 1 < segments.size()) {
          o.screens.push_back(screenOf(*m, setup.mono, cpu.cycles));
          queueKeys(*m, segments[++segment]);
          break;
        }
        if (window) {  // from now on the keys are the ones typed in the window
          m->emptyPollLimit = 0;
          m->waitingForKey = false;
          break;
        }
        o.ending = Ending::KeysUsedUp;
        ended = true;
        break;
      case StepResult::CycleLimit:
        while (nextShot < setup.screenAt.size() && setup.screenAt[nextShot] <= cpu.cycles) {
          o.screens.push_back(screenOf(*m, setup.mono, cpu.cycles));
          ++nextShot;
        }
        if (cpu.cycles >= cycleLimit) {
          o.ending = Ending::CycleLimit;
          ended = true;
        } else if (window && cpu.cycles >= nextFrame) {
          const std::vector<uint8_t> frame = screenOf(*m, setup.mono, cpu.cycles);
          platform::windowPresentRgb(frame, apple::SCREEN_WIDTH, apple::SCREEN_HEIGHT);
          platform::windowPollKeys(typed, 0);
          if (const std::string keys = appleKeys(typed); !keys.empty()) {
            queueKeys(*m, keys);
            m->emptyPollLimit = 0;
          }
          nextFrame += FRAME_CYCLES;
          frameDue += std::chrono::microseconds(16688);  // 17030 cycles at 1.0205 MHz
          std::this_thread::sleep_until(frameDue);
        }
        break;
      case StepResult::Watch: {
        const uint16_t pc = cpu.r.pc;
        if (pc == RETURN_TRAP && cpu.r.s == 0xFF) {
          o.ending = Ending::Returned;
          ended = true;
        } else if (pc == DOS_WARM || pc == MONITOR ||
                   ((pc == BASIC_COLD || pc == BASIC_WARM) && !m->lcReadRam)) {
          o.ending = Ending::Exited;
          o.from = cpu.lastPc;
          ended = true;
        } else if (pc >= 0xD000 && pc < 0xF800 && !m->lcReadRam && !inFirmware(*m, cpu.lastPc)) {
          o.ending = Ending::MissingRom;
          o.from = cpu.lastPc;
          ended = true;
        } else if (setup.output && (pc == COUT || pc == COUT1)) {
          // What goes through COUT is printed; so is a program's own call of COUT1, but not the
          // same character again when an output hook of the program passes it on to COUT1.
          const bool print =
              pc == COUT || (!inFirmware(*m, cpu.lastPc) && !(passing && cpu.r.a == passingChar));
          passing = pc == COUT;
          passingChar = cpu.r.a;
          if (print) {
            const int c = cpu.r.a & 0x7F;
            std::fputc(c == 0x0D ? '\n' : c, setup.output);
            if (c == 0x0D) std::fflush(setup.output);
            o.openLine = c != 0x0D;
          }
        }
        break;
      }
      case StepResult::Brk:
        o.ending = Ending::Brk;
        ended = true;
        break;
      case StepResult::Undocumented:
        o.ending = Ending::Undocumented;
        ended = true;
        break;
      case StepResult::SelfLoop:
      case StepResult::Stopped:
      case StepResult::Waiting:
        o.ending = Ending::SelfLoop;
        ended = true;
        break;
    }
  }
  if (window) platform::windowClose();
  o.registers = cpu.r;
  o.cycles = cpu.cycles;
  o.at = r == StepResult::Stopped || r == StepResult::Waiting ? cpu.lastPc : cpu.r.pc;
  o.opcode = peek(*m, o.at);
  o.clicks = std::move(m->clicks);
  o.finalScreen = screenOf(*m, setup.mono, cpu.cycles);
  o.finalText = textOf(*m);
  return o;
}

}  // namespace sixrun
