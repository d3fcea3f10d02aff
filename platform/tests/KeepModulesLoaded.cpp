// Linked into the test programs of sanitizer builds that load the camera or
// scanner library (lum_keep_modules_loaded in cmake/Lumarchive.cmake).
//
// The scanner and camera libraries load their backends and drivers as
// modules and unload them again (the scanner library at every restart, the
// camera library after each look at its drivers). Memory those modules keep
// is reported at exit, but once a module is unloaded the leak's frames read
// "<unknown module>" and no suppression can name the library they belong to.
// Here no module is ever unloaded: every one stays mapped until the process
// ends, so the reports name their modules (scripts/lsan.supp).
extern "C" int dlclose(void*)
{
    return 0;
}
