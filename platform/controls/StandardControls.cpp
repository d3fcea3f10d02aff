// Registers a standard control class when the window system first looks its name up.
#include "controls/StandardControls.h"

#include "controls/ScrollBar.h"
#include "user/SystemClasses.h"

namespace lum::controls {

bool RegisterStandardClass(const std::string& key)
{
    // Keys are the class names folded to lower case.
    if (key == "button")
        RegisterButtonClass();
    else if (key == "static")
        RegisterStaticClass();
    else if (key == "edit")
        RegisterEditClass();
    else if (key == "listbox" || key == "combolbox")
        RegisterListBoxClasses();
    else if (key == "combobox")
        RegisterComboBoxClass();
    else if (key == "scrollbar")
        RegisterScrollBarClass();
    else
        return false;
    return true;
}

} // namespace lum::controls
