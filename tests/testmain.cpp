#include <QCoreApplication>

#include <gtest/gtest.h>

#ifdef PELMORA_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
using TestApplication = QCoreApplication;
#endif

// Tests run on the main thread with a live application object, so that hand-offs to
// the main thread behave as in the program.
int main(int argc, char** argv)
{
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
