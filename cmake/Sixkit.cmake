# Helpers every folder uses to declare its targets.

# sixkit_library(NAME area SOURCES ... [DEPS ...]) -> static library sixkit_<area>
function(sixkit_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(sixkit_${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(sixkit_${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(sixkit_${ARG_NAME} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# sixkit_program(NAME prog [STATIC] SOURCES ... [DEPS ...]) -> executable prog, installed to bin/
# STATIC links the program fully statically (not in sanitizer or fuzz builds): for programs that
# load no shared library at run time, it saves loading and relocating the C library at every
# start, which is most of a small run.
function(sixkit_program)
  cmake_parse_arguments(ARG "STATIC" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
  endif()
  # The programs run once per file, often hundreds of times in a build: loading the shared C++
  # run time costs as much as assembling a few thousand lines, so each carries its own copy.
  # Sanitizer and fuzz builds keep the shared one, which their run times expect.
  if(NOT SIXKIT_SANITIZE AND NOT SIXKIT_FUZZ)
    if(ARG_STATIC)
      target_link_options(${ARG_NAME} PRIVATE -static)
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_link_options(${ARG_NAME} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
  install(TARGETS ${ARG_NAME} RUNTIME DESTINATION bin)
  set_property(GLOBAL APPEND PROPERTY SIXKIT_PROGRAMS ${ARG_NAME})
endfunction()

# sixkit_test(NAME name SOURCES ... [DEPS ...]) -> GoogleTest executable registered with CTest
function(sixkit_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(test_${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(test_${ARG_NAME} PRIVATE sixkit_testsupport GTest::gtest_main ${ARG_DEPS})
  target_compile_definitions(test_${ARG_NAME} PRIVATE
    SIXKIT_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    SIXKIT_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  get_property(programs GLOBAL PROPERTY SIXKIT_PROGRAMS)
  if(programs)
    add_dependencies(test_${ARG_NAME} ${programs})
  endif()
  gtest_discover_tests(test_${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
endfunction()

# sixkit_fuzzer(NAME name SOURCES ... [DEPS ...]) -> fuzz_<name>: a libFuzzer target with clang
# (SIXKIT_FUZZ), otherwise the same entry point linked with a replay main. Either way CTest
# replays the kept inputs of fuzz/corpus/<name>/.
function(sixkit_fuzzer)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${ARG_NAME} ${ARG_SOURCES})
  target_include_directories(fuzz_${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_DEPS})
  if(SIXKIT_FUZZ)
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(fuzz_${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  add_dependencies(fuzzers fuzz_${ARG_NAME})
  set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${ARG_NAME})
  if(EXISTS ${corpus})
    if(SIXKIT_FUZZ)
      add_test(NAME fuzz_replay_${ARG_NAME} COMMAND fuzz_${ARG_NAME} -runs=0 ${corpus})
    else()
      add_test(NAME fuzz_replay_${ARG_NAME} COMMAND fuzz_${ARG_NAME} ${corpus})
    endif()
    set_tests_properties(fuzz_replay_${ARG_NAME} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
