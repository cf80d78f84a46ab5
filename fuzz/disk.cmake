sixkit_fuzzer(NAME disk_image SOURCES fuzz_disk_image.cpp DEPS sixkit_sixdisk_core)
sixkit_fuzzer(NAME prodos_image SOURCES fuzz_prodos_image.cpp DEPS sixkit_sixdisk_core)
sixkit_fuzzer(NAME applesoft SOURCES fuzz_applesoft.cpp DEPS sixkit_sixdisk_core)
