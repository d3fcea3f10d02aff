// The processors a process may run on.
#pragma once

// How many processors the process may run on (at least 1): its affinity, which
// taskset and a cgroup's cpuset narrow (the calling thread's, which the
// threads it starts inherit), not every processor of the machine. The number
// of workers worth starting for work that keeps each of them busy.
int GetUsableProcessorCount();
