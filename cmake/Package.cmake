# The Debian package, made by `cpack -G DEB` from the install rules in a
# build configured with the prefix /usr (`./setup.sh package` does both).
# CPack packs exactly what `cmake --install` installs, so the package and a
# source install cannot drift apart.

# The change log is the package's version history: its first entry must name
# the version being built, and its signature names the maintainer.
file(STRINGS packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^pyrewick \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts with '${changelog_head}'; "
                      "give version ${PROJECT_VERSION} an entry first")
endif()
file(STRINGS packaging/changelog changelog_signature REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>).*" "\\1" maintainer "${changelog_signature}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pyrewick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music spectrum visualiser")
# Lines as the control file shows them; CPack indents each.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Pyre Wick turns the spectrum of the music into an animated picture about"
       "sixty times a second: a full-frame effect (smoke, wind or fire) smears the"
       "last picture into the new one, then rings, bars, flames or a wave draw the"
       "levels with falling peak markers. The pyrewick program plays a song or the"
       "desktop's sound with the picture in a small window, and renders videos and"
       "pictures headlessly.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: the shared libraries the binaries link, as dpkg-shlibdeps finds
# them, and ffmpeg, which the program runs to encode videos.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS ffmpeg)
# The X core fonts draw SDL's message boxes (the About box, the alerts).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-base)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
