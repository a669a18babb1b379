# Running the lane's programs under wine64, in one throwaway prefix inside the build
# folder, headless (no display, wine's null graphics driver, no wine debug output, no
# Mono or Gecko download). Built on Windows itself, the programs run directly.
#
# cvn_add_wine_test(<name> SOURCES <file>... [LIBS <library>...])
#   A GoogleTest program for Windows (with the lane's test support), run by ctest
#   under wine as one test. Its cases print their own lines, GTEST_SKIP reasons
#   included (a facility wine lacks); scripts/test-windows lists the skipped ones.
# cvn_wine_test_properties(<test>)
#   Gives any other test (a script that starts wine itself, an installer check) the
#   lane's prefix, environment and fixtures; CVN_WINE_ENVIRONMENT holds the variables
#   and CMAKE_CROSSCOMPILING_EMULATOR the wine64 loader.

if(CVN_UNDER_WINE)
  set(CVN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  get_filename_component(CVN_WINE_DIR ${CMAKE_CROSSCOMPILING_EMULATOR} DIRECTORY)
  find_program(CVN_WINESERVER NAMES wineserver wineserver64 PATHS ${CVN_WINE_DIR} REQUIRED)
  set(CVN_WINE_ENVIRONMENT
    "WINEPREFIX=${CVN_WINE_PREFIX}" "WINEARCH=win64" "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml=" "DISPLAY=" "WAYLAND_DISPLAY=")

  # The prefix is made fresh for each run and its wine server ended after the last test.
  add_test(NAME wine_prefix
    COMMAND ${CMAKE_COMMAND} -DPREFIX=${CVN_WINE_PREFIX} -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}
            -DWINESERVER=${CVN_WINESERVER} -P ${CMAKE_CURRENT_LIST_DIR}/make_wine_prefix.cmake)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${CVN_WINE_ENVIRONMENT}" TIMEOUT 120)
  add_test(NAME wine_server_stop COMMAND ${CVN_WINESERVER} -k)
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${CVN_WINE_ENVIRONMENT}"
    TIMEOUT 30)
endif()

function(cvn_wine_test_properties test)
  set_tests_properties(${test} PROPERTIES TIMEOUT 120)
  if(CVN_UNDER_WINE)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${CVN_WINE_ENVIRONMENT}")
  endif()
endfunction()

function(cvn_add_wine_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE cvn_wine_test_support ${T_LIBS})
  cvn_set_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  cvn_wine_test_properties(${name})
endfunction()
