# Install rules and CPack packages. Components: "runtime" is the program users install
# (senvix-ppg); "devtools" holds the local research server for trying the server side
# (senvix-ppg-devtools), never part of the user package.
include(GNUInstallDirs)

if(WIN32)
  # windeployqt adds the Qt libraries beside the program afterwards (see README).
  install(TARGETS senvix_ppg app RUNTIME DESTINATION . COMPONENT runtime
          LIBRARY DESTINATION . COMPONENT runtime)
  set(CPACK_GENERATOR ZIP NSIS)
else()
  # The app library is private to the program: it lives in its own folder and is found
  # through a run path relative to the program, so the tree can be moved as a whole.
  set(SENVIX_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/senvix-ppg)
  set_target_properties(senvix_ppg PROPERTIES INSTALL_RPATH "$ORIGIN/../${SENVIX_PRIVATE_LIBDIR}")
  set_target_properties(app PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS senvix_ppg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(TARGETS app LIBRARY DESTINATION ${SENVIX_PRIVATE_LIBDIR} COMPONENT runtime
          NAMELINK_SKIP)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/senvix-ppg.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT runtime)
  foreach(size ${SENVIX_ICON_SIZES})
    install(FILES ${SENVIX_ICON_PNG_DIR}/${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME senvix-ppg.png COMPONENT runtime)
  endforeach()
  if(TARGET senvix_research_server)
    install(TARGETS senvix_research_server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT devtools)
  endif()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_PACKAGE_NAME senvix-ppg)
set(CPACK_PACKAGE_VENDOR Senvix)
set(CPACK_PACKAGE_CONTACT "Senvix <support@senvix.invalid>")
set(CPACK_PACKAGE_VERSION ${SENVIX_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Research PPG measurements with the Senvix Bluetooth LE sensor")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Senvix PPG")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime devtools)
set(CPACK_COMPONENT_RUNTIME_DISPLAY_NAME "Senvix PPG")
set(CPACK_COMPONENT_DEVTOOLS_DISPLAY_NAME "Development research server")
set(CPACK_COMPONENT_DEVTOOLS_DISABLED ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME senvix-ppg)
set(CPACK_DEBIAN_DEVTOOLS_PACKAGE_NAME senvix-ppg-devtools)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plug-ins and fonts are loaded at run time, so shlibdeps cannot see them: the SQLite driver
# holds the catalogue, and the Korean texts need a CJK font.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libqt6sql6-sqlite")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-noto-cjk")

set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_generator_options.cmake)
set(CPACK_ARCHIVE_RUNTIME_FILE_NAME senvix-ppg-${SENVIX_VERSION}-${CMAKE_SYSTEM_NAME})
set(CPACK_ARCHIVE_DEVTOOLS_FILE_NAME senvix-ppg-devtools-${SENVIX_VERSION}-${CMAKE_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
include(CPack)
