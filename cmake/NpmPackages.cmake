# Stages the npm packages in <build>/npm/ (target npm_packages, not part of `all`): `quarn`
# with its launcher and man page, and the platform package of this build's target, e.g.
# @quarn/linux-x64, or @quarn/win32-x64 with bin/quarn.exe from a Windows build; both with
# LICENSE, the platform package with THIRD-PARTY-NOTICES too. The version is the project's.
# `npm pack` on each staged directory makes the tarball (scripts/package.sh).

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(quarn_npm_os linux)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(quarn_npm_os darwin)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(quarn_npm_os win32)
endif()
if(APPLE AND CMAKE_OSX_ARCHITECTURES)
  set(quarn_npm_processor "${CMAKE_OSX_ARCHITECTURES}")
else()
  set(quarn_npm_processor "${CMAKE_SYSTEM_PROCESSOR}")
endif()
string(TOLOWER "${quarn_npm_processor}" quarn_npm_processor)
if(quarn_npm_processor MATCHES "^(x86_64|amd64)$")
  set(quarn_npm_cpu x64)
elseif(quarn_npm_processor MATCHES "^(aarch64|arm64)$")
  set(quarn_npm_cpu arm64)
endif()

# The platform packages that quarn's package.json lists as optionalDependencies. A package
# manager that installs quarn from local tarballs must resolve every one of them, so
# scripts/package.sh names only those it makes.
set(QUARN_NPM_PLATFORMS "darwin-arm64;darwin-x64;linux-arm64;linux-x64;win32-x64"
    CACHE STRING "Platform packages listed by the quarn npm package (os-cpu, ;-separated)")
string(REPLACE ";" "," quarn_npm_platforms "${QUARN_NPM_PLATFORMS}")

if(quarn_npm_os AND quarn_npm_cpu)
  add_custom_target(npm_packages
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/npm
            -DSTAGE_DIR=${PROJECT_BINARY_DIR}/npm -DVERSION=${PROJECT_VERSION}
            -DOS=${quarn_npm_os} -DCPU=${quarn_npm_cpu} -DBINARY=$<TARGET_FILE:quarn>
            -DPLATFORMS=${quarn_npm_platforms}
            -DSTRIP=${CMAKE_STRIP} -DMAN_PAGE=${quarn_generated_docs}/quarn.1
            -DLICENSE=${QUARN_LICENSE_FILE} -DNOTICES=${QUARN_NOTICES_FILE}
            -P "${CMAKE_CURRENT_LIST_DIR}/NpmStageScript.cmake"
    DEPENDS quarn quarn_man_and_completions
    COMMENT "Staging the npm packages quarn and @quarn/${quarn_npm_os}-${quarn_npm_cpu}"
    VERBATIM)
else()
  message(STATUS "No npm platform package for ${CMAKE_SYSTEM_NAME} ${quarn_npm_processor}")
endif()
