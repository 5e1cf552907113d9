#pragma once

#include "db/Connection.h"

#include <QObject>

namespace core {

// The data module: owns the main connection WQdb, named "WQbase", by which every dataset of
// every window binds to it, and the shared scratch datasets.
class TWQdata : public QObject {
    Q_OBJECT
public:
    explicit TWQdata(QObject* parent = nullptr);
    ~TWQdata() override;

    db::Connection WQdb{QStringLiteral("WQbase")};
};

// The one instance, created by start-up (and by test fixtures) before anything else.
extern TWQdata* WQdata;

} // namespace core
