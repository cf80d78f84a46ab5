sixkit_fuzzer(NAME lores_capture SOURCES fuzz_lores_capture.cpp DEPS sixkit_grabdlgr_core)
sixkit_fuzzer(NAME native_lores SOURCES fuzz_native_lores.cpp DEPS sixkit_apple)
sixkit_fuzzer(NAME text_render SOURCES fuzz_text_render.cpp DEPS sixkit_grabdlgr_core)
