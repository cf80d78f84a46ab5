sixkit_test(NAME machine_cpu
  SOURCES test_machine_cpu.cpp machine_programs.cpp machine_opcodes.cpp
  DEPS sixkit_machine)
sixkit_test(NAME machine_firmware SOURCES test_machine_firmware.cpp DEPS sixkit_machine)
sixkit_test(NAME machine_iie SOURCES test_machine_iie.cpp DEPS sixkit_machine)
