// A plug-in for the run-time library tests: one exported entry point.
extern "C" __attribute__((visibility("default"))) int LumTestPluginAnswer() { return 42; }
