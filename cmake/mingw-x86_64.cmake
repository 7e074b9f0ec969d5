# Cross build for 64-bit Windows with Debian's mingw-w64 compilers: the same sources as the 32-bit
# build, and the build whose tests run here, under wine64.
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
set(ZOR_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# ctest and the test discovery start the test programs through wine64 (cmake/wine-run.sh).
if(EXISTS /usr/lib/wine/wine64 OR EXISTS /usr/bin/wine64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
