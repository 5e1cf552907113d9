// Test entry: a QApplication (offscreen) so widgets can be created, then every test.
#include "db/TimeZone.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    db::UseCachedTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
