# SPDX-License-Identifier: MIT
# Every folder the build enters, in the order their targets need each other, and on which
# platform and under which condition each is built. The root CMakeLists.txt (Linux) and
# cmake/WindowsTree.cmake (Windows) add the tree's folders with kv4810_add_modules(TREE),
# tests/CMakeLists.txt the test folders with kv4810_add_modules(TESTS).
include_guard(GLOBAL)

# kv4810_module(FOLDER [LINUX | WINDOWS] [IF CONDITION...]): one entry of the list below. FOLDER
# is relative to the source root; without LINUX or WINDOWS both platforms build it; CONDITION
# is read as if() reads it, in the scope that adds the list.
function(kv4810_module kv4810_module_folder)
    cmake_parse_arguments(PARSE_ARGV 1 kv4810_module "LINUX;WINDOWS" "" "IF")
    if(kv4810_module_folder MATCHES "^tests/")
        set(kv4810_module_area TESTS)
    else()
        set(kv4810_module_area TREE)
    endif()
    if(NOT kv4810_module_area STREQUAL kv4810_modules_area)
        return()
    endif()
    if((kv4810_module_LINUX AND WIN32) OR (kv4810_module_WINDOWS AND NOT WIN32))
        return()
    endif()
    if(DEFINED kv4810_module_IF)
        if(NOT (${kv4810_module_IF}))
            return()
        endif()
    endif()
    add_subdirectory(${PROJECT_SOURCE_DIR}/${kv4810_module_folder} ${PROJECT_BINARY_DIR}/${kv4810_module_folder})
endfunction()

# kv4810_add_modules(TREE | TESTS): adds the list's folders outside tests/, or those in it.
function(kv4810_add_modules kv4810_modules_area)
    kv4810_module(fx2)
    kv4810_module(protocol)
    kv4810_module(devices/common)
    kv4810_module(board)
    kv4810_module(updater)
    kv4810_module(ui/behaviour)
    kv4810_module(ui                LINUX)
    kv4810_module(sim)
    kv4810_module(devices/usb       LINUX)
    kv4810_module(devices/sim)
    kv4810_module(devices/dll       WINDOWS)
    kv4810_module(devices/simdll    WINDOWS)
    kv4810_module(sim/usbip         LINUX)
    kv4810_module(devices/simusbip  LINUX)
    kv4810_module(firmware          LINUX)
    kv4810_module(ui/win32          WINDOWS)
    kv4810_module(app               LINUX)
    kv4810_module(app/win32         WINDOWS)
    kv4810_module(packaging         LINUX)
    # The download for Windows users carries the 32-bit program, the one the maker's DLL loads.
    kv4810_module(packaging/windows WINDOWS IF CMAKE_SIZEOF_VOID_P EQUAL 4)
    kv4810_module(tests             IF KV4810_BUILD_TESTS)
    # Speed figures mean nothing under the sanitizers.
    kv4810_module(bench             LINUX IF KV4810_BUILD_TESTS AND NOT KV4810_SANITIZE)

    # Windows builds run the toolkit-free tests under Wine, where Wine is there to run them.
    kv4810_module(tests/support     IF NOT WIN32 OR KV4810_WINE_TESTS)
    kv4810_module(tests/board       IF NOT WIN32 OR KV4810_WINE_TESTS)
    kv4810_module(tests/behaviour   IF NOT WIN32 OR KV4810_WINE_TESTS)
    kv4810_module(tests/ui          LINUX)
    kv4810_module(tests/core        LINUX)
    kv4810_module(tests/sim         LINUX)
    kv4810_module(tests/firmware    LINUX)
    kv4810_module(tests/fx2         LINUX)
    kv4810_module(tests/layout      LINUX)
    kv4810_module(tests/devices     LINUX)
    kv4810_module(tests/e2e         LINUX)
    kv4810_module(tests/demo        LINUX)
    kv4810_module(tests/usbfs       LINUX)
    kv4810_module(tests/usbip       LINUX)
    kv4810_module(tests/reliability LINUX)
    kv4810_module(tests/cli         LINUX)
    # The package is built in a build directory of its own with Debian's flags, so a sanitizer
    # build would only build and check the same package a second time; under emulation the
    # sanitizers would only slow the kernel's guest down.
    kv4810_module(tests/package     LINUX IF NOT KV4810_SANITIZE)
    kv4810_module(tests/kernel      LINUX IF NOT KV4810_SANITIZE)
    kv4810_module(tests/windows     WINDOWS)
endfunction()
