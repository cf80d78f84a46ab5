sixkit_test(NAME sixrun_display SOURCES test_sixrun_display.cpp DEPS sixkit_apple)
