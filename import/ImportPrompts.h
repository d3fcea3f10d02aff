// How the import speaks to the person at the screen: a message or a question
// in the program's message box. One place, so that a test can answer instead
// of a person. Only the user-interface thread shows anything: workers post to
// their dialog, which asks.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

class ImportPrompts {
public:
    virtual ~ImportPrompts() = default;
    // The message box's answer (IDOK, IDCANCEL, IDYES, IDNO) for the text and
    // the message-box style word (buttons and icon).
    virtual int Show(const std::string& text, UINT style);
};

// The prompts in force: the program's message box unless a test set others.
ImportPrompts& GetImportPrompts();
// None restores the message box.
void SetImportPrompts(ImportPrompts* prompts);

// The resource string, "" when the library lacks it.
std::string LoadImportString(UINT id);
// The resource string with its one "%s" replaced by the text.
std::string FormatImportString(UINT id, const std::string& text);
// The medium's files left where they were, named, the first ten, after the
// reason why (a string id: they changed after their import, so they may be
// pictures never imported; their copies are gone).
std::string KeptOnMediumText(const std::vector<std::string>& files, UINT why);
// The system's words for the error ("" for none).
std::string SystemWords(DWORD error);
// Why the import stopped at `file`, from the system error of its copy: a full
// disk is named as such (the user has to make room), anything else is a copy
// that failed, with the system's words for the error when there is one.
std::string CopyFailedText(const std::string& file, DWORD error);
