// The program's entry: the application object and the class library's main,
// which starts the display, runs the start-up and the message loop.
//
// Nothing runs before it (no ProgramEntry puts the suite's folders on a
// library search path: the program's libraries are linked in and plug-ins are
// loaded by their full path), and no static object registers image formats (no
// RegisterExtraImageFormats: the decoders are built into platform/duzo, so
// every format is known without a registration).
#include "app/LumarchiveApp.h"
#include "env/FreedMemory.h"

namespace {

CLumarchiveApp g_application;

} // namespace

int main(int argc, char** argv)
{
    // Before the first decode: the thumbnails of a camera folder each read a
    // file of several megabytes into memory.
    lum::KeepFreedMemoryForReuse();
    return AfxWinMain(argc, argv);
}
