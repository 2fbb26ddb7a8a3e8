# Script mode: cmake -DSOURCE_DIR=<repo>/npm -DSTAGE_DIR=... -DVERSION=... -DOS=linux|darwin
#   -DCPU=x64|arm64 -DBINARY=... [-DSTRIP=...] -DMAN_PAGE=... -P NpmStageScript.cmake
# Each run starts from empty directories, so nothing stale is packed.

set(PROJECT_VERSION "${VERSION}")
set(main "${STAGE_DIR}/quarn")
set(NPM_PACKAGE_NAME "@quarn/${OS}-${CPU}")
set(platform "${STAGE_DIR}/${NPM_PACKAGE_NAME}")
file(REMOVE_RECURSE "${STAGE_DIR}")

set(executable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
               WORLD_EXECUTE)
configure_file("${SOURCE_DIR}/quarn/package.json.in" "${main}/package.json" @ONLY)
file(COPY "${SOURCE_DIR}/quarn/README.md" "${SOURCE_DIR}/quarn/install.js"
          "${SOURCE_DIR}/quarn/lib" DESTINATION "${main}")
file(COPY "${SOURCE_DIR}/quarn/bin/quarn" DESTINATION "${main}/bin" FILE_PERMISSIONS ${executable})
file(COPY "${MAN_PAGE}" DESTINATION "${main}/man")

set(NPM_OS "${OS}")
set(NPM_CPU "${CPU}")
if(OS STREQUAL "linux")
  set(NPM_PLATFORM_TEXT "Linux ${CPU} (glibc)")
  set(NPM_LIBC_FIELD "\n  \"libc\": [\"glibc\"],")
else()
  set(NPM_PLATFORM_TEXT "macOS ${CPU}")
  set(NPM_LIBC_FIELD "")
endif()
configure_file("${SOURCE_DIR}/platform/package.json.in" "${platform}/package.json" @ONLY)
file(COPY "${BINARY}" DESTINATION "${platform}/bin" FILE_PERMISSIONS ${executable})
get_filename_component(binary_name "${BINARY}" NAME)
if(NOT binary_name STREQUAL "quarn")
  file(RENAME "${platform}/bin/${binary_name}" "${platform}/bin/quarn")
endif()
if(STRIP)
  execute_process(COMMAND "${STRIP}" "${platform}/bin/quarn" RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${platform}/bin/quarn")
  endif()
endif()
