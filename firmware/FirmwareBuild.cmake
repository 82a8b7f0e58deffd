# SPDX-License-Identifier: MIT
# Builds the helper firmware with SDCC and turns it into the loader's table. Run as a script:
#   cmake -DSDCC=<sdcc> -DGENERATOR=<ihex_to_table> -DWORK_DIR=<dir> -DREGISTERS_DIR=<dir>
#         [-DCOMPARE_WITH=<dir>] -P FirmwareBuild.cmake
# REGISTERS_DIR holds the fx2regs.h the build generates from fx2/registers.txt; the protocol
# header is read from protocol/ in the source tree.
# Writes WORK_DIR/kv4810_helper.ihx, WORK_DIR/VendAxes.h and WORK_DIR/VendAxes.cpp. With
# COMPARE_WITH, fails when that directory's VendAxes.h/.cpp differ from the fresh ones.
#
# Memory map (the smallest FX2: 8 KB of code/data RAM at 0x0000-0x1FFF):
#   code and constants from 0x0000; the generator refuses data at or above kRamSize. The
#   code is built with --acall-ajmp (two-byte calls and jumps, which reach only inside the
#   2 KB block they are in), so --code-size makes the link fail past 2 KB.
#   The USB descriptors sit at kDescriptorsAt, at the top of those 2 KB: the setup data
#   pointer that sends them needs even addresses. The linker does not keep the code out of
#   them, so the build fails when the code (CSEG, which follows the start-up) reaches them.
#   No XDATA: --xram-size 0 makes any XDATA variable a link error, so the firmware never
#   writes RAM that the load did not fill. Variables and the stack live in the 8051's
#   256 bytes of internal RAM.
cmake_minimum_required(VERSION 3.25)

set(sources main.c startup.c i2c.c eeprom.c eeprom_request.c usb_control.c usb_standard.c)
set(kRamSize 0x2000)
set(common_flags -mmcs51 --model-small --std-c11 --opt-code-size --acall-ajmp)
set(kDescriptorsAt 0x07C0)
set(compile_flags ${common_flags} --Werror -DDESCRIPTORS_AT=${kDescriptorsAt}
    -I${REGISTERS_DIR} -I${CMAKE_CURRENT_LIST_DIR}/../fx2
    -I${CMAKE_CURRENT_LIST_DIR}/../protocol)
set(kCodeSize 0x800)
set(link_flags ${common_flags} --code-loc 0x0000 --code-size ${kCodeSize}
    --xram-loc ${kRamSize} --xram-size 0 --iram-size 0x100)

foreach(required SDCC GENERATOR WORK_DIR REGISTERS_DIR)
    if(NOT ${required})
        message(FATAL_ERROR "FirmwareBuild.cmake needs -D${required}=...")
    endif()
endforeach()

function(run_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status})")
    endif()
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
set(objects)
foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    run_step("sdcc ${source}" ${SDCC} ${compile_flags} -c ${CMAKE_CURRENT_LIST_DIR}/${source}
             -o ${WORK_DIR}/${name}.rel)
    list(APPEND objects ${WORK_DIR}/${name}.rel)
endforeach()
# SDCC wants the module holding main() first.
run_step("sdcc link" ${SDCC} ${link_flags} ${objects} -o ${WORK_DIR}/kv4810_helper.ihx)
file(STRINGS ${WORK_DIR}/kv4810_helper.map code_area REGEX "^CSEG +[0-9A-F]+ +[0-9A-F]+")
string(REGEX REPLACE "^CSEG +([0-9A-F]+) +([0-9A-F]+).*" "0x\\1;0x\\2" code_area "${code_area}")
list(GET code_area 0 code_start)
list(GET code_area 1 code_length)
math(EXPR code_end "${code_start} + ${code_length}" OUTPUT_FORMAT HEXADECIMAL)
if(code_end GREATER kDescriptorsAt)
    message(FATAL_ERROR "the code reaches ${code_end}, into the descriptors at ${kDescriptorsAt}")
endif()
run_step("ihex_to_table" ${GENERATOR} ${WORK_DIR}/kv4810_helper.ihx ${kRamSize}
         ${WORK_DIR}/VendAxes.h ${WORK_DIR}/VendAxes.cpp)

if(COMPARE_WITH)
    foreach(generated VendAxes.h VendAxes.cpp)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                        ${COMPARE_WITH}/${generated} ${WORK_DIR}/${generated}
                        RESULT_VARIABLE differs)
        if(differs)
            message(FATAL_ERROR "${COMPARE_WITH}/${generated} is not what the firmware builds "
                                "to now; build the firmware_update_table target and commit it")
        endif()
    endforeach()
endif()
