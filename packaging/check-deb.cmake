# Builds the Debian package of a build folder and has lintian check it: any error or warning
# fails. Run by CTest as `cmake -DBUILD_DIR=... -DCPACK=... -DLINTIAN=... -P check-deb.cmake`.
set(out ${BUILD_DIR}/deb-check)
file(REMOVE_RECURSE ${out})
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
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${packages}
  TIMEOUT 300 RESULT_VARIABLE checked OUTPUT_VARIABLE tags ERROR_VARIABLE tags)
message("${tags}")
if(NOT checked EQUAL 0)
  message(FATAL_ERROR "lintian found errors or warnings in ${packages} (${checked})")
endif()
message("lintian accepts ${packages}")
