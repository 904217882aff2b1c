# The Debian package: `cpack -G DEB` in the build folder packs what `cmake --install` puts
# under /usr into tessellon_VERSION_ARCH.deb. Its dependencies are read from the programs by
# dpkg-shlibdeps (package dpkg-dev), the architecture from dpkg, and the programs are stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessellon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessellon")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "cuts long pictures into strips and publishes them on Qiniu cloud storage")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessellon prepares long pictures for web pages: a picture dropped on its\n\
window (or named to tessellon-cli) is resized if asked, cut into strips (at\n\
equal steps, or at quiet rows that spare lines of text) in PNG, JPEG or WebP\n\
and uploaded to a Qiniu cloud-storage bucket, and the HTML img lines (or\n\
Markdown, or bare links) that show the strips one under the other are put on\n\
the clipboard. It reads BMP, GIF, JPEG, PNG and TIFF pictures.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tessellon maintainers <maintainers@tessellon.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries the programs link: the system's certificates, against which every
# HTTPS connection is checked, and, for the window, Qt's display plugins (only recommended
# by Qt's own packages), a font with the Chinese characters of its texts and Qt's own
# words in Chinese (without them Qt's buttons and dialogs speak English).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
if(TESSELLON_BUILD_WINDOW)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
endif()

include(CPack)
