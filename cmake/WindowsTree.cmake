# SPDX-License-Identifier: MIT
# The Windows build (see cmake/mingw-w64-*.cmake): the program over the maker's QORVEL.dll,
# the simulated QORVEL.dll, and the tests that run under Wine. Programs and DLLs all go to
# bin/, so the program finds the simulated DLL beside it when tried from the build tree.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_subdirectory(protocol)
add_subdirectory(fx2)
add_subdirectory(devices/common)
add_subdirectory(board)
add_subdirectory(updater)
add_subdirectory(ui/behaviour)
add_subdirectory(sim)
add_subdirectory(devices/sim)
add_subdirectory(devices/dll)
add_subdirectory(devices/simdll)
add_subdirectory(ui/win32)
add_subdirectory(app/win32)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_subdirectory(packaging/windows)
endif()

if(KV4810_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
