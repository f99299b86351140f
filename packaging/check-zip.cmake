# Builds the Windows release ZIP of a build folder and checks what it holds: its files at its
# top, the three programs as 32-bit console programs with a version resource, the texts with CR
# LF line ends only, within 79 columns and without the words of a Linux system, and the demo
# board as shipped.
# Run by CTest as
# `cmake -DBUILD_DIR=... -DCPACK=... -DSOURCE_DIR=... -DNAME=... -DVERSIONED=... -P check-zip.cmake`.
set(out ${BUILD_DIR}/zip-check)
file(REMOVE_RECURSE ${out})
execute_process(COMMAND ${CPACK} -G ZIP -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
  TIMEOUT 300 RESULT_VARIABLE built OUTPUT_VARIABLE cpackOutput ERROR_VARIABLE cpackOutput)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "cpack failed (${built}):\n${cpackOutput}")
endif()
set(zip ${out}/${NAME}.zip)
if(NOT EXISTS ${zip})
  message(FATAL_ERROR "no ${NAME}.zip in ${out}")
endif()
file(MAKE_DIRECTORY ${out}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${out}/unpacked
  RESULT_VARIABLE unpacked)
if(NOT unpacked EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}")
endif()
set(top ${out}/unpacked)
file(GLOB_RECURSE entries RELATIVE ${top} ${top}/*)
list(SORT entries)
set(expected CHANGELOG.md LICENSE.txt README.txt demo/RATIOMON.CFG demo/USERS.DAT ratiomon-nightly.exe
             ratiomon-nightly.txt ratiomon-preview.exe ratiomon-preview.txt ratiomon-undo.exe
             ratiomon-undo.txt ratiomon.exe
             ratiomon.txt)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "${NAME}.zip holds ${entries}, not ${expected}")
endif()

# Each program of the ZIP is one that packaging/windows-version.cmake gave a version resource
# (the Windows tests read the resources back).
file(READ ${VERSIONED} versioned)
foreach(entry IN LISTS entries)
  if(entry MATCHES "\.exe$" AND NOT versioned MATCHES "(^|
)[^	
]*/${entry}	")
    message(FATAL_ERROR "${entry} has no version resource (ratiomon_version_resource)")
  endif()
endforeach()

foreach(program ratiomon.exe ratiomon-preview.exe ratiomon-nightly.exe ratiomon-undo.exe)
  # The PE header: "PE\0\0" at the offset stored at 0x3C, then the machine (0x014C, i386) and,
  # 20 bytes on, the optional header's magic (0x010B, PE32) and later the subsystem (3, console).
  file(READ ${top}/${program} header LIMIT 1024 HEX)
  string(SUBSTRING "${header}" 120 8 peOffset)  # 4 bytes at 0x3C, little-endian
  string(SUBSTRING "${peOffset}" 0 2 low)
  string(SUBSTRING "${peOffset}" 2 2 high)
  math(EXPR pe "0x${high}${low}")
  math(EXPR at "${pe} * 2")
  string(SUBSTRING "${header}" ${at} 12 signature)
  math(EXPR magicAt "(${pe} + 24) * 2")
  string(SUBSTRING "${header}" ${magicAt} 4 magic)
  math(EXPR subsystemAt "(${pe} + 24 + 68) * 2")
  string(SUBSTRING "${header}" ${subsystemAt} 4 subsystem)
  if(NOT signature STREQUAL "504500004c01" OR NOT magic STREQUAL "0b01" OR
     NOT subsystem STREQUAL "0300")
    message(FATAL_ERROR "${program} is no 32-bit x86 console program (${signature} ${magic} "
                        "${subsystem})")
  endif()
endforeach()

foreach(text CHANGELOG.md LICENSE.txt README.txt ratiomon.txt ratiomon-preview.txt ratiomon-nightly.txt
             ratiomon-undo.txt
             demo/RATIOMON.CFG)
  file(READ ${top}/${text} bytes HEX)
  string(REGEX REPLACE "(..)" "\\1 " pairs "${bytes}")
  string(REPLACE "0d 0a " "" rest "${pairs}")
  if(rest MATCHES "0a |0d " OR NOT pairs MATCHES "0d 0a ")
    message(FATAL_ERROR "${text} has line ends other than CR LF")
  endif()
  if(text MATCHES "\\.txt$" AND pairs MATCHES "08 |1b ")
    message(FATAL_ERROR "${text} holds backspaces or escape sequences")
  endif()
  if(text MATCHES "\\.txt$")
    # Notepad and an 80-column console window show a line of 79 columns whole. The lines are
    # split in the bytes' hex form: a list of the lines themselves would take a line's last
    # backslash for an escape of the separator, and join the line to the next.
    string(REPLACE "0d 0a " ";" hexLines "${pairs}")
    set(number 0)
    foreach(hexLine IN LISTS hexLines)
      math(EXPR number "${number} + 1")
      string(LENGTH "${hexLine}" length)
      math(EXPR length "${length} / 3")
      if(length GREATER 79)
        message(FATAL_ERROR "${text} has a line of ${length} columns, its line ${number}")
      endif()
    endforeach()
    # The manuals as text, not as pages: no man header or footer, no word split by
    # hyphenation (Notepad's Find cannot find a name split across two lines).
    if(text MATCHES "^ratiomon.*[.]txt$")
      file(READ ${top}/${text} page)
      if(page MATCHES "User Commands|[(]1[)]\r\n")
        message(FATAL_ERROR "${text} carries the man page's header or footer")
      endif()
      if(page MATCHES "[a-z][a-z]-\r\n +[a-z]" AND NOT page MATCHES "two's-|Ctrl-\r\n")
        message(FATAL_ERROR "${text} splits a word with a hyphen at a line end")
      endif()
    endif()
    # What a Windows sysop reads names nothing that exists only on Linux.
    file(READ ${top}/${text} words)
    foreach(word apt-get /dev/null cron unix2dos SIGTERM SIGINT FIFO fifo grep signal)
      string(FIND "${words}" "${word}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "${text} speaks of ${word}, which a Windows system does not have")
      endif()
    endforeach()
  endif()
  # UTF-8 in a text needs the byte order mark for older Notepads; plain ASCII goes without.
  if(pairs MATCHES "[89a-f][0-9a-f] " AND NOT pairs MATCHES "^ef bb bf ")
    message(FATAL_ERROR "${text} holds UTF-8 but no byte order mark")
  endif()
endforeach()
file(READ ${top}/demo/USERS.DAT board HEX)
file(READ ${SOURCE_DIR}/demo/USERS.DAT shipped HEX)
if(NOT board STREQUAL shipped)
  message(FATAL_ERROR "demo/USERS.DAT differs from the shipped demo board")
endif()
message("${NAME}.zip checked: it holds ${entries}")
