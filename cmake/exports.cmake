# What a module exports on Windows, and the plug-ins' import library of the editor.
#
# A module's exports are the names of its .def file (platform/callconv.h: ZOR_EXPORT marks no
# export there), written plain, so that the 32-bit standard-call functions are found under the
# names the editor and the plug-ins look up ("RunPlugin", not "RunPlugin@4" or "_RunPlugin@4").
# On POSIX nothing of this applies: ZOR_EXPORT marks the exports.

# The entries of a .def file's EXPORTS section as written (a size suffix "@n" kept).
function(zor_def_entries out def)
  file(STRINGS ${def} lines)
  set(entries)
  set(in_exports FALSE)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^;")
      continue()
    endif()
    if(line STREQUAL "EXPORTS")
      set(in_exports TRUE)
    elseif(in_exports)
      list(APPEND entries ${line})
    endif()
  endforeach()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# The plain names of a .def file.
function(zor_def_names out def)
  zor_def_entries(entries ${def})
  list(TRANSFORM entries REPLACE "@[0-9]+$" "")
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# The symbols that the compiler gives the entries of a .def file: on 32-bit Windows a standard-call
# function is "_Name@n", elsewhere its plain name.
function(zor_def_symbols out def)
  zor_def_entries(entries ${def})
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(TRANSFORM entries PREPEND "_")
  else()
    list(TRANSFORM entries REPLACE "@[0-9]+$" "")
  endif()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# zor_module_def(<target> [DEF <file>] [NAMES <name>...]): on Windows the target exports the plain
# names of the .def file and the NAMES given, and nothing else.
function(zor_module_def target)
  cmake_parse_arguments(ARG "" "DEF" "NAMES" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  set(names)
  if(ARG_DEF)
    zor_def_names(names ${ARG_DEF})
  endif()
  list(APPEND names ${ARG_NAMES})
  list(JOIN names "\n  " body)
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}_exports.def)
  file(CONFIGURE OUTPUT ${def} CONTENT "EXPORTS\n  ${body}\n" @ONLY)
  target_link_options(${target} PRIVATE ${def})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${def})
endfunction()

# zor_export_host_interface(<program> [NAMES <name>...]): the program offers the host interface to
# the libraries it loads, by name, as the editor does (and the NAMES given besides, on Windows).
function(zor_export_host_interface target)
  cmake_parse_arguments(ARG "" "" "NAMES" ${ARGN})
  if(WIN32)
    zor_module_def(${target} DEF ${CMAKE_SOURCE_DIR}/host/zordlg.def NAMES ${ARG_NAMES})
  else()
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  endif()
endfunction()

# The import library of the editor's module "zordlg.exe" for the plug-ins: target zordlg_imports.
# Linked into a plug-in it makes the system bind the host functions that the plug-in calls when the
# editor loads it; functions the plug-in never calls are not imported.
function(zor_add_host_import_library)
  if(NOT WIN32)
    return()
  endif()
  set(source ${CMAKE_SOURCE_DIR}/host/zordlg.def)
  zor_def_entries(entries ${source})
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(TRANSFORM entries REPLACE "@[0-9]+$" "")
  endif()
  list(JOIN entries "\n  " body)
  set(def ${CMAKE_BINARY_DIR}/zordlg_import.def)
  file(CONFIGURE OUTPUT ${def} CONTENT "LIBRARY \"zordlg.exe\"\nEXPORTS\n  ${body}\n" @ONLY)
  set(lib ${CMAKE_BINARY_DIR}/libzordlg.a)
  # -k: the names imported are the plain ones, while the plug-ins' calls refer to "Name@n".
  add_custom_command(OUTPUT ${lib} COMMAND ${CMAKE_DLLTOOL} -k -d ${def} -l ${lib} DEPENDS ${def}
                     COMMENT "Import library of zordlg.exe")
  add_custom_target(zordlg_import_library DEPENDS ${lib})
  add_library(zordlg_imports INTERFACE)
  target_link_libraries(zordlg_imports INTERFACE ${lib})
  add_dependencies(zordlg_imports zordlg_import_library)
endfunction()
