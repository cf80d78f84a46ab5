sixkit_test(NAME asm SOURCES asm_encoding_test.cpp asm_module_test.cpp asm_driver_test.cpp asm_safety_test.cpp asm_cases_test.cpp)
