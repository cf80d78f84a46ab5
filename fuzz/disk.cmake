sixkit_fuzzer(NAME disk_image SOURCES fuzz_disk_image.cpp DEPS sixkit_sixdisk_core)
