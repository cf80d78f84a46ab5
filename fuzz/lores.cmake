sixkit_fuzzer(NAME truecolour_bmp SOURCES fuzz_truecolour_bmp.cpp DEPS sixkit_pcimage)
