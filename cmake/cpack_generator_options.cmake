# Read by CPack once per generator. The .tar.gz unpacks into its own folder; for the Debian
# package the same switch would move every file out of /usr.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
