sixkit_fuzzer(NAME dhgr_capture SOURCES fuzz_dhgr_capture.cpp DEPS sixkit_apple sixkit_pcimage)
sixkit_fuzzer(NAME mono_bmp SOURCES fuzz_mono_bmp.cpp DEPS sixkit_dhgrgray_core)
sixkit_fuzzer(NAME dhgr_files SOURCES fuzz_dhgr_files.cpp DEPS sixkit_dhgr2pc_core)
