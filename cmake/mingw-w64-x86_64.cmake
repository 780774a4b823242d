# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler; the
# programs run here under Wine. make windows and make test-windows use it:
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# The posix-threads variant: std::thread and std::mutex need it with GCC 12.
set(DSCC_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DSCC_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DSCC_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${DSCC_MINGW}-windres)

# A Windows machine has none of the cross compiler's DLLs (libstdc++,
# libgcc, winpthread): every program links them in and needs only the
# system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Libraries and headers only from the cross compiler's tree. The host's
# header-only packages come through a root of their own that holds just
# them: /usr/include as a whole would put the Linux C library's headers in
# front of the Windows ones.
set(DSCC_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
if(NOT CMAKE_IN_TRY_COMPILE)
  foreach(entry include/nlohmann share/cmake/nlohmann_json)
    if(EXISTS /usr/${entry} AND NOT EXISTS ${DSCC_HOST_HEADERS}/${entry})
      get_filename_component(parent ${DSCC_HOST_HEADERS}/${entry} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK /usr/${entry} ${DSCC_HOST_HEADERS}/${entry} SYMBOLIC)
    endif()
  endforeach()
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${DSCC_MINGW} ${DSCC_HOST_HEADERS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs what the build and the tests start (the template generator,
# the test programs), in a prefix of the build's own that its first run
# makes, without Wine's debug messages. Debian's wine64 puts its programs
# outside PATH.
find_program(DSCC_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(DSCC_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine)
set(DSCC_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
if(DSCC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${DSCC_WINEPREFIX} WINEDEBUG=-all ${DSCC_WINE})
endif()
