# Cross build of quarn.exe for Windows x64 with Debian's g++-mingw-w64-x86-64 (posix threads:
# std::thread and std::mutex need them in GCC 12), run under wine:
#   cmake -S . -B build/win --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
# The executable is linked fully static, so it imports only system DLLs (no libstdc++-6,
# libgcc_s_seh or libwinpthread beside it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_OBJDUMP x86_64-w64-mingw32-objdump CACHE FILEPATH "objdump of the target")
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static")

# The build machine's /usr/include is searched last, after mingw's own C and C++ headers, so
# that it supplies only the header-only libraries (CLI/, nlohmann/, tl/).
string(APPEND CMAKE_CXX_FLAGS_INIT " -idirafter /usr/include")

# GoogleTest is built from Debian's sources for this target; the build machine's compiled
# copy is for Linux.
set(QUARN_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")

# Unit tests and the end-to-end suites run the .exe files through wine, with a prefix of
# this build's own; the launcher starts one wineserver that outlives each test, so wine's
# start-up is paid once.
get_filename_component(quarn_source_dir "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${quarn_source_dir}/scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
