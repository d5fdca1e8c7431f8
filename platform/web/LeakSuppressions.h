#pragma once

namespace web {

// For the leak checker of every program that lays out text: the fontconfig patterns that pango's font maps cache, one
// map per thread that lays out text. A program that exits under load while a thread is still ending leaves them
// unreferenced (three test programs of a loaded CI run): fontconfig's blocks are the library's, not a leak of ours.
inline constexpr const char* fontCacheLeakSuppressions = "leak:libfontconfig.so\n";

// For the leak checker of a program that shows web pages: the libraries that keep memory for the life of the process
// and that the program never calls itself. The checker records a short stack for each block (frame pointers only: a
// full unwind makes every test several times slower) and the system libraries keep no frame pointers, so a block is
// known by the library that allocated it and little more. Hence no library the program calls is waived: a block the
// program leaks through cairo, pango, GLib, GTK or WebKit is allocated there and reported. Waived:
// - fontconfig: the patterns that pango's font maps cache for the web engine's GTK text, which live as long as that
//   thread;
// - JavaScriptCore: the atom strings each script context's global object interns.
// What GTK sets up once (the display, the accessibility bus) is made with the checker off, where it is set up.
inline constexpr const char* processLifetimeLeakSuppressions = "leak:libfontconfig.so\n"
                                                               "leak:libjavascriptcoregtk-4.1.so\n";

} // namespace web
