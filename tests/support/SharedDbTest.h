#pragma once

#include "support/DbFixture.h"
#include "support/Workers.h"

#include <QStringList>

namespace test {

// A database test whose file worker processes open beside it, as other workstations would,
// through the embedded engine. workerEnvironment() is what StartWorker needs for that: the
// shared Firebird configuration and the test's own registry file.
class SharedDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (HasFatalFailure())
            return;
        shared_ = SharedEmbeddedFirebird(tempPath("fb"));
        ASSERT_FALSE(shared_.isEmpty()) << "no installed Firebird to share the file with";
    }

    QStringList workerEnvironment() const {
        return shared_ + QStringList{"CORVEX_REGISTRY=" + tempPath("registry.ini")};
    }

private:
    QStringList shared_;
};

} // namespace test
