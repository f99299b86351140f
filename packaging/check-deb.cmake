# Builds the Debian package of a build folder and has lintian check it: any error or warning
# fails, and so does a package of another version than the project's (VERSION). Run by CTest as
# `cmake -DBUILD_DIR=... -DCPACK=... -DLINTIAN=... -DVERSION=... -P check-deb.cmake`.
set(out ${BUILD_DIR}/deb-check)
file(REMOVE_RECURSE ${out})
# What `cmake --install` listed, files and the folders it made, which cpack's own install must
# not write: they would list cpack's staging folder. (The install test may write them
# meanwhile, with its own.)
set(manifest ${BUILD_DIR}/installed_files.txt)
execute_process(COMMAND ${CPACK} -G DEB -B ${out} --config ${BUILD_DIR}/CPackConfig.cmake
  TIMEOUT 300 RESULT_VARIABLE built OUTPUT_VARIABLE cpackOutput ERROR_VARIABLE cpackOutput)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "cpack failed (${built}):\n${cpackOutput}")
endif()
file(GLOB packages ${out}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${out}, found: ${packages}")
endif()
get_filename_component(name ${packages} NAME)
if(NOT name MATCHES "^ratiomon_${VERSION}_")
  message(FATAL_ERROR "the package ${name} is not of the project's version ${VERSION}")
endif()
foreach(record ${manifest} ${BUILD_DIR}/installed_folders.txt)
  if(EXISTS ${record})
    file(READ ${record} after)
    if(after MATCHES "_CPack_Packages")
      message(FATAL_ERROR "cpack rewrote ${record}:\n${after}")
    endif()
  endif()
endforeach()
# The three programs, the nightly's systemd template pair in the unit folder, and the sysop's
# README, the changelog and its Debian form, the cron line and the demo board in the package's
# documents.
execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE contents RESULT_VARIABLE listedDeb)
foreach(file bin/ratiomon bin/ratiomon-preview bin/ratiomon-nightly bin/ratiomon-undo
             share/man/man1/ratiomon-undo.1.gz
             lib/systemd/system/ratiomon-nightly@.service lib/systemd/system/ratiomon-nightly@.timer
             lib/systemd/system/ratiomon-mend@.service
             share/man/man1/ratiomon-nightly.1.gz share/doc/ratiomon/README.gz
             share/doc/ratiomon/changelog.gz share/doc/ratiomon/CHANGELOG.md.gz
             share/doc/ratiomon/examples/crontab share/doc/ratiomon/demo/RATIOMON.CFG
             share/doc/ratiomon/demo/USERS.DAT)
  if(NOT contents MATCHES " \\./usr/${file}\n")
    message(FATAL_ERROR "the package has no /usr/${file}:\n${contents}")
  endif()
endforeach()
if(NOT contents MATCHES "-rwxr-xr-x [^\n]* \\./usr/bin/ratiomon-nightly\n")
  message(FATAL_ERROR "the package's ratiomon-nightly cannot be run:\n${contents}")
endif()
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${packages}
  TIMEOUT 300 RESULT_VARIABLE checked OUTPUT_VARIABLE tags ERROR_VARIABLE tags)
message("${tags}")
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "lintian found errors or warnings in ${packages} (${checked})")
endif()
message("lintian accepts ${packages}")
