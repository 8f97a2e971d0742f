// Test entry for widget tests: one QApplication for the whole executable.
#include <QApplication>
#include <gtest/gtest.h>

#ifdef MORVELAN_ASAN
#include <dlfcn.h>
#endif

int main(int argc, char** argv)
{
#ifdef MORVELAN_ASAN
    // Mesa unloads its software driver before the leak check at exit, and
    // frames of an unloaded library have no name to suppress. Kept loaded,
    // the driver's own allocations match lsan.supp.
    dlopen(MORVELAN_DRI_DRIVER, RTLD_NOW | RTLD_NODELETE);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
