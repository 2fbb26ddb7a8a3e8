# Install layout and packages. `cmake --install` puts quarn in <prefix>/bin, its man page and
# shell completions under <prefix>/share, the README, LICENSE and THIRD-PARTY-NOTICES in
# <prefix>/share/doc/quarn; `cpack` in the build directory makes a .tar.gz of that tree and, on
# Debian-like systems, a .deb, which carries both as share/doc/quarn/copyright instead. The
# npm packages: cmake/NpmPackages.cmake.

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
function(quarn_debian_text text out)
  string(REGEX REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text " ${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
quarn_debian_text("${CMAKE_MATCH_2}" QUARN_LICENSE_PARAGRAPH)

# THIRD-PARTY-NOTICES holds the notices of the code of other projects that the executables
# contain; it goes wherever LICENSE goes, and the .deb's copyright file takes the copyright
# lines of CLI11 and nlohmann/json and CLI11's licence from it.
set(QUARN_NOTICES_FILE ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUARN_NOTICES_FILE})
file(READ ${QUARN_NOTICES_FILE} quarn_notices)
# Sets <prefix>_COPYRIGHT (as Debian's Copyright field: the holders without the word
# "Copyright", one a line) and <prefix>_LICENSE_PARAGRAPH (in Debian's form) from the section
# of THIRD-PARTY-NOTICES titled `title`: the title and its fields, the "Copyright" lines and
# the licence text, an empty line between them, up to the next rule or the end.
function(quarn_notice title prefix)
  set(rule "--------------------------------------------------------------------------------")
  string(FIND "${quarn_notices}" "${rule}\n${title}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "THIRD-PARTY-NOTICES: no section titled \"${title}\"")
  endif()
  string(LENGTH "${rule}\n" rule_length)
  math(EXPR start "${start} + ${rule_length}")
  string(SUBSTRING "${quarn_notices}" ${start} -1 section)
  string(FIND "${section}" "\n${rule}\n" end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${section}" 0 ${end} section)
  endif()
  if(NOT section MATCHES "^[^\n]+(\n[^\n]+)*\n\n(Copyright [^\n]+(\n[^\n]+)*)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "THIRD-PARTY-NOTICES: the section \"${title}\" is not its fields, "
                        "its \"Copyright\" lines and the licence text")
  endif()
  set(text "${CMAKE_MATCH_4}")
  string(REPLACE "\nCopyright " "\n " holders "\n${CMAKE_MATCH_2}")
  string(SUBSTRING "${holders}" 2 -1 holders)
  quarn_debian_text("${text}" paragraph)
  set(${prefix}_COPYRIGHT "${holders}" PARENT_SCOPE)
  set(${prefix}_LICENSE_PARAGRAPH "${paragraph}" PARENT_SCOPE)
endfunction()
quarn_notice("CLI11" QUARN_CLI11)
quarn_notice("nlohmann/json (JSON for Modern C++)" QUARN_JSON)

set(quarn_generated_docs ${PROJECT_BINARY_DIR}/generated/doc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${quarn_generated_docs}/copyright @ONLY)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/quarn)
# The user guide beside it, so that the README's links to docs/ lead somewhere in a package.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION share/doc/quarn)
# Each in its own component, so that cmake/CPackGenerators.cmake gives each package its own.
install(FILES ${QUARN_LICENSE_FILE} ${QUARN_NOTICES_FILE} DESTINATION share/doc/quarn
        COMPONENT licence)
install(FILES ${quarn_generated_docs}/copyright DESTINATION share/doc/quarn
        COMPONENT debian_copyright EXCLUDE_FROM_ALL)

include(${CMAKE_CURRENT_LIST_DIR}/ManAndCompletions.cmake)
quarn_man_and_completions(${PROJECT_SOURCE_DIR}/src/assets/templates ${quarn_generated_docs})
install(FILES ${quarn_generated_docs}/quarn.1 DESTINATION share/man/man1 COMPONENT man)

# The .deb's forms, as Debian's policy has them: the man page compressed, and the package's
# changelog (packaging/debian/changelog) as changelog.Debian.gz, both by `gzip -9n` (no file
# name or time in the header, so that the same input makes the same package).
find_program(QUARN_GZIP gzip)
if(QUARN_GZIP)
  set(quarn_deb_docs ${PROJECT_BINARY_DIR}/generated/deb)
  set(quarn_debian_changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
  add_custom_command(
    OUTPUT ${quarn_deb_docs}/quarn.1.gz ${quarn_deb_docs}/changelog.Debian.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${quarn_deb_docs}
    COMMAND ${CMAKE_COMMAND} -E copy ${quarn_generated_docs}/quarn.1 ${quarn_deb_docs}/quarn.1
    COMMAND ${CMAKE_COMMAND} -E copy ${quarn_debian_changelog} ${quarn_deb_docs}/changelog.Debian
    COMMAND ${QUARN_GZIP} -9nf ${quarn_deb_docs}/quarn.1 ${quarn_deb_docs}/changelog.Debian
    DEPENDS ${quarn_generated_docs}/quarn.1 ${quarn_debian_changelog}
    COMMENT "Compressing the man page and the changelog for the .deb"
    VERBATIM)
  add_custom_target(quarn_deb_docs ALL
                    DEPENDS ${quarn_deb_docs}/quarn.1.gz ${quarn_deb_docs}/changelog.Debian.gz)
  install(FILES ${quarn_deb_docs}/quarn.1.gz DESTINATION share/man/man1
          COMPONENT debian_docs EXCLUDE_FROM_ALL)
  install(FILES ${quarn_deb_docs}/changelog.Debian.gz DESTINATION share/doc/quarn
          COMPONENT debian_docs EXCLUDE_FROM_ALL)
  # lintian's tags that do not apply to this package, each with its reason.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
          DESTINATION share/lintian/overrides RENAME quarn
          COMPONENT debian_docs EXCLUDE_FROM_ALL)
endif()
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
# Lines within 80 columns as they are: the .deb's control file takes them unwrapped.
set(CPACK_PACKAGE_DESCRIPTION
    "quarn init prepares a Next.js-style project; quarn add writes one
component's source file into it, from the registry named in quarn.json or from
the copy built into the program, and runs npm install for the packages the
component imports.")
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
