sixkit_test(NAME canvas_readers SOURCES test_canvas_readers.cpp
  DEPS sixkit_pc2dhgr_core sixkit_pcimage sixkit_apple)
sixkit_test(NAME vga_screen SOURCES test_vga_screen.cpp DEPS sixkit_pc2dhgr_core sixkit_vga)
sixkit_test(NAME interactive_cli SOURCES test_interactive_cli.cpp DEPS sixkit_apple sixkit_platform)
