# migrar_windows_resources(TARGET NAME DESCRIPTION [MANIFEST]): gives a Windows program
# the tool's icon and a version resource, and the window its manifest.
function(migrar_windows_resources target name description)
  set(MIGRAR_NAME ${name})
  set(MIGRAR_DESCRIPTION ${description})
  set(MIGRAR_ICON ${PROJECT_SOURCE_DIR}/packaging/migrar-medicos.ico)
  set(MIGRAR_MANIFEST "")
  if(ARGN)
    set(MIGRAR_MANIFEST "1 24 \"${PROJECT_SOURCE_DIR}/packaging/MigrarMedicos.manifest\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
endfunction()
