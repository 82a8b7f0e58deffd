# SPDX-License-Identifier: MIT
# A Windows build runs its tests under Wine. Only 64-bit programs can run here (32-bit ones
# need a kernel with 32-bit support), so the 32-bit build keeps only the checks that read its
# files. All tests of a build share one Wine prefix in the build tree, made once at build time,
# and, through the windows.wine fixture, one wineserver and one Xvfb display per run.
find_program(KV4810_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(KV4810_WINESERVER NAMES wineserver PATHS /usr/lib/wine)
find_program(KV4810_XVFB Xvfb)
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR NOT KV4810_WINE OR NOT KV4810_WINESERVER OR NOT KV4810_XVFB)
    set(KV4810_WINE_TESTS OFF)
    return()
endif()
set(KV4810_WINE_TESTS ON)

set(KV4810_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(KV4810_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${KV4810_WINE_STATE} ${KV4810_WINE})

set(INSTALL_GTEST OFF CACHE BOOL "Embedded GoogleTest is not installed")
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)

set(wine_prefix_made ${KV4810_WINE_STATE}/prefix/system.reg)
add_custom_command(OUTPUT ${wine_prefix_made}
    COMMAND ${KV4810_WINE_RUN} wineboot --init
    COMMENT "Making the Wine prefix the tests share"
    VERBATIM)
add_custom_target(windows_wine_prefix DEPENDS ${wine_prefix_made})

set(wine_session ${CMAKE_CURRENT_LIST_DIR}/wine-session.sh ${KV4810_WINE_STATE} ${KV4810_WINESERVER} ${KV4810_WINE})
add_test(NAME windows.wine.start COMMAND ${wine_session} start)
add_test(NAME windows.wine.stop COMMAND ${wine_session} stop)
set_tests_properties(windows.wine.start PROPERTIES FIXTURES_SETUP windows.wine)
set_tests_properties(windows.wine.stop PROPERTIES FIXTURES_CLEANUP windows.wine)

# Registers a GoogleTest executable that runs under Wine; its tests are named windows.*. They
# are listed when the executable is built, in the prefix that the build made for them.
function(kv4810_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX" "")
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock kv4810_warnings)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${KV4810_WINE_RUN}")
    add_dependencies(${target} windows_wine_prefix)
    gtest_discover_tests(${target} TEST_PREFIX windows.${arg_TEST_PREFIX} DISCOVERY_TIMEOUT 120
                         PROPERTIES FIXTURES_REQUIRED windows.wine ${arg_UNPARSED_ARGUMENTS})
endfunction()
