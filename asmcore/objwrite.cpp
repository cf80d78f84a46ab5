// The object module's bytes: the buffer, the file and the header's place.
#include "asmcore/objwrite.h"

#include <algorithm>
#include <cstring>

#include "objfmt/items.h"

namespace asmcore {
namespace {

// The buffer starts small and doubles up to OUT_CHUNK before anything is written, so a module
// goes out in one write without a small run touching 64 KiB it never uses. It is not cleared:
// only the bytes put in are written.
constexpr size_t OUT_FIRST = 1 << 12;
constexpr size_t OUT_CHUNK = 1 << 16;

}  // namespace

ObjectWriter::ObjectWriter() { resize(OUT_FIRST); }

void ObjectWriter::resize(size_t capacity) {
  auto bigger = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  if (count_) std::memcpy(bigger.get(), buffer_.get(), count_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

// Room for at least one more byte.
void ObjectWriter::makeRoom() {
  if (capacity_ < OUT_CHUNK)
    resize(std::min(OUT_CHUNK, 2 * capacity_));
  else
    drain();
}

void ObjectWriter::drain() {
  if (count_ && file && std::fwrite(buffer_.get(), 1, count_, file.get()) != count_) failed_ = true;
  count_ = 0;
}

void ObjectWriter::put(const uint8_t* bytes, size_t n) {
  if (capacity_ - count_ >= n) {
    std::memcpy(buffer_.get() + count_, bytes, n);
    count_ += n;
    position_ += static_cast<uint32_t>(n);
    return;
  }
  for (size_t i = 0; i < n; ++i) put(bytes[i]);
}

void ObjectWriter::putPending() {
  size_t n = static_cast<size_t>(pendingCount);
  pendingCount = 0;
  if (n == 0) return;
  if (capacity_ - count_ > PENDING_MAX) {
    uint8_t* out = buffer_.get() + count_;
    out[0] = static_cast<uint8_t>(objfmt::ITEM_BYTES + n - 1);
    std::memcpy(out + 1, pending, PENDING_MAX);  // all of them: only n count
    count_ += n + 1;
    position_ += static_cast<uint32_t>(n + 1);
  } else {
    put(static_cast<uint8_t>(objfmt::ITEM_BYTES + n - 1));
    put(pending, n);
  }
}

void ObjectWriter::finish(const uint8_t* header, size_t size) {
  if (count_ == position_ && count_ >= size) {
    // The whole module is still in the buffer: the header goes in front and the module out in
    // one write.
    std::memcpy(buffer_.get(), header, size);
    drain();
    return;
  }
  drain();
  if (file) {
    if (std::fseek(file.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(header, 1, size, file.get()) != size)
      failed_ = true;
  }
}

}  // namespace asmcore
