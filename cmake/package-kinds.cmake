# Read by CPack for each kind of package: a .deb installs under /usr with
# the README as documentation; an archive holds bin/ and the README.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(package_parts programs documentation)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
else()
  set(package_parts programs readme)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(part IN LISTS package_parts)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_BUILD_TREE}" "${CPACK_PACKAGE_NAME}" ${part} /)
endforeach()
