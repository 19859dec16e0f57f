# GoogleTest, built from Debian's sources for the target, and the helper that
# registers one test executable per area. CTest runs each suite of an
# executable as its own test (so long suites run beside the rest under -j);
# every run goes through the Wine launcher (CMAKE_CROSSCOMPILING_EMULATOR).
# Each entry names itself to the launcher (RATEPROBE_TEST_ENTRY), which has
# the program write its XML report under that name into the run's folder and
# reads the verdict from it when Wine's own exit crashes (see cmake/wine-run).
set(RATEPROBE_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources")
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(RATEPROBE_FIXTURE_SCRIPT ${CMAKE_SOURCE_DIR}/tests/fixtures/fixture)
# The time limit of a test that takes a machine lock (RATEPROBE_MACHINE_LOCK,
# see cmake/wine-run). Its wait for the lock counts towards it, and another
# test run on the machine may hold the lock for minutes (beside other runs
# on a loaded machine, the whole loopback run waited nearly two for it).
set(RATEPROBE_LOCKED_TEST_TIMEOUT 600)

# rateprobe_add_test_executable(<name> SOURCES ... LIBS ... [FIXTURES ...]
#                               [TIMEOUT s] [RUN_SERIAL_SUITES ...])
function(rateprobe_add_test_executable name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;FIXTURES;RUN_SERIAL_SUITES" ${ARGN})
  # Every test program carries the program's manifest: the native controls
  # and message boxes it opens are then the ones the program's users see.
  add_executable(${name} ${T_SOURCES} ${RATEPROBE_MANIFEST_RC})
  target_compile_options(${name} PRIVATE ${RATEPROBE_WARNINGS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  # One CTest entry per suite found in the sources.
  set(suites "")
  foreach(src ${T_SOURCES})
    file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST)\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^[A-Z_]+\\(([A-Za-z0-9_]+).*" "\\1" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src})
  endforeach()
  list(REMOVE_DUPLICATES suites)
  foreach(suite ${suites})
    add_test(NAME ${name}.${suite}
             COMMAND ${name} --gtest_filter=${suite}.*:*/${suite}.*)
    # ENVIRONMENT_MODIFICATION, not ENVIRONMENT: the tests' own lists set
    # ENVIRONMENT for the locks they take, which would replace the name.
    set_tests_properties(${name}.${suite} PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT_MODIFICATION RATEPROBE_TEST_ENTRY=set:${name}.${suite})
    if(T_FIXTURES)
      set_tests_properties(${name}.${suite} PROPERTIES FIXTURES_REQUIRED "${T_FIXTURES}")
    endif()
    if(suite IN_LIST T_RUN_SERIAL_SUITES)
      set_tests_properties(${name}.${suite} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()

# A fixture: a real server started before the tests that need it and stopped
# after them (tests/fixtures/fixture start|stop <name>).
function(rateprobe_add_fixture name)
  add_test(NAME fixture.${name}.start COMMAND ${RATEPROBE_FIXTURE_SCRIPT} start ${name})
  add_test(NAME fixture.${name}.stop COMMAND ${RATEPROBE_FIXTURE_SCRIPT} stop ${name})
  set_tests_properties(fixture.${name}.start PROPERTIES FIXTURES_SETUP ${name} TIMEOUT 60)
  set_tests_properties(fixture.${name}.stop PROPERTIES FIXTURES_CLEANUP ${name} TIMEOUT 60)
endfunction()
