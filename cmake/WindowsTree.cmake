# SPDX-License-Identifier: MIT
# The Windows build (see cmake/mingw-w64-*.cmake): the program over the maker's QORVEL.dll,
# the simulated QORVEL.dll, and the tests that run under Wine; which folders these take is in
# cmake/Modules.cmake. Programs and DLLs all go to bin/, so the program finds the simulated DLL
# beside it when tried from the build tree.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# No link time in the programs' and DLLs' headers, so that every build of a commit gives the same
# bytes.
add_link_options(-Wl,--no-insert-timestamp)

kv4810_add_modules(TREE)
