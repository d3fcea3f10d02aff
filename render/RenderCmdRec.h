// One queued render command. It holds a reference to its item for as long as
// it lives, so an item outlives its lists until its commands are run or
// deleted. A cancelled command stays queued: the worker takes it in turn, its
// Exec does nothing, and it is deleted like any other.
#pragma once

#include "render/WrapCore.h"

#include <atomic>

class RenderCmdRec {
public:
    explicit RenderCmdRec(WrapCore* item) : m_item(item) { }
    virtual ~RenderCmdRec() = default;
    RenderCmdRec(const RenderCmdRec&) = delete;
    RenderCmdRec& operator=(const RenderCmdRec&) = delete;

    // Nonzero asks the worker to end.
    virtual int Exec() = 0;
    virtual void Cancel() { m_cancelled.store(true); }
    virtual const char* Name() const = 0;
    // TRUE when the command concerns the item (cancelling and raising go by it).
    virtual BOOL Matches(const WrapCore* item) const { return FALSE; }
    // Whether Prepare does anything, and the slow part of Exec that touches
    // nothing the worker or the windows share (decoding a file): run by a
    // helper thread while the command still waits in the queue, so that Exec
    // then only hands the result over.
    virtual bool CanPrepare() const { return false; }
    virtual void Prepare() { }
    // Reads the source ahead into the system's file cache, on the reader
    // thread, while the command waits (of a command that CanPrepare); true
    // when that made what Prepare would (the command is prepared then).
    virtual bool ReadAhead() { return false; }

    // The scheduler's marks of the preparation and of the reading ahead (read
    // and written under its queue lock only).
    enum class Preparation { None, Running, Done };
    Preparation m_preparation { Preparation::None };
    Preparation m_readAhead { Preparation::None };
    // The reader made it (an embedded thumbnail): no decode was needed.
    bool m_madeByReading { false };

    WrapCore* GetItem() const { return m_item.Get(); }
    bool IsCancelled() const { return m_cancelled.load(); }

protected:
    WrapCoreRef m_item;
    std::atomic<bool> m_cancelled { false };
};

// Makes the item's thumbnail (main queue, back).
class RenderCmdRecMkDIB : public RenderCmdRec {
public:
    using RenderCmdRec::RenderCmdRec;
    int Exec() override;
    bool CanPrepare() const override { return GetItem() && GetItem()->CanPrepareThumbnail(); }
    void Prepare() override;
    bool ReadAhead() override;
    const char* Name() const override { return "MkDIB"; }
    BOOL Matches(const WrapCore* item) const override { return item && item == GetItem(); }
};

// Makes the item's second image (main queue, front).
class RenderCmdRecMkSecondDIB : public RenderCmdRec {
public:
    using RenderCmdRec::RenderCmdRec;
    int Exec() override;
    const char* Name() const override { return "MkSecondDIB"; }
    BOOL Matches(const WrapCore* item) const override { return item && item == GetItem(); }
};

// Writes the item's thumbnail cache file (disk queue, back). May hold no item.
class RenderCmdRecWrtDskCas : public RenderCmdRec {
public:
    using RenderCmdRec::RenderCmdRec;
    int Exec() override;
    const char* Name() const override { return "WrkDskCas"; }
};

// Ends the worker (main queue, front).
class RenderCmdRecExit : public RenderCmdRec {
public:
    RenderCmdRecExit() : RenderCmdRec(nullptr) { }
    int Exec() override { return 1; }
    void Cancel() override { }
    const char* Name() const override { return "Exit"; }
};
