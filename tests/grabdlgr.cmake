sixkit_test(NAME grabdlgr SOURCES test_grabdlgr.cpp DEPS sixkit_grabdlgr_core)
sixkit_test(NAME grabdlgr_cli SOURCES test_grabdlgr_cli.cpp DEPS sixkit_grabdlgr_core)
