# The unit tests and in-process headless tests, built for WebAssembly and
# run under node by CTest: the same platform and module code the page runs.
# Left out, as they mean nothing here: the tests that run the program as a
# process or fork one (scenario/, profile_test: a second writer, file locks,
# signals; winmain_test: a second instance), those of the native backends
# (keys_test: xkbcommon; sound_test: SDL's audio; moveimage_test and
# assets_test read PNG and the generators, which are native tools).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(tests ${CMAKE_SOURCE_DIR}/tests)
add_library(testsupport_web STATIC
  ${tests}/support/temp_dir.cpp
  ${tests}/support/platform_test.cpp
  ${tests}/support/trace_file.cpp
  ${tests}/support/windows.cpp
  ${tests}/support/fonts.cpp
  ${tests}/support/inspector.cpp)
target_include_directories(testsupport_web PUBLIC ${tests} ${CMAKE_SOURCE_DIR})
target_link_libraries(testsupport_web PUBLIC zembrast_module platform_internals gtest)

add_executable(zembrast_web_tests
  ${tests}/platform/geometry_test.cpp
  ${tests}/platform/inifile_test.cpp
  ${tests}/platform/queue_test.cpp
  ${tests}/platform/window_test.cpp
  ${tests}/platform/strings_test.cpp
  ${tests}/platform/script_test.cpp
  ${tests}/saver/settings_test.cpp
  ${tests}/saver/hook_test.cpp
  ${tests}/saver/arrow_test.cpp
  ${tests}/saver/dismiss_test.cpp
  ${tests}/saver/scramble_test.cpp
  ${tests}/saver/config_test.cpp
  ${tests}/saver/prompt_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web_test.cpp)
target_link_libraries(zembrast_web_tests PRIVATE testsupport_web zrc_readers gtest_main)
target_include_directories(zembrast_web_tests PRIVATE ${CMAKE_SOURCE_DIR}/tools/rc)
target_compile_definitions(zembrast_web_tests PRIVATE ZEMBRAST_PASS_CONSTANT=${ZEMBRAST_PASS_CONSTANT}
  SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZRC_JS="$<TARGET_FILE:zrc>")
zembrast_node_program(zembrast_web_tests)
include(GoogleTest)
include(${tests}/labels.cmake)
gtest_discover_tests(zembrast_web_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX "Wasm."
  PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
zembrast_label_discovered(zembrast_web_tests)
add_test(NAME Labels.EveryTestHasOne
         COMMAND ${CMAKE_COMMAND} -DCTEST=${CMAKE_CTEST_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -P ${tests}/labels_check.cmake)
zembrast_label_added_tests()
