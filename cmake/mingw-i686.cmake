# Cross build for 32-bit Windows with Debian's mingw-w64 compilers: what the editor and the game's
# tool chain load. Nothing built here runs on this machine; scripts/windows.sh checks it statically.
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(ZOR_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
