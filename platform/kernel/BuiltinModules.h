// Private to the platform layer: the system's own libraries ("user32.dll",
// "msimg32.dll", "comctl32.dll", "shell32.dll", "uxtheme.dll", ...) that the
// program opens with LoadLibrary and searches with GetProcAddress. No file is
// loaded for them; GetProcAddress answers what the platform areas register.
//
// Register from the .cpp file that defines the function, so that the
// registration is linked whenever the function is:
//
//     static lum::kernel::BuiltinProcRegistration s_gradientFill {
//         "msimg32.dll", "GradientFill", reinterpret_cast<void*>(&GradientFill) };
//
// or from a lazy initialiser that runs before the program looks the name up.
#pragma once

namespace lum::kernel {

// The module name is compared without regard to case; ".dll" is added when it
// has no extension. A later registration of the same name replaces the earlier.
void RegisterBuiltinProc(const char* module, const char* name, void* proc);

struct BuiltinProcRegistration {
    BuiltinProcRegistration(const char* module, const char* name, void* proc) { RegisterBuiltinProc(module, name, proc); }
};

} // namespace lum::kernel
