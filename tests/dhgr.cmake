sixkit_test(NAME dhgr SOURCES test_dhgr.cpp DEPS sixkit_apple sixkit_pcimage)
sixkit_test(NAME dhgr2pc SOURCES test_dhgr2pc.cpp DEPS sixkit_dhgr2pc_core)
sixkit_test(NAME dhgrgray SOURCES test_dhgrgray.cpp DEPS sixkit_dhgrgray_core)
