# A fresh wine prefix for the lane's tests: the old one's server is ended and its
# folder removed, then wineboot builds a new one and its server is kept
# running so that each test program starts in about a second.
#   cmake -DPREFIX=<folder> -DWINE=<wine64> -DWINESERVER=<wineserver> -P make_wine_prefix.cmake
execute_process(COMMAND ${WINESERVER} -k ERROR_QUIET OUTPUT_QUIET)
file(REMOVE_RECURSE ${PREFIX})
# Output goes to a file, not a pipe: the server wineboot starts lives on and would
# hold a pipe open, and this script would wait for it for ever.
set(log ${PREFIX}.log)
execute_process(COMMAND ${WINE} wineboot -i RESULT_VARIABLE booted OUTPUT_FILE ${log} ERROR_FILE ${log})
if(NOT booted EQUAL 0 OR NOT EXISTS ${PREFIX}/drive_c/windows/system32/reg.exe)
  file(READ ${log} text)
  message(FATAL_ERROR "wineboot could not make the prefix ${PREFIX} (${booted}):\n${text}")
endif()
# No display: the null graphics driver, so windows can be made and sized with none.
execute_process(COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f
                RESULT_VARIABLE driver OUTPUT_FILE ${log} ERROR_FILE ${log})
if(NOT driver EQUAL 0)
  message(FATAL_ERROR "could not choose wine's null graphics driver (${driver})")
endif()
# A new server, and the desktop made again with that driver here, where its output
# goes to the file: made by the first test that needs a window, it would keep that
# test's output pipe open and ctest would wait for it. Both stay until
# wine_server_stop ends them.
execute_process(COMMAND ${WINESERVER} -k ERROR_QUIET OUTPUT_QUIET)
execute_process(COMMAND ${WINESERVER} -w ERROR_QUIET OUTPUT_QUIET)
execute_process(COMMAND ${WINE} wineboot OUTPUT_FILE ${log} ERROR_FILE ${log})
execute_process(COMMAND ${WINESERVER} -p OUTPUT_FILE ${log} ERROR_FILE ${log})
message("wine prefix ready: ${PREFIX}")
