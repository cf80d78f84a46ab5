sixkit_test(NAME audit_snd2c SOURCES test_audit_snd2c.cpp DEPS sixkit_snd2c_core)
