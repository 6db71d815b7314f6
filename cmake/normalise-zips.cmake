# Run by CPack after it made the zips: a zip entry holds its time as local
# DOS time and, in an extra field, the builder's user and group, so the
# same files zipped in another time zone or by another user differ.
# strip-nondeterminism, Debian's tool for that, rewrites every entry with
# the commit's time and no user.
find_program(STRIP_NONDETERMINISM strip-nondeterminism)
if(NOT STRIP_NONDETERMINISM)
  message(FATAL_ERROR "The zips need strip-nondeterminism to be reproducible (Debian package strip-nondeterminism)")
endif()
foreach(archive IN LISTS CPACK_PACKAGE_FILES)
  if(archive MATCHES "\\.zip$")
    execute_process(COMMAND ${STRIP_NONDETERMINISM} --type zip --timestamp ${CPACK_BATCHCOUNTERS_SOURCE_DATE_EPOCH} ${archive}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "strip-nondeterminism could not normalise ${archive}")
    endif()
  endif()
endforeach()
