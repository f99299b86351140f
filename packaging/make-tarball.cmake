# Makes ratiomon-VERSION-linux-ARCH.tar.gz in the build folder: run by cpack's External
# generator (packaging/linux-release.cmake) with the CPACK_RATIOMON_* settings.
set(name ${CPACK_RATIOMON_RELEASE_NAME})
set(stage ${CPACK_RATIOMON_BINARY_DIR}/release-stage)
set(folder ${stage}/${name})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${folder}/demo)

foreach(program ${CPACK_RATIOMON_PROGRAMS})
  get_filename_component(file ${program} NAME)
  execute_process(COMMAND ${CPACK_RATIOMON_STRIP} -o ${folder}/${file} ${program}
    RESULT_VARIABLE stripped)
  if(NOT stripped EQUAL 0)
    message(FATAL_ERROR "cannot strip ${program}")
  endif()
  file(CHMOD ${folder}/${file} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(source ${CPACK_RATIOMON_SOURCE_DIR})
# The README of a sysop who unpacked the tarball, the guide for Linux as one text
# (packaging/guide-texts.cmake), not the developers' README.md; beside it the guide's own pages,
# for a reader who opens the Markdown or its pictures.
set(readme ${CPACK_RATIOMON_BINARY_DIR}/guide-texts/README)
if(NOT EXISTS ${readme})
  message(FATAL_ERROR "no README for the tarball: pandoc makes it from the guide, and it was "
                      "not installed when this build was configured")
endif()
file(COPY_FILE ${readme} ${folder}/README)
file(GLOB pages ${source}/doc/*.md ${source}/doc/*.svg)
file(COPY ${pages} DESTINATION ${folder}/doc)
# The cron line and the systemd template pair in examples/, the service's ExecStart= the
# program where the README has it copied, /usr/local/bin.
file(COPY ${source}/packaging/examples/crontab ${source}/packaging/systemd/ratiomon-nightly@.timer
     DESTINATION ${folder}/examples)
foreach(service ratiomon-nightly@.service ratiomon-mend@.service)
  file(READ ${source}/packaging/systemd/${service}.in unit)
  string(REPLACE "@BINDIR@" "/usr/local/bin" unit "${unit}")
  file(WRITE ${folder}/examples/${service} "${unit}")
endforeach()
file(COPY_FILE ${source}/LICENSE ${folder}/LICENSE)
file(COPY_FILE ${source}/CHANGELOG.md ${folder}/CHANGELOG.md)
file(COPY ${source}/doc/ratiomon.1 ${source}/doc/ratiomon-preview.1 ${source}/doc/ratiomon-nightly.1
     ${source}/doc/ratiomon-undo.1 DESTINATION ${folder})
file(COPY ${source}/demo/RATIOMON.CFG ${source}/demo/USERS.DAT DESTINATION ${folder}/demo)

# Files in a fixed order with a fixed time stamp, so that the same sources make the same
# tarball.
file(GLOB_RECURSE members RELATIVE ${stage} ${folder}/*)
list(SORT members)
set(tarball ${CPACK_RATIOMON_BINARY_DIR}/${name}.tar.gz)
execute_process(
  COMMAND ${CPACK_RATIOMON_CMAKE} -E tar czf ${tarball} --format=gnutar --mtime=2026-01-01
          ${members}
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE packed)
if(NOT packed EQUAL 0)
  message(FATAL_ERROR "cannot make ${tarball}")
endif()
# Read back, it holds the documents a sysop looks for beside the programs.
execute_process(COMMAND ${CPACK_RATIOMON_CMAKE} -E tar tzf ${tarball}
  OUTPUT_VARIABLE listed RESULT_VARIABLE read)
foreach(member README LICENSE CHANGELOG.md ratiomon.1 demo/USERS.DAT)
  string(FIND "${listed}" "${name}/${member}\n" at)
  if(NOT read EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "${tarball} holds no ${name}/${member}:\n${listed}")
  endif()
endforeach()
message(STATUS "release tarball ${tarball}")
