# The library-direction check (cmake/QmLibraryDirection.cmake) on small
# projects of its own: a clean layering configures, and each kind of fault
# stops the configure step with a message that names it.
#   cmake -DMODULE=<path of the check> -DWORK=<scratch dir> -P direction_check_test.cmake
cmake_minimum_required(VERSION 3.25)

# Each case: a name, the libraries (NAME[:LINKED,...] apart by spaces, with
# the libraries each links), an optional source of the first library with
# one include (FILE:HEADER), and the text the failure must show (empty when
# the project must configure).
set(cases
  "clean|qm_fmt qm_link:qm_fmt qm_settings:qm_link qm_acquire:qm_settings,qm_link||"
  "upward link|qm_fmt qm_settings qm_link:qm_fmt,qm_settings||qm_link links qm_settings, which it may not use"
  "beside, not below|qm_settings qm_editor:qm_settings qm_acquire:qm_settings,qm_editor||qm_acquire links qm_editor"
  "program on the emulator|qm_sim qm_app:qm_sim||qm_app links qm_sim"
  "emulator on the program|qm_fmt qm_sim:qm_fmt||qm_sim links qm_fmt"
  "upward include|qm_fmt qm_link:qm_fmt|fmt/engine.cpp:link/recorder_link.h|fmt/engine.cpp includes link/recorder_link.h of qm_link"
  "library not in the table|qm_fmt qm_widgets:qm_fmt||qm_widgets is a program library the direction table does not know"
)

set(failed "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 libraries)
  list(GET fields 2 include)
  list(GET fields 3 expected)
  separate_arguments(libraries)
  string(MAKE_C_IDENTIFIER "${name}" dir)
  set(src "${WORK}/${dir}/src")
  file(REMOVE_RECURSE "${WORK}/${dir}")
  set(text "cmake_minimum_required(VERSION 3.25)\nproject(direction NONE)\n")
  set(first TRUE)
  foreach(library IN LISTS libraries)
    string(REPLACE ":" ";" parts "${library}")
    list(GET parts 0 target)
    set(sources "")
    if(first AND include)
      string(REPLACE ":" ";" pair "${include}")
      list(GET pair 0 file)
      list(GET pair 1 header)
      file(WRITE "${src}/${file}" "#include \"${header}\"\n")
      set(sources "${file}")
    endif()
    set(first FALSE)
    string(APPEND text "add_library(${target} INTERFACE ${sources})\n")
    list(LENGTH parts count)
    if(count GREATER 1)
      list(GET parts 1 linked)
      string(REPLACE "," " " linked "${linked}")
      string(APPEND text "target_link_libraries(${target} INTERFACE ${linked})\n")
    endif()
  endforeach()
  string(APPEND text "include(\"${MODULE}\")\nqm_check_library_direction()\n")
  file(WRITE "${src}/CMakeLists.txt" "${text}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${src}" -B "${WORK}/${dir}/build"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \n]+" " " flat "${out}")
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failed "${name}: should configure, but:\n${out}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failed "${name}: configured, but should fail with '${expected}'")
  else()
    string(FIND "${flat}" "${expected}" at)
    if(at LESS 0)
      list(APPEND failed "${name}: failed without '${expected}':\n${out}")
    endif()
  endif()
endforeach()

if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "${text}")
endif()
