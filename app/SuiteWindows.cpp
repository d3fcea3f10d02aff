/*
 * Connects the palettes to the process-wide ApplicationStack through three forwarding callbacks,
 * which fetch the instance when called and not when installed; removal replaces the set with an
 * empty one.
 */
#include "app/SuiteWindows.h"

#include "appshared/ApplicationStack.h"
#include "uikit/ColorPaletteWnd.h"

void InstallSuiteWindows()
{
    ColorPaletteWnd::SetSuiteWindows({
        [](HWND window, const char* name) { return ApplicationStack::GetInstance()->Register(window, name); },
        [](HWND window) { return ApplicationStack::GetInstance()->Unregister(window); },
        [](UINT message, WPARAM wParam, LPARAM lParam) {
            return ApplicationStack::GetInstance()->Broadcast(message, wParam, lParam);
        },
    });
}

void RemoveSuiteWindows() { ColorPaletteWnd::SetSuiteWindows({}); }
