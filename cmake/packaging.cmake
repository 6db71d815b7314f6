# Release archives, made by CPack: for Linux a .tar.gz (the programs under
# bin/, the README and the license at the top, the manual pages under
# share/man/man1); for Windows a .zip of the .exe files, the README, the
# license and the pages as text. Every name carries the version and the
# platform. The Debian package is not CPack's: debian/ builds it from the
# source package, as a distribution does.
#
# The archives are reproducible: every time stamp in them is the commit's,
# as SOURCE_DATE_EPOCH (the reproducible-builds convention, which CPack,
# CMake's TIMESTAMP and mingw-w64's linker honour), and the zips, whose
# entries carry local times and the builder's user, are normalised
# afterwards by strip-nondeterminism.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_failed ERROR_QUIET)
  if(git_failed)
    message(WARNING "Not a git checkout and no SOURCE_DATE_EPOCH: the archives carry today's time stamps")
    string(TIMESTAMP source_date_epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${source_date_epoch}")
endif()
string(TIMESTAMP BATCHCOUNTERS_RELEASE_DATE "%Y-%m-%d" UTC)
set(CPACK_BATCHCOUNTERS_SOURCE_DATE_EPOCH "${source_date_epoch}")

if(WIN32)
  # A Windows program's header holds the time it was linked; mingw-w64's
  # linker writes SOURCE_DATE_EPOCH there instead when it is set.
  foreach(program rudeziv zaroru dadora)
    set_property(TARGET ${program} PROPERTY CXX_LINKER_LAUNCHER
                 ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch})
  endforeach()
endif()

add_subdirectory(${PROJECT_SOURCE_DIR}/man ${CMAKE_BINARY_DIR}/man)

# The README and the license at the top of an archive; an installation
# (`cmake --install`, the Debian package) takes only what it asks for.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT readme
        EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the batchcounters authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Three batch counters: rudeziv, zaroru and dadora")
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(package_platform windows-x64)
  else()
    set(package_platform windows-x86)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalise-zips.cmake)
else()
  set(package_platform linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${package_platform})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Which components an archive takes.
set(CPACK_BUILD_TREE ${CMAKE_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-kinds.cmake)
include(CPack)
