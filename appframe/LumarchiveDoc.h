// The program's one document: it holds nothing (the scenes keep their own
// data) and has an empty title.
#pragma once

#include "afxdoc.h"

class CLumarchiveDoc : public CDocument {
    DECLARE_DYNCREATE(CLumarchiveDoc)
public:
    CLumarchiveDoc() = default;
    BOOL OnNewDocument() override;
};
