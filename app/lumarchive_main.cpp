// The program's entry: the application object and the class library's main,
// which starts the display, runs the start-up and the message loop.
#include "app/LumarchiveApp.h"

namespace {

CLumarchiveApp g_application;

} // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
