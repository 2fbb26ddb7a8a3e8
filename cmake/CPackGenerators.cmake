# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE): the .deb carries the
# licence as Debian's machine-readable share/doc/quarn/copyright, every other package as
# share/doc/quarn/LICENSE. Each package is the install of the components named here, in one
# tree (CPACK_INSTALL_CMAKE_PROJECTS: build directory, project, component, subdirectory).

list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 quarn_build_dir)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(quarn_components Unspecified debian_copyright)
else()
  set(quarn_components Unspecified licence)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS quarn_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${quarn_build_dir}" quarn "${component}" /)
endforeach()
