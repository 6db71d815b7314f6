# The programs are built for Windows and run under Wine: the whole-program
# cases, each through a case_runner built for this machine with Wine as the
# launcher, and the unit tests of the file layer, of rudeziv's file boundary,
# of the rules above the host calls and of dadora's walk, built for Windows
# with GoogleTest from its sources, each through wine-run. Both run a
# program again where Wine itself failed to run it (its server went away,
# or did not start), and only then.
# One Wine server serves the whole run: the wine.start fixture starts it (and
# makes the Wine prefix the first time), and it stays until wine.stop ends
# it, after the last test, whether the tests passed or not; every test runs
# in its prefix with its server. The 32-bit programs run in a 32-bit prefix
# of their own.
set(CASE_RUNNER "${PROJECT_SOURCE_DIR}/build/release/tests/case_runner" CACHE FILEPATH
    "case_runner built for this machine (by the release preset)")
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  find_program(WINE wine64 PATHS /usr/lib/wine REQUIRED)
  set(wine_architecture win64)
else()
  find_program(WINE wine PATHS /usr/lib/wine NO_DEFAULT_PATH REQUIRED)
  set(wine_architecture win32)
endif()
get_filename_component(wine_folder ${WINE} DIRECTORY)
find_program(WINESERVER wineserver PATHS ${wine_folder} /usr/lib/wine REQUIRED)

set(case_runner ${CASE_RUNNER})
set(case_launcher --launcher ${WINE})
get_filename_component(runner_folder ${CASE_RUNNER} DIRECTORY)
set(case_fuse --fuse ${runner_folder}/faulty_fs)
set(wine_run ${CMAKE_CURRENT_SOURCE_DIR}/wine-run ${runner_folder}/wine_failed ${WINE})
add_program_cases(rudeziv)
add_program_cases(zaroru)
add_program_cases(dadora)

set(GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources, to build it for Windows")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_library(test_main STATIC test_main.cpp)
target_link_libraries(test_main PUBLIC GTest::gtest)
add_executable(textfiles_test textfiles_reading_test.cpp textfiles_files_test.cpp textfiles_host_win32_test.cpp)
target_link_libraries(textfiles_test PRIVATE textfiles hostcalls test_main)
target_include_directories(textfiles_test PRIVATE ${PROJECT_SOURCE_DIR}/textfiles)
link_runtime_statically(textfiles_test)
add_test(NAME textfiles_test COMMAND ${wine_run} $<TARGET_FILE:textfiles_test>)
set_tests_properties(textfiles_test PROPERTIES LABELS unit)
# The planner held to the linear scan, the sizes of its tables on this
# platform's word size, and its file boundary with the host's calls failing,
# as Windows codes.
add_executable(planner_test planner_test.cpp planner_sizing_test.cpp planner_files_test.cpp planner_fastpaths_test.cpp)
target_link_libraries(planner_test PRIVATE planner planner_emulated test_main)
link_runtime_statically(planner_test)
add_test(NAME planner_test COMMAND ${wine_run} $<TARGET_FILE:planner_test>)
set_tests_properties(planner_test PROPERTIES LABELS unit)

# The rules above the raw host calls, with Windows codes failing beneath
# them.
add_executable(host_policy_test host_policy_test.cpp)
target_link_libraries(host_policy_test PRIVATE textfiles planner test_main)
link_runtime_statically(host_policy_test)
add_test(NAME host_policy_test COMMAND ${wine_run} $<TARGET_FILE:host_policy_test>)
set_tests_properties(host_policy_test PROPERTIES LABELS unit)

# dadora's walk held to the step-by-step walk with each form of its rounds,
# and the rounds' fast forms to their plain ones: a 64-bit program takes the
# AVX-512 rounds where the processor has them and the group table elsewhere,
# and both hold the AVX-512 kernel built against SIMDe (scalar code on
# 32-bit Windows, which has no SSE2) to the plain definition.
add_executable(pairing_test pairing_test.cpp)
target_link_libraries(pairing_test PRIVATE pairing pairing_emulated test_main)
link_runtime_statically(pairing_test)
add_test(NAME pairing_test COMMAND ${wine_run} $<TARGET_FILE:pairing_test>)
set_tests_properties(pairing_test PROPERTIES LABELS unit)
add_executable(fastpaths_test textfiles_fastpaths_test.cpp pairing_fastpaths_test.cpp)
target_link_libraries(fastpaths_test PRIVATE textfiles pairing pairing_emulated fastpaths test_main)
link_runtime_statically(fastpaths_test)
add_test(NAME fastpaths_test COMMAND ${wine_run} $<TARGET_FILE:fastpaths_test>)
set_tests_properties(fastpaths_test PROPERTIES LABELS unit)

set(wine_environment
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEARCH=${wine_architecture} WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= WINESERVER=${WINESERVER})
add_test(NAME wine.start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-session start ${WINE} ${WINESERVER})
add_test(NAME wine.stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-session stop ${WINE} ${WINESERVER})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

get_property(all_tests DIRECTORY PROPERTY TESTS)
foreach(test IN LISTS all_tests)
  set_property(TEST ${test} PROPERTY ENVIRONMENT ${wine_environment})
  set_property(TEST ${test} PROPERTY ENVIRONMENT_MODIFICATION DISPLAY=unset:)
  if(NOT test MATCHES "^wine[.]")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
  endif()
endforeach()
