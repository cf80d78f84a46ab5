// snd2c FILE: a sound file of tones to BASE.TXT, a C array of octave, note and duration, and
// BASE.BIN, the same triples behind a byte count. BASE is FILE cut at its first '.'.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/files.h"
#include "snd2c/sound.h"

namespace {

// True when the file a name creates (taken exactly as built) is the open file.
bool isSameFile(FILE* open, const std::string& name) {
  struct stat opened, named;
  if (fstat(fileno(open), &opened) != 0 || stat(hostPath(name).c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool writeAll(FILE* f, const void* bytes, size_t size) {
  bool ok = std::fwrite(bytes, 1, size, f) == size;
  return closeWritten(f, ok) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("SND filename required...", stdout);
    return 0;
  }
  std::string fileName = argv[1];
  errno = 0;
  FILE* in = openRead(fileName);
  if (!in) {
    int error = openReadError(fileName);
    std::fprintf(stderr, "%s: %s\n", fileName.c_str(), std::strerror(error));
    return 0;
  }
  std::string base = soundBase(fileName);
  if (base.empty()) {
    // ".SND" or ".hidden" would give outputs named ".TXT" and ".BIN".
    std::fclose(in);
    std::fprintf(stderr, "%s: no base name before the first '.'\n", fileName.c_str());
    return 0;
  }
  std::string textName = base + ".TXT";
  std::string binaryName = base + ".BIN";
  // TUNE.TXT or TUNE.BIN given as the sound file is also an output: writing it would destroy the
  // input, so nothing is written.
  for (const std::string& output : {textName, binaryName}) {
    if (isSameFile(in, output)) {
      std::fclose(in);
      std::fprintf(stderr, "%s: the sound file would be overwritten by the output %s\n",
                   fileName.c_str(), output.c_str());
      return 0;
    }
  }
  SoundData data;
  int result = readSound(in, data);
  std::fclose(in);
  if (result == SOUND_TOO_LONG) {
    std::fprintf(stderr, "%s: more than %zu notes, too many for the count of %s.BIN\n",
                 fileName.c_str(), SOUND_TRIPLE_LIMIT, base.c_str());
    return 0;
  }
  if (data.cutShort)
    std::fprintf(stderr, "%s: the file ends inside a record; that record is dropped\n",
                 fileName.c_str());

  std::string text = formatSoundText(fileName, soundArrayName(base), data);
  FILE* out = createFile(textName);
  if (!out) {
    std::fprintf(stderr, "%s: %s\n", textName.c_str(), std::strerror(errno));
    return 0;
  }
  if (!writeAll(out, text.data(), text.size())) {
    std::fprintf(stderr, "%s: %s\n", textName.c_str(), std::strerror(errno ? errno : EIO));
    return 0;
  }
  std::vector<uint8_t> binary = encodeSoundBinary(data);
  out = createFile(binaryName);
  if (!out) {
    std::fprintf(stderr, "%s: %s\n", binaryName.c_str(), std::strerror(errno));
    return 0;
  }
  if (!writeAll(out, binary.data(), binary.size()))
    std::fprintf(stderr, "%s: %s\n", binaryName.c_str(), std::strerror(errno ? errno : EIO));
  return 0;
}
