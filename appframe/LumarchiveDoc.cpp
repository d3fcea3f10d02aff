/*
 * Supplies the program's document class, whose new documents get an empty title.
 */
#include "appframe/LumarchiveDoc.h"

IMPLEMENT_DYNCREATE(CLumarchiveDoc, CDocument)

BOOL CLumarchiveDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetTitle("");
    return TRUE;
}
