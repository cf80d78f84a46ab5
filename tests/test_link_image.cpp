// The linker's paged output image, driven in-process: which page goes back to the file when
// every buffer holds one, and how pages come back from the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "sixlink/image.h"
#include "tests/support/cli.h"
#include "tests/support/scratch_dir.h"

namespace {

class LinkImagePages : public InScratchDir {
 protected:
  void SetUp() override {
    InScratchDir::SetUp();
    sink_ = std::fopen("/dev/null", "w");
    ASSERT_NE(sink_, nullptr);
    image_ = std::make_unique<sixlink::Image>();
    messages_.out = sink_;
  }
  void TearDown() override {
    (void)sixlink::closeImage(*image_);
    std::fclose(sink_);
  }
  bool open(uint32_t length) { return sixlink::openImage(*image_, messages_, "img", length); }
  bool put(long position, uint8_t b) {
    image_->position = position;
    return sixlink::putImageByte(*image_, messages_, b);
  }
  // The output file as it stands on the disk (under its temporary name until it is closed).
  std::string onDisk() {
    std::fflush(image_->output);
    return readFileBytes("/proc/self/fd/" + std::to_string(fileno(image_->output)));
  }
  FILE* sink_ = nullptr;
  sixlink::Messages messages_;
  std::unique_ptr<sixlink::Image> image_;
};

TEST_F(LinkImagePages, LeastRecentlyWrittenPageGoesBackFirst) {
  ASSERT_TRUE(open(40 * 1024));
  for (int page = 0; page < 30; ++page)
    ASSERT_TRUE(put(page * 1024L, static_cast<uint8_t>(page + 1)));
  EXPECT_EQ(onDisk(), "");  // all 30 pages still in buffers
  // Page 0 was loaded first but written again last: page 1 is now the oldest.
  ASSERT_TRUE(put(1, 0xAA));
  ASSERT_TRUE(put(30 * 1024L, 31));
  std::string disk = onDisk();
  ASSERT_EQ(disk.size(), 2048u);
  EXPECT_EQ(disk.substr(0, 1024), std::string(1024, '\0'));  // page 0 not written back
  EXPECT_EQ(disk[1024], '\x02');
  ASSERT_TRUE(put(31 * 1024L, 32));  // page 2 goes next
  disk = onDisk();
  ASSERT_EQ(disk.size(), 3072u);
  EXPECT_EQ(disk[2048], '\x03');
  // Page 1 comes back from the file with its byte, and page 3 makes room for it.
  ASSERT_TRUE(put(1024 + 1, 0x55));
  disk = onDisk();
  ASSERT_EQ(disk.size(), 4096u);
  EXPECT_EQ(disk[3072], '\x04');
  ASSERT_TRUE(sixlink::flushImage(*image_, messages_));
  disk = onDisk();
  ASSERT_EQ(disk.size(), 40u * 1024);
  std::string expected(40 * 1024, '\0');
  for (int page = 0; page < 32; ++page) expected[page * 1024] = static_cast<char>(page + 1);
  expected[1] = '\xAA';
  expected[1025] = '\x55';
  EXPECT_EQ(disk, expected);
}

}  // namespace
