# marvoli_windows_program(<target> RC <resource script> MANIFEST_NAME <name> DESCRIPTION <text>)
#
# Makes <target> a Windows program as both of ours are: a GUI program with no
# console; its resource script (icon, manifest, version) compiled in; the
# programs' manifest (client/windows/marvoli.manifest) filled in with its name
# and the version as <target>.exe.manifest in its build folder; and the image made for
# address space layout randomisation and no-execute data: relocatable
# (--dynamicbase keeps the .reloc section), DEP-compatible, and on x86-64
# randomised over the whole 64-bit space. The icon, marvoli.ico, is drawn by
# the client's build (target marvoli_icon) into the generated folder.

function(marvoli_windows_program target)
  cmake_parse_arguments(PARSE_ARGV 1 program "" "RC;MANIFEST_NAME;DESCRIPTION" "")
  set(manifest_name ${program_MANIFEST_NAME})
  set(manifest_description ${program_DESCRIPTION})
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}.exe.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/client/windows/marvoli.manifest ${manifest} @ONLY)

  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_sources(${target} PRIVATE ${program_RC})
  set_source_files_properties(${program_RC} PROPERTIES
    INCLUDE_DIRECTORIES "${CMAKE_CURRENT_BINARY_DIR};${MARVOLI_GENERATED_DIR};${PROJECT_SOURCE_DIR}"
    OBJECT_DEPENDS "${manifest};${MARVOLI_GENERATED_DIR}/marvoli.ico;${MARVOLI_GENERATED_DIR}/marvoli_version.h;${PROJECT_SOURCE_DIR}/packaging/version_info.rc")
  add_dependencies(${target} marvoli_icon)

  target_link_options(${target} PRIVATE -Wl,--dynamicbase -Wl,--nxcompat)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(${target} PRIVATE -Wl,--high-entropy-va)
  endif()
endfunction()
