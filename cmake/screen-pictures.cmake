# Makes the README's pictures with the screen_picture tool: the status screen at the end of the
# demo run (over a copy of demo/) and the message of the first trap (a folder without
# RATIOMON.CFG). With CHECK set, the pictures go into OUT_DIR and are compared with the ones
# committed in SOURCE_DIR/doc.
#
#   cmake -DTOOL=... -DSOURCE_DIR=... -DWORK_DIR=... -DOUT_DIR=... [-DCHECK=ON] -P screen-pictures.cmake
foreach(variable TOOL SOURCE_DIR WORK_DIR OUT_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "screen-pictures.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/demo ${WORK_DIR}/no-configuration ${OUT_DIR})
file(COPY ${SOURCE_DIR}/demo/RATIOMON.CFG ${SOURCE_DIR}/demo/USERS.DAT DESTINATION ${WORK_DIR}/demo)

set(pictures "demo:status-screen.svg" "no-configuration:trap-message.svg")
foreach(picture ${pictures})
  string(REPLACE ":" ";" parts ${picture})
  list(GET parts 0 folder)
  list(GET parts 1 name)
  execute_process(COMMAND ${TOOL} ${WORK_DIR}/${folder} ${OUT_DIR}/${name}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "screen_picture failed for ${name}: ${status}")
  endif()
  if(CHECK)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
      ${OUT_DIR}/${name} ${SOURCE_DIR}/doc/${name} RESULT_VARIABLE different)
    if(NOT different EQUAL 0)
      message(FATAL_ERROR "doc/${name} is not what screen_picture makes now; "
        "`cmake --build build --target pictures` makes it anew")
    endif()
  endif()
endforeach()
if(CHECK)
  message(STATUS "the committed pictures are current")
endif()
