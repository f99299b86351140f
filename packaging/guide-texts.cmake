# The READMEs of the release files, made from the guide in doc/ by pandoc at build time
# (packaging/guide-text.cmake): guide-texts/README for the tarballs and the Debian package,
# guide-texts/README.txt for the ZIP. Only the release files need them, so a build without
# pandoc goes on without them, and says so; the release targets then stop and name it.
find_program(RATIOMON_PANDOC pandoc)
set(RATIOMON_GUIDE_TEXTS ${CMAKE_BINARY_DIR}/guide-texts)
if(RATIOMON_PANDOC)
  file(GLOB RATIOMON_GUIDE_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.md)
  set(RATIOMON_GUIDE_TEXT_FILES)
  foreach(pair linux:README windows:README.txt)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 host)
    list(GET pair 1 name)
    add_custom_command(OUTPUT ${RATIOMON_GUIDE_TEXTS}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${RATIOMON_GUIDE_TEXTS}
      COMMAND ${CMAKE_COMMAND} -DPANDOC=${RATIOMON_PANDOC} -DHOST=${host}
              -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
              -DOUTPUT=${RATIOMON_GUIDE_TEXTS}/${name}
              -P ${CMAKE_SOURCE_DIR}/packaging/guide-text.cmake
      DEPENDS ${RATIOMON_GUIDE_PAGES} ${CMAKE_SOURCE_DIR}/README.md
              ${CMAKE_SOURCE_DIR}/packaging/guide-text.cmake
              ${CMAKE_SOURCE_DIR}/packaging/host-text.lua
              ${CMAKE_SOURCE_DIR}/packaging/windows-text.cmake
      VERBATIM)
    list(APPEND RATIOMON_GUIDE_TEXT_FILES ${RATIOMON_GUIDE_TEXTS}/${name})
  endforeach()
  add_custom_target(guide_texts ALL DEPENDS ${RATIOMON_GUIDE_TEXT_FILES})
else()
  message(STATUS "Not made here: the READMEs of the release files, which pandoc makes from the "
                 "guide: pandoc is not installed (apt-get install pandoc)")
endif()

