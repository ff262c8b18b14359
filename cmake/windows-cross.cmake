# What a build for Windows on this Debian machine needs beyond the compiler: the
# libraries that Debian ships as sources or headers for the build machine, static
# programs, and wine to run the tests. Included by the top CMakeLists.txt when the
# toolchain file cmake/mingw-w64-x86_64.cmake is in use.

# Programs that need no DLL beyond those of every Windows 10 and 11: the C++ runtime,
# libgcc and winpthread linked in.
add_link_options(-static)

# The version and icon resources of each program.
include(${CMAKE_CURRENT_LIST_DIR}/windows-resources.cmake)

# CLI11 and nlohmann-json are header-only. Their folders alone are offered to the cross
# compiler, never /usr/include itself, whose C headers are glibc's.
set(memmerge_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${memmerge_host_headers})
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${memmerge_host_headers}/${folder} SYMBOLIC)
endforeach()
add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${memmerge_host_headers})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${memmerge_host_headers})

# zlib and HDF5 cross-built from Debian's sources by scripts/build-windows-libs, which
# scripts/build-windows names here; pkg-config finds them there and nowhere else (the
# build machine's own .pc files describe its libraries). Without them the Windows build
# writes CSV only.
set(MEMMERGE_WINDOWS_LIBS "" CACHE PATH "zlib and HDF5 built for mingw-w64 (scripts/build-windows-libs)")
if(MEMMERGE_WINDOWS_LIBS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${MEMMERGE_WINDOWS_LIBS})
  set(ENV{PKG_CONFIG_LIBDIR} ${MEMMERGE_WINDOWS_LIBS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()

if(MEMMERGE_BUILD_TESTS)
  # GoogleTest from the sources of Debian's googletest package, built with this compiler.
  set(googletest_source /usr/src/googletest)
  if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
    message(FATAL_ERROR "${googletest_source} is missing: run scripts/install-deps")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # It names its targets GTest::gtest and GTest::gtest_main itself.
  add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

  # Tests run under wine, in a wine prefix inside the build folder, without a display.
  find_program(MEMMERGE_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  if(NOT MEMMERGE_WINE)
    message(FATAL_ERROR "wine64 is missing: run scripts/install-deps")
  endif()
  set(MEMMERGE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE
                 @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()
