sixkit_test(NAME sixdisk SOURCES test_sixdisk.cpp)
sixkit_test(NAME sixdisk_prodos SOURCES test_sixdisk_prodos.cpp)
sixkit_test(NAME sixdisk_applesoft SOURCES test_sixdisk_applesoft.cpp DEPS sixkit_sixdisk_core)
