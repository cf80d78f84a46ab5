sixkit_test(NAME file_lock SOURCES test_file_lock.cpp DEPS sixkit_platform)
