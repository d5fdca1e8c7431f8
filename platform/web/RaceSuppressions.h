#pragma once

namespace web {

// For the thread checker: the system libraries that synchronise their own threads by means it cannot see (atomics and
// futexes in code not built for it, mutexes set up or released out of its sight). It would read their internal
// hand-overs as races, double locks and unlocks by the wrong thread, reported where the library calls the C library.
// Waiving a library hides only what it does itself through those calls; every access of the program's own code is
// still checked, on whichever thread it runs.
//
// Every program that lays out text: pango's font map loads fonts on a thread of its own (fontconfig's cache, GLib's
// strings) and takes its lock down when that thread ends.
inline constexpr const char* textStackRaceSuppressions = "called_from_lib:libfontconfig.so.1\n"
                                                         "called_from_lib:libglib-2.0.so.0\n"
                                                         "called_from_lib:libpangoft2-1.0.so.0\n";

// A program that shows web pages (the text stack's too): it also runs GTK, GDK and X11 on the engine's thread and
// WebKit's and JavaScriptCore's threads of their own, sharing GObject types, cairo surfaces, pango's fonts and the
// shaping buffer pango keeps under a GLib lock between them and the program's own text.
inline constexpr const char* webEngineRaceSuppressions = "called_from_lib:libfontconfig.so.1\n"
                                                         "called_from_lib:libglib-2.0.so.0\n"
                                                         "called_from_lib:libpangoft2-1.0.so.0\n"
                                                         "called_from_lib:libgobject-2.0.so.0\n"
                                                         "called_from_lib:libgio-2.0.so.0\n"
                                                         "called_from_lib:libcairo.so.2\n"
                                                         "called_from_lib:libpango-1.0.so.0\n"
                                                         "called_from_lib:libpangocairo-1.0.so.0\n"
                                                         "called_from_lib:libharfbuzz.so.0\n"
                                                         "called_from_lib:libgtk-3.so.0\n"
                                                         "called_from_lib:libgdk-3.so.0\n"
                                                         "called_from_lib:libX11.so.6\n"
                                                         "called_from_lib:libXext.so.6\n"
                                                         "called_from_lib:libXrandr.so.2\n"
                                                         "called_from_lib:libwebkit2gtk-4.1.so.0\n"
                                                         "called_from_lib:libjavascriptcoregtk-4.1.so.0\n";

} // namespace web
