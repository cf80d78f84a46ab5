# The map of the code (docs/ARCHITECTURE.md) against the folders and programs CMake builds.
get_property(_sixkit_folders GLOBAL PROPERTY SIXKIT_FOLDERS)
get_property(_sixkit_programs GLOBAL PROPERTY SIXKIT_PROGRAMS)
list(JOIN _sixkit_folders " " _sixkit_folder_list)
list(JOIN _sixkit_programs " " _sixkit_program_list)
sixkit_test(NAME architecture SOURCES test_architecture.cpp)
target_compile_definitions(test_architecture PRIVATE
  SIXKIT_FOLDER_LIST="${_sixkit_folder_list}" SIXKIT_PROGRAM_LIST="${_sixkit_program_list}")
