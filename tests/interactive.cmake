sixkit_test(NAME canvas_readers SOURCES test_canvas_readers.cpp
  DEPS sixkit_pc2dhgr_core sixkit_pcimage sixkit_apple)
sixkit_test(NAME vga_screen SOURCES test_vga_screen.cpp DEPS sixkit_pc2dhgr_core sixkit_vga)
sixkit_test(NAME interactive_cli SOURCES test_interactive_cli.cpp DEPS sixkit_apple sixkit_platform)
sixkit_test(NAME bmp_layouts SOURCES test_bmp_layouts.cpp)
sixkit_test(NAME picture_help SOURCES test_picture_help.cpp)
