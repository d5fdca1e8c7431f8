// Memory the system libraries keep for the life of the process, never freed: fontconfig's parsed configuration
// (every test that measures text) and what GLib, GTK, D-Bus and WebKit hold once a web view has run. Not leaks of
// ours. Defined for the test programs only: a host program may define its own.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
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
}
