# Read by CPack for each kind of archive: it holds bin/, the README, the
# license and the manual pages.
if(NOT CPACK_BATCHCOUNTERS_MANUAL_PAGES)
  message(FATAL_ERROR "The archives need the manual pages, which this build left out: install go-md2man "
                      "(and groff for the Windows archives), then configure again")
endif()
# Every time stamp the archives carry is the commit's.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_BATCHCOUNTERS_SOURCE_DATE_EPOCH}")
set(package_parts programs readme manuals)
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(part IN LISTS package_parts)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_BUILD_TREE}" "${CPACK_PACKAGE_NAME}" ${part} /)
endforeach()
