# SPDX-License-Identifier: MIT
# Packs the Windows download: the program and its console twin, the
# README and the license with Windows line ends, and demo\ with its own copy of the program
# beside the simulated QORVEL.dll, so the real program's folder never holds the simulated one.
# The same files give the same zip whoever packs it and when: members in sorted order, dated from
# the commit (scripts/source-date-epoch), with fixed modes and no owners or extra times (zip -X).
# Usage: cmake -DBIN=... -DSOURCE=... -DROOT=<source tree> -DVERSION=... -DSTAGE=... -DZIP=...
#        -DZIP_PROGRAM=<Info-ZIP's zip> -P MakeZip.cmake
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

execute_process(COMMAND ${ROOT}/scripts/source-date-epoch OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "no date for the download's files (scripts/source-date-epoch)")
endif()
file(GLOB_RECURSE members RELATIVE ${STAGE} ${folder}/*)
list(SORT members)
file(CHMOD_RECURSE ${folder} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
execute_process(COMMAND touch -d @${epoch} ${members} WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not date the download's files")
endif()
list(JOIN members "\n" listing)
file(WRITE ${STAGE}/members.txt "${listing}\n")

# zip writes local times: in UTC, the date is the same wherever the zip is made.
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${ZIP_PROGRAM} -X -D -q ${ZIP} -@
                INPUT_FILE ${STAGE}/members.txt WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not write ${ZIP}")
endif()
