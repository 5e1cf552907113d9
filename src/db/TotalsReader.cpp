#include "db/TotalsReader.h"

#include "db/DbError.h"
#include "db/FbNative.h"
#include "db/ResultList.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <thread>

namespace db {

namespace {
std::atomic<int> threadsNotJoined{0};
std::atomic<quint64> connectionSerial{0};
} // namespace

// One read: what it reads, its thread, and what the thread hands back. The mutex guards the
// attachment the statement runs on, so that a cancel never reaches an attachment being closed.
struct TotalsReader::Job {
    QStringList connectionParams;
    QString sql;
    QVariantMap params;
    std::thread thread;

    QMutex mutex;
    fb::Handle attachment = 0; // set while the statement runs (Firebird only)
    bool cancelled = false;
    bool cancelSent = false;

    // Written by the thread before it ends; read after it was joined.
    QVariantMap totals;
    QString error;
    bool failed = false;
    bool truncationFindsNothing = false;

    void cancel() {
        const QMutexLocker lock(&mutex);
        cancelled = true;
        if (attachment && !cancelSent) {
            fb::cancelOperation(attachment);
            cancelSent = true;
        }
    }

    void run() {
        try {
            Connection connection(QStringLiteral("corvex-totals-%1").arg(++connectionSerial));
            connection.params() = connectionParams;
            {
                const QMutexLocker lock(&mutex);
                if (cancelled)
                    return;
            }
            connection.open();
            {
                const QMutexLocker lock(&mutex);
                if (cancelled)
                    return;
                attachment = fb::attachmentOf(connection.database());
            }
            QVariantMap read;
            QString message;
            bool bad = false;
            try {
                read = ReadTotals(connection, sql, params);
            } catch (const DbError& e) {
                bad = !(truncationFindsNothing && e.isStringTruncation());
                if (bad)
                    message = e.text();
            }
            const QMutexLocker lock(&mutex);
            // A cancel that came as the statement ended would otherwise fail the calls that free
            // the statement and the attachment, leaving them open.
            if (cancelSent)
                fb::ignoreCancel(attachment);
            attachment = 0;
            totals = std::move(read);
            error = std::move(message);
            failed = bad;
        } catch (const DbError& e) {
            const QMutexLocker lock(&mutex);
            failed = true;
            error = e.text();
        }
    }
};

TotalsReader::TotalsReader(QObject* parent) : QObject(parent) {}

TotalsReader::~TotalsReader() {
    cancel();
}

int TotalsReader::liveThreads() {
    return threadsNotJoined.load();
}

void TotalsReader::start(const Connection& connection, const QString& sql, const QVariantMap& params) {
    // The older read ends on its own thread; its result is dropped when it comes.
    if (current_) {
        current_->cancel();
        current_.reset();
    }
    totals_.clear();
    auto job = std::make_shared<Job>();
    job->connectionParams = connection.params();
    job->sql = sql;
    job->params = params;
    job->truncationFindsNothing = truncationFindsNothing_;
    jobs_.push_back(job);
    current_ = job;
    ++threadsNotJoined;
    // The reader outlives every thread it starts (its end joins them), so the thread may post
    // to it.
    job->thread = std::thread([this, job] {
        job->run();
        QMetaObject::invokeMethod(
            this, [this, job] { finished(job); }, Qt::QueuedConnection);
    });
}

void TotalsReader::cancel() {
    current_.reset();
    for (const auto& job : jobs_)
        job->cancel();
    for (const auto& job : jobs_) {
        job->thread.join();
        --threadsNotJoined;
    }
    jobs_.clear();
}

QVariantMap TotalsReader::waitForTotals() {
    if (!current_)
        return totals_;
    const std::shared_ptr<Job> job = current_;
    finished(job);
    return job->failed ? QVariantMap() : totals_;
}

void TotalsReader::finished(const std::shared_ptr<Job>& job) {
    const auto it = std::find(jobs_.begin(), jobs_.end(), job);
    if (it == jobs_.end())
        return; // already waited for
    job->thread.join();
    --threadsNotJoined;
    jobs_.erase(it);
    if (job != current_)
        return; // dropped by a newer read or a cancel
    current_.reset();
    deliver(*job);
}

void TotalsReader::deliver(Job& job) {
    if (job.failed) {
        emit failed(job.error);
        return;
    }
    totals_ = job.totals;
    emit ready(totals_);
}

} // namespace db
