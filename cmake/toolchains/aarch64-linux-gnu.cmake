# Cross build for Linux arm64 with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build/arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# The header-only libraries (CLI11, nlohmann/json, tl::expected) and curl's headers come from
# the build machine: they are the same for every architecture, and libcurl is not linked but
# opened at run time (libcurl4:arm64 on the target, or multiarch under qemu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
find_program(QUARN_QEMU_AARCH64 qemu-aarch64)
if(QUARN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${QUARN_QEMU_AARCH64}")
endif()

# The build machine's /usr/include is searched last, after the cross compiler's own C and C++
# headers, so that it can supply only what the target's tree lacks (CLI/, nlohmann/, tl/).
string(APPEND CMAKE_CXX_FLAGS_INIT " -idirafter /usr/include")

# curl's headers live in the build machine's multiarch directory, beside that machine's own
# C library headers; a directory holding only a link to curl/ keeps those out of the search.
execute_process(COMMAND g++ -print-multiarch OUTPUT_VARIABLE quarn_host_multiarch
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(quarn_host_curl "/usr/include/${quarn_host_multiarch}/curl")
set(quarn_curl_headers "${CMAKE_BINARY_DIR}/host-curl-headers")
if(EXISTS "${quarn_host_curl}/curl.h" AND NOT EXISTS "${quarn_curl_headers}/curl")
  file(MAKE_DIRECTORY "${quarn_curl_headers}")
  file(CREATE_LINK "${quarn_host_curl}" "${quarn_curl_headers}/curl" SYMBOLIC)
endif()
set(CURL_INCLUDE_DIR "${quarn_curl_headers}" CACHE PATH "curl's headers (the build machine's)")
# Nothing links it; FindCURL only insists on a name.
set(CURL_LIBRARY "libcurl.so.4" CACHE STRING "libcurl, opened at run time")
# pkg-config (which FindCURL consults for hints) must not describe the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
