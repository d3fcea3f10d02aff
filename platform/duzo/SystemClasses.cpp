/*
 * Appends text to a string, up to a length unless that is negative, and provides one shared
 * TOSInfo.
 */
#include "duzo_system.h"

#include <cstring>

void TString::Append(const char* text, int length)
{
    if (!text)
        return;
    if (length < 0)
        m_text += text;
    else
        m_text.append(text, strnlen(text, static_cast<size_t>(length)));
}

TOSInfo& TOSInfo::Instance()
{
    static TOSInfo info;
    return info;
}
