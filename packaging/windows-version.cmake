# A version resource in each Windows program: `ratiomon_version_resource(TARGET DESCRIPTION)`,
# one line beside the program's add_executable, gives its .exe a VERSIONINFO with the project's
# version (file and product version, as numbers and as text), the description, the product's
# name, the file's own name and the copyright line of LICENSE. Elsewhere it does nothing.
#
# Every program given one is listed, with its description, in version-resources.txt in the
# build folder (the .exe's path, a tab, the description, a line each), which the Windows test
# that reads the resources back from the built files and the ZIP's check take.

file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE RATIOMON_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT RATIOMON_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no line beginning with \"Copyright \"")
endif()
set(RATIOMON_VERSION_RESOURCES ${CMAKE_BINARY_DIR}/version-resources.txt)

function(ratiomon_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  if(description MATCHES "\"")
    message(FATAL_ERROR "the description of ${target} holds a double quote")
  endif()
  set(RATIOMON_RESOURCE_NAME ${target})
  set(RATIOMON_RESOURCE_FILE ${target}.exe)
  set(RATIOMON_RESOURCE_DESCRIPTION "${description}")
  set(RATIOMON_RESOURCE_COPYRIGHT "${RATIOMON_COPYRIGHT}")
  set(resource ${CMAKE_BINARY_DIR}/generated/version/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows-version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
  set_property(GLOBAL APPEND PROPERTY RATIOMON_VERSIONED_PROGRAMS
    "$<TARGET_FILE:${target}>\t${description}\n")
endfunction()

# Once every program of the build is declared.
function(ratiomon_list_version_resources)
  get_property(listed GLOBAL PROPERTY RATIOMON_VERSIONED_PROGRAMS)
  string(JOIN "" content ${listed})
  file(GENERATE OUTPUT ${RATIOMON_VERSION_RESOURCES} CONTENT "${content}")
endfunction()
if(WIN32)
  enable_language(RC)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ratiomon_list_version_resources)
endif()
