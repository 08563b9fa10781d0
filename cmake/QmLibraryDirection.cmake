# The direction of the program's libraries: each may use only those below it,
# so no library links upward and no cycle can form.
#
#   fmt < toolkit < link < settings logic < editor < settings menu
#   acquire above the settings logic and the link; memory above acquire
#   app on top of every program library (but not the terminal backend, which
#   only qm adds); the viewer (qm_view, qm-view) beside the program on the
#   format engine and the toolkit (qm-view adds the terminal backend); the emulator (qm_sim) uses nothing of the program, and
#   nothing of the program uses it: only the emulator transport and tests do.
#
# qm_check_library_direction() runs at the end of the configure step.  It
# stops it with a list of every fault when a library of the table links a
# program library it may not use, when one of its sources (or the header
# beside a source) includes a header of such a library, or when a program
# library is missing from the table.  Libraries still to come are in the
# table already; a new one gets its line here, saying what it may use.
# Test programs, benchmarks and fuzz targets may use anything.

# What each library or program may use directly.
set(QM_USES_qm_fmt "")
set(QM_USES_qm_toolkit "")
set(QM_USES_qm_terminal qm_toolkit)
set(QM_USES_qm_link qm_fmt qm_toolkit)
set(QM_USES_qm_settings qm_link ${QM_USES_qm_link})
set(QM_USES_qm_editor qm_settings ${QM_USES_qm_settings})
set(QM_USES_qm_settings_menu qm_editor ${QM_USES_qm_editor})
set(QM_USES_qm_acquire qm_settings ${QM_USES_qm_settings})
set(QM_USES_qm_memory qm_acquire ${QM_USES_qm_acquire})
set(QM_USES_qm_app qm_memory qm_acquire qm_settings_menu qm_editor qm_settings ${QM_USES_qm_settings})
set(QM_USES_qm qm_app qm_terminal ${QM_USES_qm_app})
set(QM_USES_qm-script qm_app ${QM_USES_qm_app})
set(QM_USES_qm_view qm_fmt qm_toolkit)
set(QM_USES_qm-view qm_view qm_terminal ${QM_USES_qm_view})
set(QM_USES_qm_sim "")
set(QM_USES_recorder-sim qm_sim)
set(QM_USES_qm_link_emulator qm_sim qm_link ${QM_USES_qm_link})
set(QM_USES_qm_test_support "")
set(QM_USES_qm_test_recorder qm_test_support qm_link_emulator ${QM_USES_qm_link_emulator})

set(QM_DIRECTION_TARGETS
  qm_fmt qm_toolkit qm_terminal qm_link qm_settings qm_editor qm_settings_menu qm_acquire qm_memory
  qm_app qm qm-script qm_view qm-view qm_sim recorder-sim qm_link_emulator qm_test_support qm_test_recorder)

# Whose a header is when no library of the table has its source: by folder,
# the longest prefix first.
set(QM_HEADER_FOLDERS
  "app/toolkit/terminal=qm_terminal" "app/toolkit/=qm_toolkit" "app/=qm_app" "fmt/=qm_fmt"
  "link/transport_emulator=qm_link_emulator" "link/=qm_link" "settings/=qm_settings"
  "editor/=qm_editor" "acquire/=qm_acquire" "memory/=qm_memory" "view/=qm_view" "sim/=qm_sim"
  "tests/support/=qm_test_support")

function(_qm_all_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _qm_all_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The program libraries a target links directly.
function(_qm_links target out)
  set(found "")
  get_target_property(type ${target} TYPE)
  set(properties INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND properties LINK_LIBRARIES)
  endif()
  foreach(property IN LISTS properties)
    get_target_property(libraries ${target} ${property})
    if(NOT libraries)
      continue()
    endif()
    foreach(library IN LISTS libraries)
      # $<LINK_ONLY:x> and the like name x.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" library "${library}")
      if(library IN_LIST QM_DIRECTION_TARGETS)
        list(APPEND found ${library})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The source files of a target, absolute, and the header beside each.
function(_qm_files target out)
  set(files "")
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  if(sources)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
      list(APPEND files "${path}")
      string(REGEX REPLACE "\\.(cpp|cc)$" ".h" header "${path}")
      if(NOT header STREQUAL path AND EXISTS "${header}")
        list(APPEND files "${header}")
      endif()
    endforeach()
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(qm_check_library_direction)
  set(root "${PROJECT_SOURCE_DIR}")
  set(faults "")
  _qm_all_targets("${root}" all)

  # Every program library must be in the table.
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "LIBRARY$" AND target MATCHES "^qm_" AND NOT target IN_LIST QM_DIRECTION_TARGETS)
      list(APPEND faults "${target} is a program library the direction table does not know (add it to cmake/QmLibraryDirection.cmake with what it may use)")
    endif()
  endforeach()

  # The owner of each header that is beside a source of a library.
  set(present "")
  foreach(target IN LISTS QM_DIRECTION_TARGETS)
    if(TARGET ${target})
      list(APPEND present ${target})
      _qm_files(${target} files)
      foreach(file IN LISTS files)
        if(file MATCHES "\\.h$")
          file(RELATIVE_PATH relative "${root}" "${file}")
          string(MAKE_C_IDENTIFIER "${relative}" key)
          set(_qm_owner_${key} ${target})
        endif()
      endforeach()
    endif()
  endforeach()

  foreach(target IN LISTS present)
    set(allowed ${QM_USES_${target}} ${target})
    _qm_links(${target} links)
    foreach(library IN LISTS links)
      if(NOT library IN_LIST allowed)
        list(APPEND faults "${target} links ${library}, which it may not use")
      endif()
    endforeach()

    _qm_files(${target} files)
    foreach(file IN LISTS files)
      file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      file(RELATIVE_PATH relative "${root}" "${file}")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
        string(MAKE_C_IDENTIFIER "${header}" key)
        set(owner "${_qm_owner_${key}}")
        if(NOT owner)
          foreach(rule IN LISTS QM_HEADER_FOLDERS)
            string(REPLACE "=" ";" rule "${rule}")
            list(GET rule 0 prefix)
            list(GET rule 1 library)
            string(FIND "${header}" "${prefix}" at)
            if(at EQUAL 0)
              set(owner ${library})
              break()
            endif()
          endforeach()
        endif()
        if(owner AND NOT owner IN_LIST allowed)
          list(APPEND faults "${target}: ${relative} includes ${header} of ${owner}, which it may not use")
        endif()
      endforeach()
    endforeach()
  endforeach()

  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Library direction (cmake/QmLibraryDirection.cmake): a library uses one above it or beside it:\n  ${text}")
  endif()
endfunction()
