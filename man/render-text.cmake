# Renders a manual page as plain text for the Windows archives, where there
# is no man: groff's ASCII device on one continuous page (-rcR=1, as man
# renders for a terminal), with grotty's bold, underline and overstrike
# left out, and runs of blank lines squeezed to one as man does.
#   cmake -DGROFF=groff -DPAGE=page.1 -DOUTPUT=page.txt -P render-text.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${GROFF}" -man -t -ww -rcR=1 -Tascii -P-cbou "${PAGE}"
                OUTPUT_VARIABLE text ERROR_VARIABLE warnings RESULT_VARIABLE failed)
if(failed OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff could not render ${PAGE} cleanly:\n${warnings}")
endif()
string(REGEX REPLACE "^\n+" "" text "${text}")
string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
