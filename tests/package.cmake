# The user's Debian package, built once for the test run (a fixture) and checked installed.
# Only that component: dpkg-shlibdeps is most of the time.
add_test(NAME package_deb_build
  COMMAND ${CMAKE_CPACK_COMMAND} -G DEB --config ${PROJECT_BINARY_DIR}/CPackConfig.cmake
          -D CPACK_COMPONENTS_ALL=runtime
          -B ${PROJECT_BINARY_DIR}/tests/package-out
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
set_tests_properties(package_deb_build PROPERTIES
  FIXTURES_SETUP senvix_deb LABELS package TIMEOUT 600)
add_test(NAME package_deb_install
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/package/check_deb.sh
          ${PROJECT_BINARY_DIR}/tests/package-out ${SENVIX_VERSION})
set_tests_properties(package_deb_install PROPERTIES
  FIXTURES_REQUIRED senvix_deb LABELS package TIMEOUT 120)
