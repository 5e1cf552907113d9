#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>

namespace test {

// What Qt logs while it lives (the lines are passed on to the handler before it too).
class QtLog {
public:
    QtLog() {
        lines_ = &seen_;
        previous_ = qInstallMessageHandler(&QtLog::take);
    }
    ~QtLog() {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    bool saw(const QString& part) const {
        return std::any_of(seen_.begin(), seen_.end(), [&](const QString& l) { return l.contains(part); });
    }

private:
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (lines_)
            lines_->append(text);
        if (previous_)
            previous_(type, context, text);
    }
    QStringList seen_;
    inline static QStringList* lines_ = nullptr;
    inline static QtMessageHandler previous_ = nullptr;
};

} // namespace test
