# Script mode: cmake -DSOURCE_DIR=<repo>/npm -DSTAGE_DIR=... -DVERSION=... -DOS=linux|darwin|win32
#   -DCPU=x64|arm64 -DBINARY=... [-DSTRIP=...] -DMAN_PAGE=... -DLICENSE=<repo>/LICENSE
#   -DPLATFORMS=linux-x64,... -P NpmStageScript.cmake
# Both packages carry LICENSE.
# The platform package holds bin/quarn, or bin/quarn.exe for win32 (lib/platform.js of the
# quarn package knows both names).
# Each run starts from empty directories, so nothing stale is packed.

if(NOT EXISTS "${LICENSE}")
  message(FATAL_ERROR "-DLICENSE names no file: \"${LICENSE}\"")
endif()
set(PROJECT_VERSION "${VERSION}")
set(main "${STAGE_DIR}/quarn")
set(NPM_PACKAGE_NAME "@quarn/${OS}-${CPU}")
set(platform "${STAGE_DIR}/${NPM_PACKAGE_NAME}")
file(REMOVE_RECURSE "${STAGE_DIR}")

set(executable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
               WORLD_EXECUTE)
string(REPLACE "," ";" platforms "${PLATFORMS}")
list(REMOVE_DUPLICATES platforms)
list(SORT platforms)
set(NPM_OPTIONAL_DEPENDENCIES "")
foreach(platform_name IN LISTS platforms)
  if(NPM_OPTIONAL_DEPENDENCIES)
    string(APPEND NPM_OPTIONAL_DEPENDENCIES ",\n")
  endif()
  string(APPEND NPM_OPTIONAL_DEPENDENCIES "    \"@quarn/${platform_name}\": \"${VERSION}\"")
endforeach()
configure_file("${SOURCE_DIR}/quarn/package.json.in" "${main}/package.json" @ONLY)
file(COPY "${SOURCE_DIR}/quarn/README.md" "${SOURCE_DIR}/quarn/lib" "${LICENSE}"
     DESTINATION "${main}")
file(COPY "${SOURCE_DIR}/quarn/bin/quarn" DESTINATION "${main}/bin" FILE_PERMISSIONS ${executable})
file(COPY "${MAN_PAGE}" DESTINATION "${main}/man")

set(NPM_OS "${OS}")
set(NPM_CPU "${CPU}")
set(NPM_LIBC_FIELD "")
set(NPM_BINARY "bin/quarn")
if(OS STREQUAL "linux")
  set(NPM_PLATFORM_TEXT "Linux ${CPU} (glibc)")
  set(NPM_LIBC_FIELD "\n  \"libc\": [\"glibc\"],")
elseif(OS STREQUAL "win32")
  set(NPM_PLATFORM_TEXT "Windows ${CPU}")
  set(NPM_BINARY "bin/quarn.exe")
else()
  set(NPM_PLATFORM_TEXT "macOS ${CPU}")
endif()
configure_file("${SOURCE_DIR}/platform/package.json.in" "${platform}/package.json" @ONLY)
file(COPY "${LICENSE}" DESTINATION "${platform}")
file(COPY "${BINARY}" DESTINATION "${platform}/bin" FILE_PERMISSIONS ${executable})
get_filename_component(binary_name "${BINARY}" NAME)
if(NOT "bin/${binary_name}" STREQUAL NPM_BINARY)
  file(RENAME "${platform}/bin/${binary_name}" "${platform}/${NPM_BINARY}")
endif()
if(STRIP)
  execute_process(COMMAND "${STRIP}" "${platform}/${NPM_BINARY}" RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${platform}/${NPM_BINARY}")
  endif()
endif()
