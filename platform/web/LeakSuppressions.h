#pragma once

namespace web {

// For a program's leak checker: memory the system libraries keep for the life of the process and never free.
// Fontconfig's parsed configuration (any program that measures text) and what GLib, GTK, D-Bus, the web engine and
// its drawing libraries hold once a web view has run. Not leaks of the program's.
inline constexpr const char* processLifetimeLeakSuppressions = "leak:libfontconfig.so\n"
                                                               "leak:libglib-2.0.so\n"
                                                               "leak:libgobject-2.0.so\n"
                                                               "leak:libgio-2.0.so\n"
                                                               "leak:libgtk-3.so\n"
                                                               "leak:libgdk-3.so\n"
                                                               "leak:libdbus-1.so\n"
                                                               "leak:libwebkit2gtk-4.1.so\n"
                                                               "leak:libjavascriptcoregtk-4.1.so\n"
                                                               "leak:libcairo.so\n"
                                                               "leak:libpango-1.0.so\n"
                                                               "leak:libpangoft2-1.0.so\n"
                                                               "leak:libharfbuzz.so\n"
                                                               "leak:libX11.so\n"
                                                               "leak:libgmodule-2.0.so\n";

} // namespace web
