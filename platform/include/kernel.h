// The kernel services of the platform layer: handles and errors, files and
// folders, time, system facts and run-time libraries, threads and
// synchronisation, file mappings, locale and code pages.
#pragma once

#include "wintypes.h"
#include "winerror.h"
#include "kernel_handles.h"
#include "kernel_files.h"
#include "kernel_system.h"
#include "kernel_sync.h"
#include "kernel_locale.h"
#include "kernel_notify.h"
#include "kernel_process.h"
