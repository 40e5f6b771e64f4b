# Compiler settings shared by every target.

# Each floating-point product and difference is rounded on its own: no fused
# multiply-add, whatever instructions the target offers. The engine's
# pictures depend on it.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(PYREWICK_SANITIZE)
  add_compile_options(-fsanitize=${PYREWICK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PYREWICK_SANITIZE})
  # A looper's stale pointer may be locked or posted to after it quit (the
  # call fails cleanly, touching nothing), which the vptr check takes for a
  # call on a freed object.
  if(PYREWICK_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize=vptr)
  endif()
  # The sanitizers check memory themselves; fortified calls would hide
  # faults from them.
  set(PYREWICK_HARDENED 0)
else()
  # Optimised builds harden as Debian hardens its own packages: stack
  # protector, checked libc calls, format checks, PIE (from
  # CMAKE_POSITION_INDEPENDENT_CODE) and relocations made read-only once
  # bound at load time. PYREWICK_HARDENED: a condition, true where it applies.
  set(PYREWICK_HARDENED "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${PYREWICK_HARDENED}:-fstack-protector-strong;-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${PYREWICK_HARDENED}:-Wformat;-Werror=format-security>")
  add_link_options("$<${PYREWICK_HARDENED}:LINKER:-z,relro,-z,now>")
  # Release builds, without debug information, name their source files (in
  # messages such as GStreamer's debug log) relative to the tree, as Debian's
  # packages do, so that no binary names the folder it was built in.
  add_compile_options("$<$<CONFIG:Release,MinSizeRel>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>")
endif()

# Warnings for the project's own targets.
function(pyrewick_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Woverloaded-virtual -Wcast-align -Wnull-dereference)
  if(PYREWICK_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The add-on's code: hidden symbols, so only NewPlugin is exported.
function(pyrewick_addon_code target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
