// The two ways the front end owns a stream: an input it closes, and an output made by
// createFile that is removed unless the run hands it over (closeHeld, closeWritten) first.
#pragma once

#include <cstdio>
#include <memory>

#include "platform/files.h"

namespace asmcore {

struct CloseFile {
  void operator()(FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<FILE, CloseFile>;

// An output still open when its owner goes (a run that stopped) is closed and removed; its final
// name is never touched.
struct DiscardFile {
  void operator()(FILE* f) const { platform::discardFile(f); }
};
using OutputFile = std::unique_ptr<FILE, DiscardFile>;

}  // namespace asmcore
