// How the print screens speak to the person at the screen: a message or a
// question in the program's message box. One place, so that a test can answer
// instead of a person.
#pragma once

#include "wintypes.h"

#include <string>

class PrintPrompts {
public:
    virtual ~PrintPrompts() = default;
    // The box's answer (IDOK, IDCANCEL, ...) for the text and the style word.
    virtual int Show(const std::string& text, UINT style);
};

// The prompts in force: the program's message box unless a test set others.
PrintPrompts& GetPrintPrompts();
// None restores the message box.
void SetPrintPrompts(PrintPrompts* prompts);
// The resource string in the message box.
int ShowPrintMessage(UINT id, UINT style);
// The resource string, "" when the library lacks it.
std::string LoadPrintString(UINT id);
