// The item list that makes its items ready before they are used: online
// photos whose file is not downloaded yet are fetched in the batch dialog.
// Once the user cancels, the list stays cancelled, so that one user action
// that walks a selection several times asks only once.
#pragma once

#include "render/WrapCoreList.h"

class WrapCoreReadyList : public WrapCoreList {
public:
    WrapCoreReadyList() = default;

    // FALSE at once once cancelled. Otherwise shows the batch dialog over the
    // items that are not ready, in list order (without a Cancel button when
    // `allowCancel` is 0), when there are any; a cancelled or failed batch
    // marks the list cancelled. TRUE while the list is not cancelled.
    BOOL EnsureReady(BOOL allowCancel) override;

    bool IsCancelled() const { return m_cancelled; }

private:
    bool m_cancelled { false };
};
