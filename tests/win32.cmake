# The host's Win32 layer and resources: cross-compiled with MinGW-w64 (tests/win32, an external
# project) and run under Wine in a throw-away prefix. Missing tools fail these tests; they are
# never skipped.
find_program(MINGW_CXX x86_64-w64-mingw32-g++)
find_program(MINGW_WINDRES x86_64-w64-mingw32-windres)
set(SENVIX_WIN32_TESTS_DIR ${PROJECT_BINARY_DIR}/win32-tests)
set(SENVIX_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)
set(SENVIX_WINE_ENV sh ${CMAKE_CURRENT_SOURCE_DIR}/win32/wine_env.sh)
set(SENVIX_WIN32_GROUPS arguments title_bar console com exit_codes)

if(MINGW_CXX AND MINGW_WINDRES)
  include(ExternalProject)
  set(win32_args
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DSENVIX_SOURCE_DIR=${PROJECT_SOURCE_DIR}
    -DSENVIX_PROJECT_VERSION=${PROJECT_VERSION}
    -DSENVIX_BUILD_NUMBER=${SENVIX_BUILD_NUMBER}
    -DSENVIX_ICON_FILE=${SENVIX_ICON_FILE})
  if(CCACHE_PROGRAM)
    list(APPEND win32_args -DCMAKE_CXX_COMPILER_LAUNCHER=${CCACHE_PROGRAM})
  endif()
  ExternalProject_Add(senvix_win32_tests
    SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/win32
    BINARY_DIR ${SENVIX_WIN32_TESTS_DIR}
    CMAKE_ARGS ${win32_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS senvix_icons)

  add_test(NAME win32_wine_prefix COMMAND ${SENVIX_WINE_ENV} setup ${SENVIX_WINE_PREFIX})
  add_test(NAME win32_wine_prefix_cleanup COMMAND ${SENVIX_WINE_ENV} cleanup ${SENVIX_WINE_PREFIX})
  set_tests_properties(win32_wine_prefix PROPERTIES FIXTURES_SETUP wine LABELS win32 TIMEOUT 300)
  set_tests_properties(win32_wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine LABELS win32)
  foreach(group ${SENVIX_WIN32_GROUPS})
    add_test(NAME win32_${group}
      COMMAND ${SENVIX_WINE_ENV} run ${SENVIX_WINE_PREFIX}
              ${SENVIX_WIN32_TESTS_DIR}/win32_layer_test.exe ${group}
      WORKING_DIRECTORY ${SENVIX_WIN32_TESTS_DIR})
  endforeach()
  add_test(NAME win32_resources
    COMMAND ${SENVIX_WINE_ENV} run ${SENVIX_WINE_PREFIX}
            ${SENVIX_WIN32_TESTS_DIR}/win32_resources_test.exe
    WORKING_DIRECTORY ${SENVIX_WIN32_TESTS_DIR})
  foreach(t ${SENVIX_WIN32_GROUPS} resources)
    set_tests_properties(win32_${t} PROPERTIES
      FIXTURES_REQUIRED wine LABELS win32 TIMEOUT 120 FAIL_REGULAR_EXPRESSION "FAILED")
  endforeach()
else()
  foreach(t ${SENVIX_WIN32_GROUPS} resources)
    add_test(NAME win32_${t} COMMAND sh -c
      "echo 'MinGW-w64 cross compiler not found: install g++-mingw-w64-x86-64 (scripts/install-deps.sh)' >&2; exit 1")
    set_tests_properties(win32_${t} PROPERTIES LABELS win32)
  endforeach()
endif()
