# The application manifest of a Windows program: it runs with the rights of its user (asInvoker:
# no elevation, and a 32-bit program's writes under Program Files are not silently redirected) and
# names the Windows versions it was made for, so that the system gives it their behaviour rather
# than that of an old program it imitates.
#   zor_windows_manifest(<target>)
function(zor_windows_manifest target)
  if(NOT WIN32)
    return()
  endif()
  set(ZOR_MANIFEST_NAME ${target})
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/program.manifest.in ${manifest} @ONLY)
  # 1 is the program's own manifest, 24 the type of a manifest resource.
  file(WRITE ${rc} "1 24 \"${target}.manifest\"\n")
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
  target_sources(${target} PRIVATE ${rc})
endfunction()
