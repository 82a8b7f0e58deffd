# SPDX-License-Identifier: MIT
# Renders the program's icon, kv4810-idupdate.svg, with ImageMagick's convert: a PNG for each size
# of the icon theme (kv4810-idupdate-<size>.png) and the Windows icon with the sizes Windows shows.
# The results are committed, so that building needs no renderer; the build's target icons_update
# runs this, and the test icons_reproducible checks that the committed files are what it makes.
# Usage: cmake -DCONVERT=convert -DSVG=... -DOUTPUT=<folder> -DICO=<file.ico> -P MakeIcons.cmake
include(${CMAKE_CURRENT_LIST_DIR}/IconSizes.cmake)

foreach(size IN LISTS KV4810_ICON_THEME_SIZES)
    # Drawn at the size itself (the SVG is 64 units wide at 96 DPI), not scaled from another.
    math(EXPR density "96 * ${size} / 64")
    # Without the dates ImageMagick writes by default, the same SVG gives the same bytes.
    execute_process(
        COMMAND ${CONVERT} -background none -density ${density} ${SVG} -resize ${size}x${size} -strip
                -define png:exclude-chunks=date,time png32:${OUTPUT}/kv4810-idupdate-${size}.png
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "convert could not render ${SVG} at ${size} pixels")
    endif()
endforeach()

set(images)
foreach(size IN LISTS KV4810_ICON_WINDOWS_SIZES)
    list(APPEND images ${OUTPUT}/kv4810-idupdate-${size}.png)
endforeach()
execute_process(COMMAND ${CONVERT} ${images} ${ICO} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "convert could not write ${ICO}")
endif()
