// <windows.h> with the definitions every Windows file of ours expects (wide-character API, no
// min/max macros, the lean header set). Every layer that calls Windows includes this, not
// <windows.h> itself, so that no file sees the narrow API by accident.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
