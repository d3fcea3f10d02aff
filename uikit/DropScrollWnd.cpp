/*
 * Defines an empty message map, so messages fall through to CScrollWnd's.
 */
#include "uikit/DropScrollWnd.h"

BEGIN_MESSAGE_MAP(DropScrollWnd, CScrollWnd)
END_MESSAGE_MAP()
