// Private to the platform layer: registration of the standard control
// classes, which the window system asks for (RegisterStandardClass in
// user/SystemClasses.h) the first time it looks one of their names up.
#pragma once

namespace lum::controls {


void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClasses(); // "ListBox" and "ComboLBox"
void RegisterComboBoxClass();

} // namespace lum::controls
