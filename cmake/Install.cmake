# What `cmake --install` puts where; cmake/InstallLayout.cmake tells the
# layout and the RUNPATHs.

# The program, then the add-on, the audio decoder and the kit beside each
# other in the private directory. The decoder loads none of the others: it
# has no search path.
set(private_targets vis_Pyrewick pyrewick_kit)
if(TARGET pyrewick_kit_sdl)
  list(APPEND private_targets pyrewick_kit_sdl)
endif()
pyrewick_private_runpath(pyrewick ${CMAKE_INSTALL_BINDIR})
foreach(target ${private_targets})
  pyrewick_private_runpath(${target} ${PYREWICK_PRIVATE_LIBDIR})
endforeach()
list(APPEND private_targets pyrewick_decoder)
install(TARGETS pyrewick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${private_targets} LIBRARY DESTINATION ${PYREWICK_PRIVATE_LIBDIR})
add_dependencies(pyrewick_installed pyrewick ${private_targets})

# The program looks for the add-on and the decoder beside itself (the build
# tree), then here; the element's host code holds the same lookup.
pyrewick_relative_dir(private_dir ${CMAKE_INSTALL_BINDIR} ${PYREWICK_PRIVATE_LIBDIR})
foreach(target pyrewick_host pyrewick_gst_host)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE PYREWICK_PRIVATE_DIR="${private_dir}")
  endif()
endforeach()

# The desktop: an entry for "Open With" and the icon at three sizes.
install(FILES packaging/pyrewick.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 128 256)
  install(FILES packaging/icons/pyrewick-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME pyrewick.png)
endforeach()

if(EXISTS ${PROJECT_SOURCE_DIR}/presets)
  install(DIRECTORY presets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pyrewick/presets)
endif()

# The documents, with the change log compressed as Debian keeps them.
set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog}
                   DEPENDS packaging/changelog VERBATIM)
add_custom_target(pyrewick_changelog ALL DEPENDS ${changelog})
add_dependencies(pyrewick_installed pyrewick_changelog)
install(FILES README.md COPYING packaging/copyright ${changelog} DESTINATION ${PYREWICK_DOCDIR})

# The manual page and the shell completions, written by the built program's
# own option table and --help (scripts/cli_files.py), so they cannot
# disagree with it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(cli_dir ${PROJECT_BINARY_DIR}/cli)
set(cli_generator ${PROJECT_SOURCE_DIR}/scripts/cli_files.py)
set(cli_run ${Python3_EXECUTABLE} ${cli_generator})
set(cli_pyrewick --pyrewick $<TARGET_FILE:pyrewick>)
add_custom_command(
  OUTPUT ${cli_dir}/pyrewick.1 ${cli_dir}/pyrewick.1.gz ${cli_dir}/pyrewick.bash ${cli_dir}/_pyrewick
         ${cli_dir}/pyrewick.fish
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cli_dir}
  COMMAND ${cli_run} man ${cli_pyrewick} --template ${PROJECT_SOURCE_DIR}/packaging/pyrewick.1.in
          --set PRIVATE_LIBDIR=${CMAKE_INSTALL_FULL_LIBDIR}/pyrewick
          --set PRESETS_DIR=${CMAKE_INSTALL_FULL_DATADIR}/pyrewick/presets -o ${cli_dir}/pyrewick.1
  COMMAND gzip -9nc ${cli_dir}/pyrewick.1 > ${cli_dir}/pyrewick.1.gz
  COMMAND ${cli_run} bash ${cli_pyrewick} -o ${cli_dir}/pyrewick.bash
  COMMAND ${cli_run} zsh ${cli_pyrewick} -o ${cli_dir}/_pyrewick
  COMMAND ${cli_run} fish ${cli_pyrewick} -o ${cli_dir}/pyrewick.fish
  DEPENDS pyrewick ${cli_generator} packaging/pyrewick.1.in
  VERBATIM)
add_custom_target(pyrewick_cli_files ALL DEPENDS ${cli_dir}/pyrewick.1.gz)
add_dependencies(pyrewick_installed pyrewick_cli_files)
install(FILES ${cli_dir}/pyrewick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${cli_dir}/pyrewick.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME pyrewick)
install(FILES ${cli_dir}/_pyrewick DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${cli_dir}/pyrewick.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
