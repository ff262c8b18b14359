# memmerge_windows_resources(TARGET DESCRIPTION text RC file.rc [DEPENDS file...])
# Compiles the program's resource script with windres, apart from the C++ flags, and
# links it in. Beside the script's own folder it finds, made for this program:
#   "version.rc"      its version resource (cmake/version.rc.in): the project's version,
#                     the product, the company and DESCRIPTION
#   "window-icon.rc"  the window's icon in every size it is carried in, made from the
#                     picture every view draws (src/ui/win32/icon_resource.cmake)
function(memmerge_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 resource "" "DESCRIPTION;RC" "DEPENDS")
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(resource_description ${resource_DESCRIPTION})
  set(resource_internal_name ${target})
  set(resource_file_name ${target}.exe)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${folder}/version.rc @ONLY)

  set(icon ${folder}/window-icon.rc)
  set(icon_script ${PROJECT_SOURCE_DIR}/src/ui/win32/icon_resource.cmake)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -DPICTURE=${PROJECT_SOURCE_DIR}/src/ui/window_icon.cpp
            -DSIZES_FROM=${PROJECT_SOURCE_DIR}/src/ui/window_icon.h -DOUT=${icon} -P ${icon_script}
    DEPENDS ${PROJECT_SOURCE_DIR}/src/ui/window_icon.cpp ${PROJECT_SOURCE_DIR}/src/ui/window_icon.h ${icon_script}
    COMMENT "Making the icon resources of ${target}.exe"
    VERBATIM)

  get_filename_component(script ${resource_RC} ABSOLUTE)
  get_filename_component(script_folder ${script} DIRECTORY)
  set(object ${folder}/resources.o)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} -I ${script_folder} -I ${folder} -I ${PROJECT_BINARY_DIR}/version -i ${script} -o
            ${object}
    DEPENDS ${script} ${resource_DEPENDS} ${folder}/version.rc ${icon} ${PROJECT_BINARY_DIR}/version/base/version.h
    COMMENT "Compiling the resources of ${target}.exe"
    VERBATIM)
  target_sources(${target} PRIVATE ${object})
endfunction()
