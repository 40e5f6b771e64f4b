# Where an installed Pyre Wick lives, and how its binaries find each other.
#
#   bin/pyrewick                         the program
#   LIBDIR/pyrewick/                     the add-on, the audio decoder and the kit's libraries, private
#   LIBDIR/gstreamer-1.0/                the GStreamer element (PYREWICK_GST_PLUGIN_DIR)
#   share/...                            desktop entry, icons, manual, completions, presets, docs
#
# Every binary finds its libraries through an $ORIGIN-relative RUNPATH, in the
# build tree and installed alike, so an installed tree can move as a whole
# and no binary names a directory of the machine it was built on.
include(GNUInstallDirs)

set(PYREWICK_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/pyrewick)
set(PYREWICK_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/pyrewick)
# With the prefix /usr and Debian's multiarch library directory this is
# GStreamer's own plug-in directory; under another prefix GStreamer finds the
# element through GST_PLUGIN_PATH.
set(PYREWICK_GST_PLUGIN_DIR ${CMAKE_INSTALL_LIBDIR}/gstreamer-1.0
    CACHE STRING "Where the GStreamer element installs, relative to the prefix or absolute")

# The build tree keeps every binary in one directory; $ORIGIN alone finds the
# rest there, and CMake writes the tree's own library directories as $ORIGIN.
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# pyrewick_relative_dir(VAR FROM TO): the path from the installed directory
# FROM to the installed directory TO, both relative to the prefix or absolute.
function(pyrewick_relative_dir var from to)
  foreach(dir from to)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  file(RELATIVE_PATH relative "${from}" "${to}")
  if(relative STREQUAL "")
    set(relative ".")
  endif()
  set(${var} "${relative}" PARENT_SCOPE)
endfunction()

# pyrewick_private_runpath(TARGET DIR): TARGET installs into DIR and loads the
# private libraries.
function(pyrewick_private_runpath target dir)
  pyrewick_relative_dir(relative "${dir}" "${PYREWICK_PRIVATE_LIBDIR}")
  if(relative STREQUAL ".")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  else()
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${relative}")
  endif()
endfunction()

# Everything that installs; `cmake --build build --target pyrewick_installed`
# builds it without the tests and benchmarks.
add_custom_target(pyrewick_installed)

# pyrewick_install_gst_element(TARGET): installs the GStreamer element into
# GStreamer's plug-in directory, loading the kit from the private directory;
# PYREWICK_GST_INSTALLED_ADDON_DIR tells it where the add-on is from there.
function(pyrewick_install_gst_element target)
  pyrewick_private_runpath(${target} "${PYREWICK_GST_PLUGIN_DIR}")
  pyrewick_relative_dir(addon_dir "${PYREWICK_GST_PLUGIN_DIR}" "${PYREWICK_PRIVATE_LIBDIR}")
  target_compile_definitions(${target} PRIVATE PYREWICK_GST_INSTALLED_ADDON_DIR="${addon_dir}")
  install(TARGETS ${target} LIBRARY DESTINATION ${PYREWICK_GST_PLUGIN_DIR})
  add_dependencies(pyrewick_installed ${target})
endfunction()
