# The programs are built for Windows: only the whole-program cases run, each
# through a case_runner built for this machine, with Wine as the launcher.
# One Wine server serves the whole run: the wine.start fixture starts it
# (and makes the Wine prefix the first time), wine.stop ends it.
set(CASE_RUNNER "${PROJECT_SOURCE_DIR}/build/release/tests/case_runner" CACHE FILEPATH
    "case_runner built for this machine (by the release preset)")
find_program(WINE64 wine64 PATHS /usr/lib/wine REQUIRED)
get_filename_component(wine_folder ${WINE64} DIRECTORY)
find_program(WINESERVER wineserver PATHS ${wine_folder} /usr/lib/wine REQUIRED)

set(case_runner ${CASE_RUNNER})
set(case_launcher --launcher ${WINE64})
get_filename_component(runner_folder ${CASE_RUNNER} DIRECTORY)
set(case_fuse --fuse ${runner_folder}/faulty_fs)
add_program_cases(rudeziv)
add_program_cases(zaroru)
add_program_cases(dadora)

set(wine_environment
    WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    WINESERVER=${WINESERVER})
add_test(NAME wine.start COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-session start ${WINE64} ${WINESERVER})
add_test(NAME wine.stop COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/wine-session stop ${WINE64} ${WINESERVER})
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
