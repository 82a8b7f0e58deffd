# SPDX-License-Identifier: MIT
# Reads the program's resources back from the built file with windres and checks what Windows
# reads from them before the program runs: the manifest (run as the user, without an elevation
# prompt; themed Common Controls 6; DPI aware per monitor; Windows 7 to 11), the icon that
# Explorer and the taskbar show, and the version resource's file properties.
# Usage: cmake -DWINDRES=... -DFILE=... -P CheckResources.cmake
execute_process(COMMAND ${WINDRES} --input ${FILE} --output-format=rc
                OUTPUT_VARIABLE resources RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "windres could not read the resources of ${FILE}")
endif()

# The manifest comes out as one quoted string per line, quotes doubled.
string(REGEX MATCH "\n1 24 /\\* RT_MANIFEST \\*/\nBEGIN\n([^\n]*\n)*END" block "${resources}")
if(NOT block)
    message(FATAL_ERROR "${FILE} has no application manifest (RT_MANIFEST 1)")
endif()
string(REGEX MATCHALL "\n  \"[^\n]*\"" lines "${block}")
set(manifest "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\n  \"(.*)\"$" "\\1" line "${line}")
    string(REPLACE "\"\"" "\"" line "${line}")
    string(REPLACE "\\n" "\n" line "${line}")
    string(APPEND manifest "${line}")
endforeach()

set(required
    "<requestedExecutionLevel level=\"asInvoker\""
    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
    ">true/pm</dpiAware>"
    ">PerMonitorV2,PerMonitor</dpiAwareness>"
    "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"
    "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"
    "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"
    "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>")
foreach(text IN LISTS required)
    string(FIND "${manifest}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The manifest of ${FILE} lacks ${text}:\n${manifest}")
    endif()
endforeach()
if(manifest MATCHES "requireAdministrator|highestAvailable")
    message(FATAL_ERROR "The manifest of ${FILE} asks for elevation")
endif()

if(NOT resources MATCHES "\n1 14 /\\* RT_GROUP_ICON \\*/")
    message(FATAL_ERROR "${FILE} has no icon")
endif()
foreach(value CompanyName FileDescription FileVersion InternalName LegalCopyright OriginalFilename ProductName
              ProductVersion)
    if(NOT resources MATCHES "VALUE \"${value}\", \"[^\"]+\"")
        message(FATAL_ERROR "The version resource of ${FILE} lacks ${value}")
    endif()
endforeach()
message(STATUS "${FILE}: manifest, icon and version resource as expected")
