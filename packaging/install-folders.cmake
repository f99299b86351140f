# What `cmake --install` records of the folders it makes, so that the documented uninstall
# removes those and no other: a folder that stood before the install (/usr/local/share/man, say)
# stays, whatever the install put in it.
#
# Included by the install itself (cmake_install.cmake), with RATIOMON_INSTALL_FOLDERS, every
# folder the install puts a file in (relative to the prefix, or absolute), and
# RATIOMON_FOLDER_RECORD, the list it keeps in the build folder beside installed_files.txt:
# ratiomon_find_folders_to_make() before the first file is installed, and
# ratiomon_record_made_folders() after the last. The install's own script sets no policies; the
# functions keep the ones set here.
cmake_policy(VERSION 3.25)

# A prefix given as a relative path (`cmake --install build --prefix stage`) names a folder below
# the one the install runs in, and the manifest then names some files by relative paths too;
# the install's current source folder is that folder, so ABSOLUTE resolves both as the install
# did. Everything below compares absolute paths, and the record names them so, for an
# uninstall run from any folder.
get_filename_component(RATIOMON_ABSOLUTE_PREFIX "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

# The folders of RATIOMON_INSTALL_FOLDERS that do not exist yet, and those above them up to
# one that does: the install makes them. A folder that the record of an earlier install into
# the same place names, and that is still there, counts as made as well, so that installing
# twice and uninstalling once leaves nothing behind. Sets RATIOMON_MADE_FOLDERS.
function(ratiomon_find_folders_to_make)
  set(recorded)
  if(EXISTS "${RATIOMON_FOLDER_RECORD}")
    file(STRINGS "${RATIOMON_FOLDER_RECORD}" recorded)
  endif()
  set(made)
  foreach(folder IN LISTS RATIOMON_INSTALL_FOLDERS)
    if(IS_ABSOLUTE "${folder}")
      set(path "$ENV{DESTDIR}${folder}")
    else()
      set(path "$ENV{DESTDIR}${RATIOMON_ABSOLUTE_PREFIX}/${folder}")
    endif()
    while(NOT IS_DIRECTORY "${path}" OR path IN_LIST recorded)
      list(APPEND made "${path}")
      get_filename_component(parent "${path}" DIRECTORY)
      if(parent STREQUAL path)
        break()
      endif()
      set(path "${parent}")
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES made)
  set(RATIOMON_MADE_FOLDERS "${made}" PARENT_SCOPE)
endfunction()

# Fails when a file went into a folder that RATIOMON_INSTALL_FOLDERS does not name, which the
# uninstall would then leave behind; then, outside cpack's own installs, writes the record:
# the folders made, each below its parent, so that removing them one by one in its order
# empties each parent before it comes.
function(ratiomon_record_made_folders)
  set(known)
  foreach(folder IN LISTS RATIOMON_INSTALL_FOLDERS)
    if(IS_ABSOLUTE "${folder}")
      list(APPEND known "${folder}")
    else()
      list(APPEND known "${RATIOMON_ABSOLUTE_PREFIX}/${folder}")
    endif()
  endforeach()
  foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(path "${file}" ABSOLUTE)
    if(NOT "$ENV{DESTDIR}" STREQUAL "" AND path MATCHES "^$ENV{DESTDIR}")
      string(LENGTH "$ENV{DESTDIR}" length)
      string(SUBSTRING "${path}" ${length} -1 path)
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    if(NOT folder IN_LIST known)
      message(FATAL_ERROR "${file} was installed into ${folder}, which RATIOMON_INSTALL_FOLDERS "
                          "does not name, so the uninstall would leave it behind")
    endif()
  endforeach()
  if(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/" OR "$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
    return()
  endif()
  set(ordered ${RATIOMON_MADE_FOLDERS})
  list(SORT ordered)
  list(REVERSE ordered)
  list(JOIN ordered "\n" lines)
  if(lines STREQUAL "")
    file(WRITE "${RATIOMON_FOLDER_RECORD}" "")
  else()
    file(WRITE "${RATIOMON_FOLDER_RECORD}" "${lines}\n")
  endif()
endfunction()
