# Release archives, made by CPack: for Linux a .tar.gz (the programs under
# bin/, the README at the top) and a .deb (the programs in /usr/bin, the
# README under /usr/share/doc); for Windows a .zip of the .exe files and the
# README. Every name carries the version and the platform.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT readme)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/${PROJECT_NAME} COMPONENT documentation)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The batch counters' developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Three batch counters: rudeziv, zaroru and dadora")
set(CPACK_PACKAGE_CONTACT "The batch counters' developers <batchcounters@localhost>")
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(package_platform windows-x64)
  else()
    set(package_platform windows-x86)
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  set(package_platform linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_GENERATOR TGZ DEB)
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
