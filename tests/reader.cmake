sixkit_test(NAME source_reader SOURCES source_reader_test.cpp DEPS sixkit_asmcore)
# The same tests with the portable reader, which machines without SSE2 use.
sixkit_test(NAME source_reader_portable SOURCES source_reader_test.cpp
  ${PROJECT_SOURCE_DIR}/asmcore/source.cpp DEPS sixkit_asmcore)
target_compile_definitions(test_source_reader_portable PRIVATE SIXKIT_PORTABLE_SCAN)
