// The class library: include this for all of it, or the header of one area.
#pragma once

#include "afxapp.h"
#include "afxcmn.h"
#include "afxcoll.h"
#include "afxctrl.h"
#include "afxdoc.h"
#include "afxfile.h"
#include "afxgdi.h"
#include "afxmsg.h"
#include "afxmt.h"
#include "afxobj.h"
#include "afxole.h"
#include "afxstr.h"
#include "afxtime.h"
#include "afxtypes.h"
#include "afxdlg.h"
#include "afxwin.h"
