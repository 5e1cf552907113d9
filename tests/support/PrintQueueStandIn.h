#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace test {

// Stand-ins for the print system's `lp` and `lpstat` put first on PATH while the object lives.
// Each job `lp` accepts is kept as its arguments and the bytes it read; `lpstat -e` lists the
// queues given. A behaviour other than Accept makes `lp` fail or hang instead.
class PrintQueueStandIn {
public:
    enum class Lp { Accept, Fail, Hang };
    explicit PrintQueueStandIn(const QStringList& queues = {}, Lp behaviour = Lp::Accept);
    ~PrintQueueStandIn();
    PrintQueueStandIn(const PrintQueueStandIn&) = delete;
    PrintQueueStandIn& operator=(const PrintQueueStandIn&) = delete;

    struct Job {
        QStringList arguments;
        QByteArray bytes;
    };
    QList<Job> jobs() const;

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

} // namespace test
