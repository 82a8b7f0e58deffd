# SPDX-License-Identifier: MIT
# Reads a Windows program's or DLL's import and export tables with objdump -p and checks that
# it needs only Windows' own DLLs (the C++ runtime, libgcc and winpthread linked in), and:
#   KIND=program: QORVEL.dll is not imported (it is bound at start, by the names checked
#                 here), so that a missing DLL gets the program's own message; nor is
#                 SetDefaultDllDirectories, which Windows 7 lacks without update KB2533623: the
#                 program looks it up and says what is missing, where an import would keep it
#                 from starting at all;
#   KIND=library: it exports exactly the device library's four functions, under their plain
#                 C names (no "_" in front, no "@n" behind), as the maker's QORVEL.dll does.
# Usage: cmake -DOBJDUMP=... -DFILE=... -DKIND=program|library -DFORMAT=pei-i386|pei-x86-64 -P CheckPeTables.cmake
set(windows_dlls KERNEL32.dll USER32.dll GDI32.dll msvcrt.dll COMCTL32.dll VERSION.dll ADVAPI32.dll)
set(functions GenericVendorRead GenericVendorWrite GetDevices QueryDeviceInfo)

execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE tables RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "objdump could not read ${FILE}")
endif()
if(NOT tables MATCHES "file format ${FORMAT}")
    message(FATAL_ERROR "${FILE} is not ${FORMAT}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${tables}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
message(STATUS "${FILE} imports from: ${imports}")
foreach(dll IN LISTS imports)
    string(TOUPPER "${dll}" dll_upper)
    set(known FALSE)
    foreach(windows_dll IN LISTS windows_dlls)
        string(TOUPPER "${windows_dll}" windows_upper)
        if(dll_upper STREQUAL windows_upper)
            set(known TRUE)
        endif()
    endforeach()
    if(NOT known)
        message(FATAL_ERROR "${FILE} imports ${dll}, which is not one of Windows' own DLLs")
    endif()
endforeach()

if(KIND STREQUAL "program")
    if(tables MATCHES "SetDefaultDllDirectories")
        message(FATAL_ERROR "${FILE} imports SetDefaultDllDirectories instead of looking it up")
    endif()
    file(STRINGS ${FILE} names REGEX "^(GenericVendorRead|GenericVendorWrite|GetDevices|QueryDeviceInfo)$")
    list(REMOVE_DUPLICATES names)
    list(SORT names)
    if(NOT names STREQUAL functions)
        message(FATAL_ERROR "${FILE} does not look up all four functions by name: ${names}")
    endif()
    file(STRINGS ${FILE} dll_name ENCODING UTF-16LE REGEX "^QORVEL\\.dll$")
    if(NOT dll_name)
        message(FATAL_ERROR "${FILE} does not name QORVEL.dll")
    endif()
elseif(KIND STREQUAL "library")
    string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)+" exports "${tables}")
    string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" exports "${exports}")
    list(TRANSFORM exports REPLACE "^\t\\[ *[0-9]+\\] " "")
    message(STATUS "${FILE} exports: ${exports}")
    if(NOT exports STREQUAL functions)
        message(FATAL_ERROR "${FILE} should export exactly ${functions}, undecorated; it exports ${exports}")
    endif()
    if(NOT tables MATCHES "\nName[ \t]+[0-9a-f]+ QORVEL\\.dll\n")
        message(FATAL_ERROR "${FILE} does not call itself QORVEL.dll in its export table")
    endif()
else()
    message(FATAL_ERROR "KIND must be program or library")
endif()
