# Makes the README of a host's release files from the guide in doc/: the pages a sysop of that
# host reads, in the order of a first reading, as plain text within 79 columns, each keeping
# only what holds on that host (packaging/host-text.lua says how a page marks it).
#   cmake -DPANDOC=... -DHOST=linux|windows -DSOURCE_DIR=... -DVERSION=... -DOUTPUT=...
#         -P guide-text.cmake
# Windows' README.txt gets CR LF line ends, as every text of the ZIP (windows-text.cmake).
#
# A page is FILE or FILE#HEADING (only the part under that heading). The README's account of
# what the program is comes first, so that the release README says it too, from the one text.
set(pages "README.md#What it does")
if(HOST STREQUAL "linux")
  set(title "ratiomon ${VERSION} for Linux")
  list(APPEND pages doc/installing.md doc/hosts.md doc/configuration.md doc/preview.md
       doc/screen.md doc/log.md doc/exit-statuses.md doc/scheduling.md doc/undo.md
       doc/cut-short.md doc/planted-names.md doc/changes.md)
elseif(HOST STREQUAL "windows")
  set(title "RATIOMON ${VERSION} for Windows")
  list(APPEND pages doc/windows.md doc/configuration.md doc/preview.md doc/screen.md doc/log.md
       doc/exit-statuses.md "doc/scheduling.md#ratiomon-nightly" doc/undo.md doc/cut-short.md
       doc/planted-names.md doc/changes.md)
else()
  message(FATAL_ERROR "guide-text.cmake: HOST is linux or windows, not '${HOST}'")
endif()

string(LENGTH "${title}" length)
string(REPEAT "=" ${length} underline)
set(text "${title}\n${underline}\n")
foreach(page IN LISTS pages)
  string(FIND "${page}" "#" hash)
  set(section)
  set(file ${page})
  if(NOT hash EQUAL -1)
    string(SUBSTRING "${page}" 0 ${hash} file)
    math(EXPR after "${hash} + 1")
    string(SUBSTRING "${page}" ${after} -1 heading)
    set(section -M "section=${heading}")
  endif()
  # Markdown as pandoc reads it, whose pipe tables wrap their cells to the width, with straight
  # quotes: the text stays ASCII where the page is.
  execute_process(COMMAND ${PANDOC} -f markdown-smart -t plain --columns=79
                          --lua-filter ${CMAKE_CURRENT_LIST_DIR}/host-text.lua -M host=${HOST}
                          ${section} ${SOURCE_DIR}/${file}
    OUTPUT_VARIABLE part ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR errors)
    message(FATAL_ERROR "pandoc could not make the text of ${page}: ${errors}")
  endif()
  string(APPEND text "\n${part}")
endforeach()

if(HOST STREQUAL "windows")
  set(INPUT ${OUTPUT}.lf)
  file(WRITE ${INPUT} "${text}")
  include(${CMAKE_CURRENT_LIST_DIR}/windows-text.cmake)
  file(REMOVE ${INPUT})
else()
  file(WRITE ${OUTPUT} "${text}")
endif()
