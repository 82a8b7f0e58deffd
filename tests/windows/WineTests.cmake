# SPDX-License-Identifier: MIT
# A Windows build runs its tests under Wine. 64-bit programs run on the host's Wine; their tests
# are named windows.*. 32-bit programs need 32-bit x86 code, which these machines run only under
# qemu's user-mode emulation: their tests, named windows32.*, run in an i386 root with 32-bit Wine
# (windows32/), made by scripts/test-windows32, which names it in KV4810_WINDOWS32_SETUP. Without
# it the 32-bit build keeps only the checks that read its files. All tests of a build share one
# Wine prefix in the build tree, made once at build time, and, through the windows.wine fixture,
# one wineserver and one Xvfb display per run.
set(KV4810_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    find_program(KV4810_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    find_program(KV4810_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
    find_program(KV4810_XVFB Xvfb)
    if(NOT KV4810_WINE OR NOT KV4810_WINESERVER OR NOT KV4810_XVFB)
        set(KV4810_WINE_TESTS OFF)
        return()
    endif()
    set(KV4810_WINDOWS_TESTS windows)
    set(windows_discovery_timeout 120)
    set(windows_test_properties)
    set(KV4810_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${KV4810_WINE_STATE} ${KV4810_WINE})
    set(wine_session ${CMAKE_CURRENT_LIST_DIR}/wine-session.sh ${KV4810_WINE_STATE} ${KV4810_WINESERVER} ${KV4810_WINE})
else()
    set(KV4810_WINDOWS32_SETUP "" CACHE PATH "What scripts/test-windows32 made: the emulator and the i386 root")
    if(NOT KV4810_WINDOWS32_SETUP)
        set(KV4810_WINE_TESTS OFF)
        return()
    endif()
    set(KV4810_WINDOWS_TESTS windows32)
    # Room for run.sh's second start after a stalled first one.
    set(windows_discovery_timeout 300)
    set(windows_test_properties PROPERTIES TIMEOUT 300)
    # Paths inside the root; the source and build trees are shown there at their own paths.
    set(wine /usr/lib/wine/wine)
    set(wineserver /usr/lib/wine/wineserver32)
    set(windows32 ${CMAKE_CURRENT_LIST_DIR}/windows32)
    set(windows32_dirs "${CMAKE_SOURCE_DIR}:${CMAKE_BINARY_DIR}")
    set(KV4810_WINE_RUN ${windows32}/run.sh ${KV4810_WINDOWS32_SETUP} ${KV4810_WINE_STATE} ${windows32_dirs}
                        /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${KV4810_WINE_STATE} ${wine})
    set(wine_session ${windows32}/session.sh ${KV4810_WINDOWS32_SETUP} ${KV4810_WINE_STATE} ${windows32_dirs}
                     ${wineserver} ${wine})
endif()
set(KV4810_WINE_TESTS ON)

set(INSTALL_GTEST OFF CACHE BOOL "Embedded GoogleTest is not installed")
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(wine_prefix_made ${KV4810_WINE_STATE}/prefix/system.reg)
add_custom_command(OUTPUT ${wine_prefix_made}
    COMMAND ${KV4810_WINE_RUN} wineboot --init
    COMMENT "Making the Wine prefix the tests share"
    VERBATIM)
add_custom_target(windows_wine_prefix DEPENDS ${wine_prefix_made})

add_test(NAME ${KV4810_WINDOWS_TESTS}.wine.start COMMAND ${wine_session} start)
add_test(NAME ${KV4810_WINDOWS_TESTS}.wine.stop COMMAND ${wine_session} stop)
set_tests_properties(${KV4810_WINDOWS_TESTS}.wine.start PROPERTIES FIXTURES_SETUP windows.wine)
set_tests_properties(${KV4810_WINDOWS_TESTS}.wine.stop PROPERTIES FIXTURES_CLEANUP windows.wine)

# Registers a GoogleTest executable that runs under Wine; its tests are named windows.* (windows32.*
# in the 32-bit build). They are listed when the executable is built, in the prefix that the build
# made for them.
function(kv4810_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "")
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock kv4810_warnings)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KV4810_WINE_RUN}")
    add_dependencies(${target} windows_wine_prefix)
    gtest_discover_tests(${target} TEST_PREFIX ${KV4810_WINDOWS_TESTS}.${arg_TEST_PREFIX}
                         DISCOVERY_TIMEOUT ${windows_discovery_timeout}
                         PROPERTIES FIXTURES_REQUIRED windows.wine ${arg_UNPARSED_ARGUMENTS} ${windows_test_properties})
endfunction()
