# Checks that EXE imports no DLL beyond those that come with every Windows:
# the C++ runtime and its helpers must be linked in, not shipped beside it.
# With OPTIONAL, a missing EXE is skipped, except in CI, where it must be
# there.
cmake_minimum_required(VERSION 3.25)
if(OPTIONAL AND NOT EXISTS ${EXE})
  if("$ENV{CI}" STREQUAL "" OR "$ENV{CI}" STREQUAL "false")
    message("Skipped: ${EXE} was not built")
    return()
  endif()
  message(FATAL_ERROR "${EXE} was not built")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${EXE}
                OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${EXE} failed (${status})")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no imported DLL found in ${EXE}")
endif()
# shlwapi.dll is part of every Windows since 2000: libmpg123, in adpcm.exe,
# takes its file-name helpers from it.
set(system_dlls kernel32.dll msvcrt.dll shlwapi.dll)
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  string(TOLOWER "${dll}" dll_lower)
  if(NOT dll_lower IN_LIST system_dlls)
    message(FATAL_ERROR "${EXE} needs ${dll}, which Windows does not have")
  endif()
  message(STATUS "imports ${dll}")
endforeach()
