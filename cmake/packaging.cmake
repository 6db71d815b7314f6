# Release archives, made by CPack: for Linux a .tar.gz (the programs under
# bin/, the README and the license at the top, the manual pages under
# share/man/man1) and a .deb (the programs in /usr/bin, the pages in
# /usr/share/man/man1, the README, the copyright file and the changelog in
# /usr/share/doc/batchcounters); for Windows a .zip of the .exe files, the
# README, the license and the pages as text. Every name carries the version
# and the platform.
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
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_BATCHCOUNTERS_SOURCE_DATE_EPOCH "${source_date_epoch}")

if(WIN32)
  # A Windows program's header holds the time it was linked; mingw-w64's
  # linker writes SOURCE_DATE_EPOCH there instead when it is set.
  foreach(program rudeziv zaroru dadora)
    set_property(TARGET ${program} PROPERTY CXX_LINKER_LAUNCHER
                 ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${source_date_epoch})
  endforeach()
endif()

set(maintainer "Seed 700f633a maintainers <maintainers@users.noreply.c-seed-700f633a.example>")

add_subdirectory(${PROJECT_SOURCE_DIR}/man ${CMAKE_BINARY_DIR}/man)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT readme)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/${PROJECT_NAME} COMPONENT documentation)
if(NOT WIN32)
  # Debian's machine-readable copyright file, from LICENSE: its holders,
  # and the license's text as the License paragraph (every line indented,
  # blank lines written " .").
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
  string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" found "${license_text}")
  set(copyright_holders "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" license_text "${license_text}")
  string(REGEX REPLACE "\n$" "" license_text "${license_text}")
  string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
  string(REPLACE "\n" "\n " license_text "${license_text}")
  file(CONFIGURE OUTPUT debian/copyright @ONLY CONTENT [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Upstream-Contact: @maintainer@

Files: *
Copyright: @copyright_holders@
License: Expat
 @license_text@
]])
  # A native package's changelog, dated by the commit, compressed as
  # Debian policy asks (gzip -9n: no name, no time stamp).
  file(CONFIGURE OUTPUT debian/changelog @ONLY CONTENT [[
@PROJECT_NAME@ (@PROJECT_VERSION@) unstable; urgency=medium

  * Release @PROJECT_VERSION@ of rudeziv, zaroru and dadora, with their
    manual pages.

 -- @maintainer@  @changelog_date@
]])
  execute_process(COMMAND gzip -9n -c debian/changelog
                  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                  OUTPUT_FILE ${CMAKE_BINARY_DIR}/debian/changelog.gz
                  RESULT_VARIABLE gzip_failed)
  if(gzip_failed)
    message(FATAL_ERROR "gzip could not compress debian/changelog")
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz
          DESTINATION share/doc/${PROJECT_NAME} COMPONENT documentation)
endif()

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the batchcounters authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Three batch counters: rudeziv, zaroru and dadora")
# The extended description, one Debian paragraph; lines indented by two
# spaces show as they are.
set(CPACK_PACKAGE_DESCRIPTION "Three small batch programs. Each reads one input file of a fixed name
from the current folder, computes one number and writes it, ended by
CR LF, to an output file of a fixed name:
  rudeziv: the fewest cache misses of a run of requests;
  zaroru:  how many entries of a list move when it is sorted;
  dadora:  the pairing product of a run of characters, modulo 10007.
Each has a manual page.")
set(CPACK_PACKAGE_CONTACT "${maintainer}")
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
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${package_platform})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Which components each kind of package takes, and where it puts them.
set(CPACK_BUILD_TREE ${CMAKE_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package-kinds.cmake)
include(CPack)
