// A FILETIME from calendar fields, for the database tests and the benchmark.
#pragma once

#include "kernel.h"

namespace phototest {

inline FILETIME Ft(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    SYSTEMTIME st {};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    FILETIME ft {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

} // namespace phototest
