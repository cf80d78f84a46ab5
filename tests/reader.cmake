sixkit_test(NAME source_reader SOURCES source_reader_test.cpp DEPS sixkit_asmcore)
