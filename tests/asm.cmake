sixkit_test(NAME asm DEPS sixkit_isa SOURCES asm_encoding_test.cpp asm_module_test.cpp asm_driver_test.cpp
  asm_safety_test.cpp asm_cases_test.cpp asm_diagnostics_test.cpp asm_manual_test.cpp
  asm_make_test.cpp asm_location_test.cpp)
# The case files become tests when the binary is built: a new or changed case file rebuilds it,
# so that CTest finds the new list.
file(GLOB _sixkit_asm_cases CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/asm/ok/*
     ${CMAKE_CURRENT_SOURCE_DIR}/asm/err/*)
set_property(SOURCE asm_cases_test.cpp APPEND PROPERTY OBJECT_DEPENDS ${_sixkit_asm_cases})
