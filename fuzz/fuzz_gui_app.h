// The Qt GUI application that targets which draw text or pictures need: made
// once, on the offscreen platform unless QT_QPA_PLATFORM names another.
#pragma once

#include <QGuiApplication>

inline void EnsureFuzzGuiApplication(const char* programName)
{
    static QGuiApplication* app = [programName] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char* argv[] = { const_cast<char*>(programName), nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}
