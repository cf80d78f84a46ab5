sixkit_test(NAME audit_asm SOURCES test_audit_asm.cpp)
