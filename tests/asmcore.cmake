sixkit_test(NAME asmcore SOURCES asmcore_test.cpp asmcore_files_test.cpp DEPS sixkit_asmcore)
