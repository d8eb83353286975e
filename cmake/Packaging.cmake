# The Debian package that scripts/package.sh makes with CPack: it holds exactly what
# `cmake --install` puts in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantro)
set(CPACK_PACKAGE_VENDOR "Vantro")
set(CPACK_PACKAGE_CONTACT "Vantro <vantro@example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vantro.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "Vantro sits in the notification area and checks one POP3 mailbox every few minutes. When new
mail arrives it changes its icons, plays a sound or a video clip and shows a desktop
notification with the newest senders and subjects; a header list shows what was fetched.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # vantro_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps, with the versions Debian declares.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Qt and QtKeychain load at run time, which dpkg-shlibdeps cannot see:
# - qt6-qpa-plugins: the xcb platform plug-in; without it no window opens at all.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# - gstreamer1.0-plugins-good: QMediaPlayer's WAV and AVI (MJPEG, raw) playback, the alert sound;
#   gstreamer1.0-libav: the other AVI video codecs of alert clips;
# - libsecret-1-0: QtKeychain opens it to reach the Secret Service (the desktop keyring);
# - fonts-comic-neue: the look-alike font for "Comic Sans MS".
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "gstreamer1.0-plugins-good, gstreamer1.0-libav, libsecret-1-0, fonts-comic-neue")
include(CPack)
