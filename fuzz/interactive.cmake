sixkit_fuzzer(NAME pcx SOURCES fuzz_pcx.cpp DEPS sixkit_pcimage)
sixkit_fuzzer(NAME bsave SOURCES fuzz_bsave.cpp DEPS sixkit_pcimage)
sixkit_fuzzer(NAME palette_bmp SOURCES fuzz_palette_bmp.cpp DEPS sixkit_pcimage)
sixkit_fuzzer(NAME screen_palette_bmp SOURCES fuzz_screen_palette_bmp.cpp DEPS sixkit_pc2dhgr_core)
sixkit_fuzzer(NAME screen_truecolour_bmp SOURCES fuzz_screen_truecolour_bmp.cpp
  DEPS sixkit_pc2dhgr_core)
