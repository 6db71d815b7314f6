# Draws the speed pictures from the committed sample of the benchmarks'
# figures (tests/speed-sample/), as bench/draw-speed draws the README's,
# and checks them: one SVG per picture the rows name, each well-formed
# (xmllint), each naming every workload and every program of its rows and
# every number of processors they ran on (rows that came later, for
# another way of running or another program, included), and the same bytes
# when drawn again.
#   cmake -DSOURCE_DIR=. -DWORK=folder -DXMLLINT=xmllint -P check-speed-pictures.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
foreach(round first second)
  execute_process(COMMAND ${SOURCE_DIR}/bench/draw-speed --results ${SOURCE_DIR}/tests/speed-sample
                          --output ${WORK}/${round}
                  RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE complaints)
  if(failed OR NOT complaints STREQUAL "")
    message(FATAL_ERROR "bench/draw-speed failed on the sample (${failed}):\n${complaints}")
  endif()
endforeach()

# Each picture's rows, as workload|processors|program.
file(GLOB tables ${SOURCE_DIR}/tests/speed-sample/*.tsv)
set(pictures)
foreach(table IN LISTS tables)
  file(STRINGS ${table} rows)
  list(POP_FRONT rows)
  foreach(row IN LISTS rows)
    string(REPLACE "\t" ";" fields "${row}")
    list(GET fields 0 picture)
    list(GET fields 1 workload)
    list(GET fields 2 role)
    list(GET fields 7 cpus)
    list(APPEND pictures ${picture})
    list(APPEND rows_${picture} "${workload}|${cpus}|${role}")
    list(APPEND cpus_${picture} ${cpus})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES pictures)

foreach(picture IN LISTS pictures)
  set(svg ${WORK}/first/${picture}.svg)
  if(NOT EXISTS ${svg})
    message(FATAL_ERROR "bench/draw-speed drew no ${picture}.svg")
  endif()
  execute_process(COMMAND ${XMLLINT} --noout ${svg} RESULT_VARIABLE failed ERROR_VARIABLE complaints)
  if(failed)
    message(FATAL_ERROR "${picture}.svg is not well-formed XML:\n${complaints}")
  endif()
  file(READ ${svg} drawn)
  # A workload is named under its bars, a program in the key, or as the
  # floor a panel divides by; where the rows differ in their processors,
  # each number of them has panels of its own, which say it.
  list(REMOVE_DUPLICATES cpus_${picture})
  list(LENGTH cpus_${picture} ways)
  foreach(row IN LISTS rows_${picture})
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 workload)
    list(GET fields 1 cpus)
    list(GET fields 2 role)
    string(FIND "${drawn}" "<text>${workload}</text>" workload_at)
    string(FIND "${drawn}" "${role}" role_at)
    set(panel_at 0)
    if(ways GREATER 1 AND cpus EQUAL 1)
      string(FIND "${drawn}" ", 1 processor (log scale)</text>" panel_at)
    elseif(ways GREATER 1)
      string(FIND "${drawn}" ", ${cpus} processors (log scale)</text>" panel_at)
    endif()
    if(workload_at EQUAL -1 OR role_at EQUAL -1 OR panel_at EQUAL -1)
      message(FATAL_ERROR "${picture}.svg does not show the row of ${role} on ${workload} (${cpus} processors)")
    endif()
  endforeach()
  file(SHA256 ${svg} first)
  file(SHA256 ${WORK}/second/${picture}.svg second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "${picture}.svg differs when drawn again")
  endif()
endforeach()
message(STATUS "drew ${pictures}: well-formed, every row shown, the same when drawn again")
