# Read by cpack once for each generator (CPACK_PROJECT_CONFIG_FILE): the .deb carries the
# licence and the third-party notices as Debian's machine-readable share/doc/quarn/copyright,
# every other package as share/doc/quarn/LICENSE and THIRD-PARTY-NOTICES. The .deb has the
# man page gzipped and Debian's changelog.Debian.gz, the others the page as it is. Each
# package is the install of the components named here, in one tree
# (CPACK_INSTALL_CMAKE_PROJECTS: build directory, project, component, subdirectory).

list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 quarn_build_dir)
if(CPACK_GENERATOR STREQUAL "DEB")
  set(quarn_components Unspecified debian_copyright debian_docs)
else()
  set(quarn_components Unspecified licence man)
endif()
set(CPACK_INSTALL_CMAKE_PROJECTS "")
foreach(component IN LISTS quarn_components)
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS "${quarn_build_dir}" quarn "${component}" /)
endforeach()
