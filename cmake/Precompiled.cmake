# Precompiled headers: the headers nearly every file of a target parses are compiled once for the
# target instead of once per file. ccache reuses such objects only when told that the precompiled
# header's macros and time stamps may be trusted; that is set for these targets alone, so the
# user's own ccache settings stay as they are everywhere else.
#
# A precompiled header makes its headers visible to every file of the target, whether the file
# includes them or not. `-DDUVRAN_PCH=OFF` leaves them all out, so that a build checks that each file
# includes what it uses; the lists below hold only headers that every file of their target may
# include by the layers' rules (ARCHITECTURE.md), so the include check keeps its meaning.
option(DUVRAN_PCH "Precompile the headers every file of a target parses" ON)

function(duvran_precompile target)
  if(NOT DUVRAN_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;${DUVRAN_CCACHE_ENV};CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()

# The standard headers most files of every layer parse.
set(duvran_std_pch_headers
  <algorithm> <array> <chrono> <cstddef> <cstdint> <functional> <map> <memory> <optional> <span>
  <stdexcept> <string> <string_view> <unordered_map> <unordered_set> <utility> <variant> <vector>)

# Unity batches: the files of one folder are compiled as one, so the templates and inline functions
# they share (the records' members, the containers that hold them) are instantiated and optimised
# once per folder instead of once per file. Worth it where a build is compiled whole and seldom
# again (the release and fuzz builds); a file edited in the dev build would recompile its whole
# folder.
option(DUVRAN_UNITY "Compile the files of each source folder as one" OFF)

function(duvran_unity_by_folder target)
  if(NOT DUVRAN_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  foreach(source IN LISTS ARGN)
    get_filename_component(folder ${source} DIRECTORY)
    file(RELATIVE_PATH group ${CMAKE_CURRENT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "${group}" group)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
  endforeach()
endfunction()
