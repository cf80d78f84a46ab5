/*
 * Exchanges pictures with a separate Python process through files in the temporary directory that
 * runTool makes. read hands over the encoded picture and takes back a text description and raw RGB
 * pixels; write hands over raw pixels and takes back the encoded file. Both first ask
 * pythonWithPil for an interpreter, and report its absence in skip but a failed run in error, so
 * callers check those two before using the data.
 */
#include "tests/support/pillow.h"

#include <sstream>

#include "tests/support/cli.h"

namespace pillow {

namespace {

const char* const kNoPillow =
    "no python3 with Pillow (python3-pil): the independent check is skipped";

// Prints the kind, mode, size and palette on one line each, and leaves the RGB pixels in
// pixels.rgb.
const char* const kReadScript =
    "from PIL import Image\n"
    "im = Image.open('picture')\n"
    "print(im.format)\n"
    "print(im.mode)\n"
    "print(im.size[0], im.size[1])\n"
    "pal = im.getpalette() if im.mode in ('P', 'PA') else None\n"
    "print(' '.join(str(v) for v in (pal or [])))\n"
    "open('pixels.rgb', 'wb').write(im.convert('RGB').tobytes())\n";

// With -c, sys.argv[0] is "-c" itself, so the file name is argument 1 and the width and height are
// 2 and 3.
const char* const kWriteScript =
    "import sys\n"
    "from PIL import Image\n"
    "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
    "Image.frombytes('RGB', (w, h), open('pixels.rgb', 'rb').read()).save(sys.argv[1])\n";

}  // namespace

std::vector<int> Picture::at(int x, int y) const {
  // In a picture 4 wide, pixel (1, 2) starts at 3 * (2 * 4 + 1) = 27. Negative coordinates give a
  // meaningless index, but the check below returns empty before it is used.
  const size_t i = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + x);
  if (x < 0 || y < 0 || x >= width || y >= height || i + 3 > rgb.size()) return {};
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

Picture read(const std::string& bytes) {
  Picture p;
  const std::string python = pythonWithPil();
  if (python.empty()) {
    p.skip = kNoPillow;
    return p;
  }
  CliOptions options;
  // The name has no extension, so Pillow has to recognise the kind from the contents.
  options.files["picture"] = bytes;
  options.files["read.py"] = kReadScript;
  CliResult r = runTool(python, {"read.py"}, options);
  if (r.status != 0) {
    p.error = "Pillow could not read the picture: " + r.err;
    return p;
  }
  std::istringstream out(r.out);
  std::string size, palette;
  // These reads follow the order of the script's print calls. A picture without a palette still
  // prints an empty fourth line, which leaves the list empty.
  std::getline(out, p.format);
  std::getline(out, p.mode);
  std::getline(out, size);
  std::getline(out, palette);
  std::istringstream(size) >> p.width >> p.height;
  std::istringstream values(palette);
  for (int v; values >> v;) p.palette.push_back(v);
  // A missing pixels.rgb yields an empty string here, which the size check reports; a 5 by 3
  // picture must give 45 bytes.
  const std::string& pixels = r.files["pixels.rgb"];
  p.rgb.assign(pixels.begin(), pixels.end());
  if (p.rgb.size() != 3 * static_cast<size_t>(p.width) * static_cast<size_t>(p.height))
    p.error = "Pillow gave " + std::to_string(p.rgb.size()) + " bytes of pixels for " + size;
  return p;
}

Written write(const std::string& name, int width, int height, const std::vector<uint8_t>& rgb) {
  Written w;
  const std::string python = pythonWithPil();
  if (python.empty()) {
    w.skip = kNoPillow;
    return w;
  }
  CliOptions options;
  options.files["pixels.rgb"] = std::string(rgb.begin(), rgb.end());
  CliResult r = runTool(
      python, {"-c", kWriteScript, name, std::to_string(width), std::to_string(height)}, options);
  // The lookup uses the name exactly as given, so it must match the relative path under which the
  // file is collected.
  auto file = r.files.find(name);
  if (r.status != 0 || file == r.files.end())
    w.error = "Pillow could not write " + name + ": " + r.err;
  else
    w.bytes = file->second;
  return w;
}

}  // namespace pillow
