# Debian's machine-readable copyright file, made from LICENSE: the holders
# of its Copyright line, and the license's text as the License paragraph
# (every line indented, blank lines written " ."), with the maintainer of
# debian/control as the contact. It is kept in the repository as
# debian/copyright; with CHECK=ON this only compares, and fails if LICENSE
# and debian/copyright have drifted apart.
#   cmake -DSOURCE_DIR=. [-DCHECK=ON] -P cmake/debian-copyright.cmake
cmake_minimum_required(VERSION 3.25)

file(READ ${SOURCE_DIR}/LICENSE license_text)
string(REGEX MATCH "\nCopyright \\(c\\) ([^\n]*)\n" found "${license_text}")
if(found STREQUAL "")
  message(FATAL_ERROR "LICENSE has no line 'Copyright (c) HOLDERS'")
endif()
set(copyright_holders "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" license_text "${license_text}")
string(REGEX REPLACE "\n$" "" license_text "${license_text}")
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")

file(STRINGS ${SOURCE_DIR}/debian/control maintainer REGEX "^Maintainer: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Maintainer: " "" maintainer "${maintainer}")

string(CONFIGURE [[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: batchcounters
Upstream-Contact: @maintainer@

Files: *
Copyright: @copyright_holders@
License: Expat
 @license_text@
]] copyright @ONLY)

set(kept ${SOURCE_DIR}/debian/copyright)
if(CHECK)
  file(READ ${kept} kept_text)
  if(NOT kept_text STREQUAL copyright)
    message(FATAL_ERROR "debian/copyright no longer matches LICENSE: "
                        "cmake -DSOURCE_DIR=. -P cmake/debian-copyright.cmake writes it anew")
  endif()
else()
  file(WRITE ${kept} "${copyright}")
endif()
