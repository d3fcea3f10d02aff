// The keyword table loads a window asked for. Every listener of the library
// is told of every table read, and a table another window asked for may be
// gone by the time its notice arrives here, so a notice is matched by the
// record's address against the loads this window holds, never by looking
// into the record. A load that a newer one replaced is held until its notice
// comes, so that no newer load can take the address of one whose notice is
// still on its way.
//
// User-interface thread only.
#pragma once

#include "photodb/ADODBAccessor.h"
#include "photodb/RecordRef.h"

#include <vector>

class KeywordTableLoad {
public:
    // Asks for the table; false when it could not be queued (no library).
    bool Request();
    // The newest load has not come yet.
    bool IsWaiting() const { return m_waiting; }
    // The table record of a WM_DB_COMMAND_DONE notice when it is the newest
    // load this window asked for; none for another window's table or for a
    // load of this window's that a newer one replaced.
    RecordRef<ADODBAccessor> Take(LPARAM notice);

private:
    // Oldest first: the library answers in the order asked.
    std::vector<RecordRef<ADODBAccessor>> m_loads;
    bool m_waiting { false };
};
