# Install layout and packages. `cmake --install` puts quarn in <prefix>/bin, its man page and
# shell completions under <prefix>/share, the README and LICENSE in <prefix>/share/doc/quarn;
# `cpack` in the build directory makes a .tar.gz of that tree and, on Debian-like systems, a
# .deb, which carries the licence as share/doc/quarn/copyright instead of LICENSE. The npm
# packages: cmake/NpmPackages.cmake.

# LICENSE is the licence's one text: the man page takes its copyright line, the .deb's
# copyright file the whole of it.
set(QUARN_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUARN_LICENSE_FILE})
file(READ ${QUARN_LICENSE_FILE} quarn_license)
if(NOT quarn_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no \"Copyright (c) ...\" line followed by the licence text")
endif()
set(QUARN_COPYRIGHT "${CMAKE_MATCH_1}")
# Debian's form of a licence text: each line indented by one space, an empty line as " .".
string(REGEX REPLACE "\n\n" "\n.\n" QUARN_LICENSE_PARAGRAPH "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " QUARN_LICENSE_PARAGRAPH " ${QUARN_LICENSE_PARAGRAPH}")
set(quarn_generated_docs ${PROJECT_BINARY_DIR}/generated/doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${quarn_generated_docs}/copyright @ONLY)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/quarn)
# Each in its own component, so that cmake/CPackGenerators.cmake gives each package its own.
install(FILES ${QUARN_LICENSE_FILE} DESTINATION share/doc/quarn COMPONENT licence)
install(FILES ${quarn_generated_docs}/copyright DESTINATION share/doc/quarn
        COMPONENT debian_copyright EXCLUDE_FROM_ALL)

include(${CMAKE_CURRENT_LIST_DIR}/ManAndCompletions.cmake)
quarn_man_and_completions(${PROJECT_SOURCE_DIR}/src/assets/templates ${quarn_generated_docs})
install(FILES ${quarn_generated_docs}/quarn.1 DESTINATION share/man/man1)
install(FILES ${quarn_generated_docs}/quarn.bash DESTINATION share/bash-completion/completions
        RENAME quarn)
install(FILES ${quarn_generated_docs}/_quarn DESTINATION share/zsh/site-functions)
install(FILES ${quarn_generated_docs}/quarn.fish DESTINATION share/fish/vendor_completions.d)

include(${CMAKE_CURRENT_LIST_DIR}/NpmPackages.cmake)

set(QUARN_PACKAGE_CONTACT "quarn maintainers <maintainers@quarn.invalid>" CACHE STRING
    "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME quarn)
set(CPACK_PACKAGE_VENDOR quarn)
set(CPACK_PACKAGE_CONTACT "${QUARN_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Puts ready-made React + TypeScript + Tailwind CSS components into a web project")
set(CPACK_PACKAGE_DESCRIPTION
    "quarn init prepares a Next.js-style project; quarn add writes one component's source \
file into it, from the registry named in quarn.json or from the copy built into the program, \
and runs npm install for the packages the component imports.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackGenerators.cmake)

if(APPLE)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the executable links (libc6, libstdc++6, libgcc-s1).
# libcurl is opened with dlopen on the first registry request, out of its sight, so its
# package is named here, at the oldest version that has the URL API the fetch uses (older
# protocol options are used when the library lacks the named ones).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(QUARN_CURL_LIBRARY MATCHES "gnutls")
  set(quarn_curl_package libcurl3-gnutls)
elseif(QUARN_CURL_LIBRARY MATCHES "nss")
  set(quarn_curl_package libcurl3-nss)
else()
  set(quarn_curl_package libcurl4)
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${quarn_curl_package} (>= 7.62.0)")
# HTTPS to the default registry needs the trust store; npm serves the four components that
# have npm dependencies. Without either, quarn still works for the rest.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "npm")

include(CPack)
