# SPDX-License-Identifier: MIT
# Packs the Windows download: the program and its console twin, the
# README and the license with Windows line ends, and demo\ with its own copy of the program
# beside the simulated QORVEL.dll, so the real program's folder never holds the simulated one.
# Usage: cmake -DBIN=... -DSOURCE=... -DVERSION=... -DSTAGE=... -DZIP=... -P MakeZip.cmake
set(top kv4810-idupdate-${VERSION}-windows-x86)
set(folder ${STAGE}/${top})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder}/demo)

set(programs ${BIN}/kv4810-idupdate.exe ${BIN}/kv4810-idupdate.com)
file(COPY ${programs} DESTINATION ${folder})
file(COPY ${programs} ${BIN}/QORVEL.dll DESTINATION ${folder}/demo)

# Text files with CRLF, as Notepad before Windows 10 needs them.
function(windows_text from to)
    file(READ ${from} text)
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${to} "${text}")
endfunction()
set(KV4810_VERSION ${VERSION})
configure_file(${SOURCE}/README.txt ${STAGE}/README.txt @ONLY)
windows_text(${STAGE}/README.txt ${folder}/README.txt)
# The license text of the Debian copyright file, unfolded.
file(READ ${SOURCE}/../copyright copyright)
string(REGEX MATCH "\nLicense: MIT\n( [^\n]*\n)+$" license "${copyright}")
string(REGEX REPLACE "^\nLicense: MIT\n" "" license "${license}")
string(REGEX REPLACE "(^|\n) \\.\n" "\\1\n" license "${license}")
string(REGEX REPLACE "(^|\n) " "\\1" license "${license}")
file(WRITE ${STAGE}/LICENSE.txt "Copyright 2026 kv4810-idupdate maintainers\n\n${license}")
windows_text(${STAGE}/LICENSE.txt ${folder}/LICENSE.txt)

file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${top}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not write ${ZIP}")
endif()
