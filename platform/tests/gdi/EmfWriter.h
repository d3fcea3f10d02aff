// Builds small enhanced metafiles record by record for the tests.
#pragma once

#include "gdi.h"

#include <cstring>
#include <string>
#include <vector>

class EmfWriter {
public:
    // A picture of width x height reference-device pixels, at one pixel per
    // millimetre so that frame units convert simply.
    EmfWriter(int width, int height, const std::u16string& description = u"")
    {
        ENHMETAHEADER h;
        h.rclBounds = RECT { 0, 0, width - 1, height - 1 };
        h.rclFrame = RECT { 0, 0, width * 100, height * 100 };
        h.szlDevice = SIZE { 1000, 1000 };
        h.szlMillimeters = SIZE { 1000, 1000 };
        h.nHandles = 8;
        std::u16string text = description;
        if (!text.empty()) {
            h.nDescription = DWORD(text.size());
            h.offDescription = sizeof h;
            h.nSize = DWORD(sizeof h + ((text.size() * 2 + 3) & ~size_t(3)));
        }
        Append(&h, sizeof h);
        if (!text.empty()) {
            Append(text.data(), text.size() * 2);
            Pad();
        }
    }

    // A record of `type` with 32-bit fields.
    EmfWriter& Record(DWORD type, std::vector<DWORD> fields)
    {
        DWORD header[2] = { type, DWORD(8 + 4 * fields.size()) };
        Append(header, 8);
        Append(fields.data(), 4 * fields.size());
        ++m_records;
        return *this;
    }
    EmfWriter& Raw(const std::vector<uint8_t>& record)
    {
        Append(record.data(), record.size());
        ++m_records;
        return *this;
    }

    // Finishes with EMR_EOF and fixes the header's byte and record counts.
    std::vector<uint8_t> Bytes()
    {
        std::vector<uint8_t> out = m_bytes;
        DWORD eof[5] = { EMR_EOF, 20, 0, 0, 20 };
        out.insert(out.end(), reinterpret_cast<uint8_t*>(eof), reinterpret_cast<uint8_t*>(eof) + 20);
        DWORD size = DWORD(out.size()), records = m_records + 2;
        std::memcpy(out.data() + offsetof(ENHMETAHEADER, nBytes), &size, 4);
        std::memcpy(out.data() + offsetof(ENHMETAHEADER, nRecords), &records, 4);
        return out;
    }

    static std::vector<uint8_t> Words(std::initializer_list<DWORD> words)
    {
        std::vector<uint8_t> out(words.size() * 4);
        std::memcpy(out.data(), std::data(words), out.size());
        return out;
    }

private:
    void Append(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    void Pad()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }

    std::vector<uint8_t> m_bytes;
    DWORD m_records { 0 };
};
