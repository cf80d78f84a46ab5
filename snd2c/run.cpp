#include "snd2c/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/files.h"
#include "snd2c/sound.h"

namespace snd2c {

const platform::ProgramInfo SND2C_INFO = {
    "snd2c",
    "a sound file of tones to a C array of octave, note and duration triples",
    "usage: snd2c FILE\n"
    "    FILE holds records of a 16-bit frequency in hertz and a duration byte. BASE (FILE up\n"
    "    to the first \".\" of its name) gets BASE.TXT, C source declaring char BASE[] of the\n"
    "    triples, and BASE.BIN, a 16-bit byte count and the same triples; both end with FF FF\n"
    "    FF. Exit code 0 when both were written, 1 when FILE could not be read or was refused,\n"
    "    or an output could not be written.\n",
};

namespace {

// Writes what `fill` hands over as the whole of a new file; false (with the message printed) on
// failure.
bool writeOutput(const std::string& name, const std::function<void(const SoundSink&)>& fill) {
  errno = 0;
  FILE* out = platform::createFile(name);
  if (!out) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(errno ? errno : EACCES));
    return false;
  }
  bool ok = true;
  fill([&](std::span<const char> bytes) {
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  });
  if (platform::closeWritten(out, ok) != 0) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(errno ? errno : EIO));
    return false;
  }
  return true;
}

}  // namespace

int runSnd2c(int argc, char** argv) {
  // "--" ends the options, so that a file may be called --help.
  if (argc >= 2 && std::strcmp(argv[1], "--") == 0) {
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  if (argc != 2) {
    std::fputs("SND filename required...", stdout);
    return 0;
  }
  std::string fileName = argv[1];
  errno = 0;
  FILE* in = platform::openReadOnce(fileName);
  if (!in) {
    int error = platform::openReadError(fileName);
    std::fprintf(stderr, "%s: %s\n", fileName.c_str(), std::strerror(error));
    return 1;
  }
  // Read from the standard input or a pipe, the outputs are named after the program.
  std::string base = platform::namesDescriptor(fileName) ? "snd2c" : soundBase(fileName);
  if (base.empty()) {
    // ".SND" or ".hidden" would give outputs named ".TXT" and ".BIN".
    std::fclose(in);
    std::fprintf(stderr, "%s: no base name before the first '.'\n", fileName.c_str());
    return 1;
  }
  std::string textName = base + ".TXT";
  std::string binaryName = base + ".BIN";
  // TUNE.TXT or TUNE.BIN given as the sound file is also an output: writing it would destroy the
  // input, so nothing is written.
  for (const std::string& output : {textName, binaryName}) {
    if (platform::outputReplaces(output, fileName)) {
      std::fclose(in);
      std::fprintf(stderr, "%s: the sound file would be overwritten by the output %s\n",
                   fileName.c_str(), output.c_str());
      return 1;
    }
  }
  SoundData data;
  const SoundStatus result = readSound(in, data);
  std::fclose(in);
  if (result == SoundStatus::TooLong) {
    std::fprintf(stderr, "%s: more than %zu notes, too many for the count of %s.BIN\n",
                 fileName.c_str(), SOUND_TRIPLE_LIMIT, base.c_str());
    return 1;
  }
  if (data.cutShort)
    std::fprintf(stderr, "%s: the file ends inside a record; that record is dropped\n",
                 fileName.c_str());

  std::string arrayName = soundArrayName(base);
  if (!writeOutput(textName,
                   [&](const SoundSink& put) { formatSoundText(fileName, arrayName, data, put); }))
    return 1;
  std::vector<uint8_t> binary = encodeSoundBinary(data);
  bool written = writeOutput(binaryName, [&](const SoundSink& put) {
    put({reinterpret_cast<const char*>(binary.data()), binary.size()});
  });
  return written ? 0 : 1;
}

}  // namespace snd2c
