// The CPU-bound program of the sixrun benchmark, on our cores: a loop of lda abs,x / adc /
// sta abs,x over a page, then a sieve of 8192 flags, about 100 million cycles in all, ending
// through sim65's exit hook ($FFF9) so that sim65 runs the very same bytes.
//
//   cpubench sim65 FILE      writes the program as a sim65 file
//   cpubench image FILE      writes it as a bare image for sixrun -a 0x800: the stack left as
//                            sixrun sets it, and an RTS (a return from the first level) in
//                            place of the exit hook
//   cpubench bare|iie        runs it on the bare machine or the IIe (after the firmware's
//                            boot) and prints the cycles, the seconds and cycles per second
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "machine/cpu.h"
#include "machine/iie.h"
#include "machine/miniasm.h"

using namespace machine;

namespace {

const char* const PROGRAM = R"(
P = $06
I = $08
REPS = $0A
        .org $0800
start:  ldx #$FF
        txs
        lda #<12200         ; 12200 rounds of 4096 cycles
        sta REPS
        lda #>12200
        sta REPS+1
        clc
round:  ldx #0
page:   lda $1000,x
        adc #1
        sta $1100,x
        inx
        bne page
        lda REPS
        bne r1
        dec REPS+1
r1:     dec REPS
        lda REPS
        ora REPS+1
        bne round

        lda #58             ; 58 sieves of about 860,000 cycles
        sta REPS
sieve:  lda #0
        sta P
        lda #$20
        sta P+1
        ldy #0
        lda #1
fill:   sta (P),y
        iny
        bne fill
        inc P+1
        ldx P+1
        cpx #$40
        bne fill
        lda #2
        sta I
        lda #0
        sta I+1
iloop:  lda I
        sta P
        lda I+1
        clc
        adc #$20
        sta P+1
        ldy #0
        lda (P),y
        beq inext
jloop:  lda P
        clc
        adc I
        sta P
        lda P+1
        adc I+1
        sta P+1
        cmp #$40
        bcs inext
        lda #0
        sta (P),y
        jmp jloop
inext:  inc I
        bne i1
        inc I+1
i1:     lda I+1
        cmp #$20
        bcc iloop
        dec REPS
        bne sieve
        lda #0
finish: jmp $FFF9
)";

bool assemble(uint8_t* image, int* finish = nullptr) {
  MiniAsmResult r = miniAssemble(PROGRAM, std::span<uint8_t>(image, 0x10000), 0);
  if (!r.ok) std::fprintf(stderr, "cpubench: %s\n", r.error.c_str());
  if (r.ok && finish) *finish = r.labels.at("finish");
  return r.ok;
}

template <class Mem>
int timeRun(Mem& mem, Cpu& cpu, const char* name) {
  uint8_t watch[256] = {};
  watch[0xFF] = 1;
  cpu.watchPages = watch;
  cpu.r.pc = 0x0800;
  const uint64_t start = cpu.cycles;
  auto t0 = std::chrono::steady_clock::now();
  StepResult r = run(cpu, mem, start + 1'000'000'000);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (r != StepResult::Watch || cpu.r.pc != 0xFFF9) {
    std::fprintf(stderr, "cpubench: stopped with %d at $%04X\n", static_cast<int>(r), cpu.r.pc);
    return 1;
  }
  uint64_t cycles = cpu.cycles - start;
  std::printf("%s: %llu cycles in %.3f s, %.0f million cycles a second\n", name,
              static_cast<unsigned long long>(cycles), seconds, cycles / seconds / 1e6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "sim65") == 0) {
    static uint8_t image[0x10000];
    if (!assemble(image)) return 1;
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    // sim65's header: "sim65", version 2, cpu 6502, C stack pointer at $F0, load and reset
    // addresses; then the bytes from $0800 to the end of the program.
    const unsigned char header[] = {'s', 'i', 'm', '6', '5', 2, 0, 0xF0, 0x00, 0x08, 0x00, 0x08};
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
              std::fwrite(image + 0x800, 1, 0x200, f) == 0x200;
    return std::fclose(f) == 0 && ok ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "image") == 0) {
    static uint8_t image[0x10000];
    int finish = 0;
    if (!assemble(image, &finish)) return 1;
    std::memset(image + 0x800, 0xEA, 3);  // ldx #$ff / txs: three nops instead
    image[finish] = 0x60;                 // rts
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    bool ok = std::fwrite(image + 0x800, 1, 0x200, f) == 0x200;
    return std::fclose(f) == 0 && ok ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "bare") == 0) {
    auto mem = std::make_unique<FlatRam>();
    if (!assemble(mem->bytes)) return 1;
    Cpu cpu;
    return timeRun(*mem, cpu, "bare");
  }
  if (argc == 2 && std::strcmp(argv[1], "iie") == 0) {
    auto m = std::make_unique<Iie>();
    powerOn(*m);
    Cpu cpu;
    if (!boot(cpu, *m)) return 1;
    static uint8_t image[0x10000];
    if (!assemble(image)) return 1;
    std::memcpy(m->ram[0] + 0x800, image + 0x800, 0x200);
    return timeRun(*m, cpu, "iie");
  }
  std::fprintf(stderr, "usage: cpubench sim65 FILE | image FILE | bare | iie\n");
  return 2;
}
