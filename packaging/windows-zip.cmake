# The Windows release, ratiomon-VERSION-win32.zip (`cpack` in the windows build folder): the
# four programs, README.txt (the guide for Windows, made from doc/), LICENSE.txt, CHANGELOG.md,
# the manual pages as plain text in their Windows form, and the demo board, every text file with
# CR LF line ends so that Notepad shows it as it should. The files stand at the ZIP's top, so
# that the folder it is unzipped into holds the programs themselves.
find_program(RATIOMON_GROFF groff REQUIRED)
set(RATIOMON_ZIP_TEXTS ${CMAKE_BINARY_DIR}/zip-texts)
set(RATIOMON_ZIP_FILES)
foreach(pair LICENSE:LICENSE.txt CHANGELOG.md:CHANGELOG.md doc/ratiomon.1:ratiomon.txt
             doc/ratiomon-preview.1:ratiomon-preview.txt doc/ratiomon-nightly.1:ratiomon-nightly.txt
             doc/ratiomon-undo.1:ratiomon-undo.txt)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 source)
  list(GET pair 1 target)
  set(groff)
  if(source MATCHES "\\.1$")
    set(groff -DGROFF=${RATIOMON_GROFF})
  endif()
  add_custom_command(OUTPUT ${RATIOMON_ZIP_TEXTS}/${target}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/${source}
            -DOUTPUT=${RATIOMON_ZIP_TEXTS}/${target} ${groff}
            -P ${CMAKE_SOURCE_DIR}/packaging/windows-text.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/packaging/windows-text.cmake
    VERBATIM)
  list(APPEND RATIOMON_ZIP_FILES ${RATIOMON_ZIP_TEXTS}/${target})
endforeach()
add_custom_target(zip_texts ALL DEPENDS ${RATIOMON_ZIP_FILES})

install(TARGETS ratiomon ratiomon-preview ratiomon-nightly ratiomon-undo RUNTIME DESTINATION .)
install(FILES ${RATIOMON_ZIP_FILES} DESTINATION .)
# README.txt is the guide for Windows as one text, made with CR LF line ends from doc/
# (packaging/guide-texts.cmake).
if(RATIOMON_PANDOC)
  install(FILES ${RATIOMON_GUIDE_TEXTS}/README.txt DESTINATION .)
else()
  install(CODE [[
    message(FATAL_ERROR "no README.txt for the ZIP: pandoc makes it from the guide, and it was "
                        "not installed when this build was configured")
  ]])
endif()
# The demo board's configuration already has the CR LF line ends it must have.
install(FILES demo/RATIOMON.CFG demo/USERS.DAT DESTINATION demo)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ratiomon)
set(CPACK_PACKAGE_VENDOR ratiomon)
set(RATIOMON_ZIP_NAME ratiomon-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_FILE_NAME ${RATIOMON_ZIP_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(RATIOMON_TESTS AND NOT RATIOMON_PANDOC)
  message(STATUS "Not registered here: windows_release_zip: the ZIP's README.txt is made by "
                 "pandoc, which is not installed")
elseif(RATIOMON_TESTS)
  add_test(NAME windows_release_zip
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCPACK=${CMAKE_CPACK_COMMAND}
            -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DNAME=${RATIOMON_ZIP_NAME}
            -DVERSIONED=${RATIOMON_VERSION_RESOURCES}
            -P ${CMAKE_SOURCE_DIR}/packaging/check-zip.cmake)
  # The failure messages name what the ZIP holds too; only the last line says it passed.
  set_tests_properties(windows_release_zip PROPERTIES
    PASS_REGULAR_EXPRESSION "${RATIOMON_ZIP_NAME}.zip checked")
endif()
