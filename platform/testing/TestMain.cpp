// Entry point of every test program: the settings variable points at a fresh folder so
// that no test reads or writes a user's settings, data or preferences.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/testing/TempFolder.h"

int main(int argc, char** argv) {
    testing_support::TempFolder settings;
    setenv(testing_support::kSettingsVariable, settings.Path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
