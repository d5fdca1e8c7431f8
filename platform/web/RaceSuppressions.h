#pragma once

namespace web {

// For the thread checker: system libraries synchronise their own threads by means it cannot see (atomics and futexes
// in code not built for it, mutexes locked in one library and unlocked in another out of its sight). It reads their
// internal hand-overs as races, double locks and unlocks by the wrong thread, reported where the library calls the C
// library. What is waived is what those libraries do themselves through such calls; every access of the program's own
// code is still checked, on whichever thread it runs.

// Every program that lays out text: pango's font map loads fonts on a thread of its own (fontconfig's cache, GLib's
// strings) and takes its lock down when that thread ends.
inline constexpr const char* textStackRaceSuppressions = "called_from_lib:libfontconfig.so.1\n"
                                                         "called_from_lib:libglib-2.0.so.0\n"
                                                         "called_from_lib:libpangoft2-1.0.so.0\n";

// A program that shows web pages starts GTK on the engine's thread, and with it many libraries of the desktop
// (GDK, X11, xcb, GLX, GL dispatch, pixbuf loaders, pango and harfbuzz shared with the program's own text, WebKit and
// JavaScriptCore with threads of their own) that lock in one library and unlock in another. Named one by one, each run
// found another: such a program leaves every library not built for the checker to itself.
inline constexpr const char* webEngineThreadCheckerOptions = "ignore_noninstrumented_modules=1";

} // namespace web
