// The name the desktop knows the program by. It is set once, as VANTRO_APPLICATION_ID in the top
// CMakeLists, which also names the installed desktop entry, icon and AppStream file after it.
#pragma once

#include <QString>

namespace DesktopIdentity {

// Reverse-DNS id, e.g. "org.example.vantro".
QString applicationId();
// For QGuiApplication::setDesktopFileName: the desktop entry's name without ".desktop".
QString desktopFileName();
// The themed icon name installed to share/icons/hicolor.
QString iconName();
// "Vantro", as the desktop entry's Name and a notification's application name.
QString displayName();

} // namespace DesktopIdentity
