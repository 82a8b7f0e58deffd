# SPDX-License-Identifier: MIT
# 32-bit Windows: the product, since the maker's QORVEL.dll is a 32-bit DLL.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake)
