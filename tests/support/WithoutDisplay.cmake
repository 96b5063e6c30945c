# SPDX-License-Identifier: MIT
# cmake -DPROGRAM=... -DOPTION=... -DEXPECT=regex -P WithoutDisplay.cmake
# Runs PROGRAM OPTION where no display can be reached and no Qt platform is
# chosen; passes when it ends with status 0 and its standard output matches
# EXPECT.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
execute_process(COMMAND "${PROGRAM}" "${OPTION}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ${OPTION} ended with ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} ${OPTION} printed\n${out}\nnot matching ${EXPECT}")
endif()
message(STATUS "${PROGRAM} ${OPTION}: ${out}")
