// The object module's bytes on their way to the file: a buffer that grows to 64 KiB before
// anything is written, the absolute bytes gathered behind one item byte, and the header written
// last. The writer owns the object file until the run hands it over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "asmcore/limits.h"
#include "asmcore/owned_file.h"

namespace asmcore {

class ObjectWriter {
 public:
  ObjectWriter();

  OutputFile file;  // null: nothing is written (the bytes are still counted)
  // Absolute bytes waiting for their item byte.
  uint8_t pending[PENDING_MAX] = {};
  int pendingCount = 0;

  void put(uint8_t b) {
    if (count_ == capacity_) makeRoom();
    buffer_[count_++] = b;
    ++position_;
  }
  void put(const uint8_t* bytes, size_t n);
  // The pending bytes as one item (ITEM_BYTES + count - 1, then the bytes); none are left.
  void putPending();
  // Writes the buffered bytes to the file.
  void drain();
  // Drains, with the module's header in its first bytes (put in the buffer when the whole module
  // is still there, else written over the placeholder).
  void finish(const uint8_t* header, size_t size);
  uint32_t position() const { return position_; }  // file position of the next byte
  bool failed() const { return failed_; }

 private:
  void resize(size_t capacity);
  void makeRoom();

  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;
  size_t count_ = 0;  // bytes of the buffer not yet written to the file
  uint32_t position_ = 0;
  bool failed_ = false;
};

}  // namespace asmcore
