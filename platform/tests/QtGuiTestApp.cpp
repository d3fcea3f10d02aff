// Text, captions and fonts need a Qt GUI application: every test of an
// executable that draws shares one, made before the first test runs.
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
            m_app = new QGuiApplication(argc, argv);
    }

private:
    QGuiApplication* m_app { nullptr };
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
